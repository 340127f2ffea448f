#pragma once
#include <string>
#include <vector>

#include "riplib/kit/api/kit_band_canvas.h"
#include "riplib/kit/page/kit_band_engine.h"
#include "riplib/kit/page/kit_raster_format.h"
#include "riplib/kit/raster/kit_raster.h"

// The kit's banded printer device. createbandprintercanvas puts a recording
// node at the bottom of the current chain (the filters handed over go directly
// above it); what reaches that node goes into the page's display list. The band
// loop plays the list back band by band into the raster engine, through a chain
// of its own whose last device paints, and hands each band to the device's band
// procedure. Bands are of equal height except the last; lines are numbered from
// 0 at the top of the page.
// The device's parts have files of their own: the recording node
// (kit_band_record), the painter at the bottom of a playback chain
// (kit_band_sink), the engine it paints with (kit_band_engine) and the passes
// of the band loop (kit_band_scheduler, on the threads of kit_band_workers).
// They share the open device's state (kit_band_state).

// The page as the job set it up (from the captured page state).
struct kit_job_page {
    double width_pt = 612, height_pt = 792;  // PageSize
    double xres = 0, yres = 0;               // HWResolution; 0: the device's
    int colour_model = 4;                    // kit_colour_model of ProcessColorModel
    std::vector<std::string> colorants;      // the page colorants in separation order
    kit_screen_set* screens = nullptr;       // borrowed; NULL: the program's screens
    int orientation = 0;                     // 0 to 3: quarter turns counter-clockwise
    bool mirror = false;
    bool negative = false;
    bool black_overprint = false;
    bool ignore_overprint = false;  // CMYKOverprint false
    // The job's black generation and under-colour removal, 256 samples each
    // (kit_raster_setup says how they are read); empty: none.
    std::vector<float> black_generation, undercolor_removal;
};

// Where the page lands: its size in device pixels and the matrix from the job's
// default user space (points, y up from the lower-left corner) to device space.
struct kit_page_geometry {
    int columns = 0, lines = 0;
    double xres = 0, yres = 0;
    kit_matrix user_to_device{1, 0, 0, 1, 0, 0};
};

// Registers the band services with the kit (once per load).
void kit_band_device_register();

// The page driver: starts a page on the banded device of the current chain (its
// page setup runs, the display list is emptied) and gives where the page lands;
// the page is then painted down the current chain, and kit_band_page_end hands it
// to the device's output procedure. KIT_E_undefined without a banded device.
int kit_band_page_begin(const kit_job_page& job, kit_page_geometry* geometry);
// `next_page_follows`: the driver records the next page at once, so a device
// that lets its pages overlap (kit_bandspec::overlap) may leave this page in
// flight: its bands are rendered on the workers and handed to the device's band
// procedure at the polls while the next page is recorded (kit_band_flight_*),
// in page order, on the driver's thread. It is out when the next page ends or
// kit_band_flight_finish is called; its error is given then.
int kit_band_page_end(bool next_page_follows = false);
// Hands the bands of the page in flight that are rendered (the render polls call it).
void kit_band_flight_advance();
// Hands all the bands of the page in flight: 0, or the error the page ended with.
int kit_band_flight_finish();
bool kit_band_flight_pending();
// Whether the current chain ends in a banded device.
bool kit_band_device_current();
// The band layout its device asked for with the raster-format message.
kit_raster_layout kit_band_device_layout();

// The band height the band memory gives: the band size of the band description (mode 1) or
// its second size (mode 0) over the bytes of one line of every plane, at least one
// line, at most the page.
// `reserved` bytes of the band memory are kept for what the engine holds for the
// whole page (its outlines, scan line and caches).
int kit_band_lines(const kit_bandspec& spec, size_t line_bytes, int page_lines, size_t reserved = 0);
// The band height of a pass rendered by `workers` threads into `memories` band
// memories, for a page whose display list holds `list_bytes`: a page of little
// content (a display list below a megabyte) keeps its band memories together
// within the band memory of half its workers and of two at most, so that the
// workers do not each take a band memory's worth of lines of a page that needs
// little; others keep `lines`. Never more than `lines`, at least
// kit_band_small_page_lines where `lines` allows.
int kit_band_shared_lines(const kit_bandspec& spec, size_t line_bytes, int workers, int memories, size_t list_bytes,
                          int lines);
// The band height of a pass whose `memories` band memories would hold `lines`
// lines each, for a page of `page_lines` whose display list holds `list_bytes`
// and whose objects reach `object_lines` on average: a page of much content
// made of small objects (a megabyte of list or more, objects of at most
// kit_band_small_object_lines) keeps its band memories together within a
// quarter of its lines, whole steps of the rasterizer's cuts and at least one:
// its objects rarely reach two bands, so its shorter bands cost little more
// time, and its workers do not hold the whole page's plates beside its list
// (a million small fills at 720 dpi held 18 bands of 444 lines, 23 MiB). Others
// keep `lines`; never more than `lines`.
int kit_band_crowded_lines(int memories, int page_lines, size_t list_bytes, double object_lines, int lines);
constexpr double kit_band_small_object_lines = 16;
// A step of the rasterizer's cuts: shorter bands cost more processor time than
// their memory saves (escher.ps at 720 dpi, 8-bit, on 16 lines: a fifth more).
constexpr int kit_band_small_page_lines = 32;
// How many of `workers` threads render a page whose display list holds
// `list_bytes` and whose plates `plate_bytes`: a page of little content (as
// above) at most kit_band_small_page_workers, whose bands are done as soon by
// them as by more, or one for every kit_band_worker_plate_bytes of its plates
// where that is more (the bands of large plates are many: escher.ps at 720 dpi,
// 8-bit, took 4 to 8 % longer on eight workers than on fifteen); every other
// page all of them.
int kit_band_page_workers(int workers, size_t list_bytes, size_t plate_bytes);
constexpr int kit_band_small_page_workers = 8;
constexpr size_t kit_band_worker_plate_bytes = size_t(16) << 20;
// What of a band renderer's band memory its engine may keep for its page beside
// its bands (the colours of images' samples): a quarter, taken from the band
// memory on pages that paint images.
size_t kit_band_outline_bytes(const kit_bandspec& spec);

// What the display list keeps in memory before its blocks go to the temporary
// file: beside a total size (mode 0), what the total leaves past `memories`
// band memories of the band size; without one (mode 1), the display-list threshold.
size_t kit_band_store_limit(const kit_bandspec& spec, int memories = 1);
// How many threads render a page's bands once its display list is complete: the
// band description's count, else one per core; beside a total size no more than
// the total holds bands for with one band's worth left to the display list (one
// per core: with half the total left to it). Each has band memory of the band
// size; one renders as a single thread does.
int kit_band_workers(const kit_bandspec& spec);
// How many band memories `workers` threads render into: a quarter more than the
// workers and at least two more, so that a slow band does not leave the others
// without a memory to go on in; beside a total size no more than it holds by the
// rule of kit_band_workers. One worker renders into one.
int kit_band_buffers(const kit_bandspec& spec, int workers);
// How many band memories a pass of `workers` threads may render into at most:
// twice the workers (kit_band_large_page_buffers), or beside a total size the
// memories of kit_band_buffers.
int kit_band_most_buffers(const kit_bandspec& spec, int workers);
// How many band memories a pass of `workers` threads renders into where
// kit_band_buffers gives `memories`, for a page whose display list holds
// `list_bytes` and whose objects reach `object_lines` on average, its bands of
// `band_bytes` each and its plates of `plate_bytes`: a page of much content
// made of tall objects (a megabyte of list or more, objects of more than
// kit_band_small_object_lines) takes up to kit_band_most_buffers where they
// hold together a quarter of its plates and 48 MiB at most, so that a band far
// slower than its neighbours holds up fewer of the workers that finished the
// bands after it (the 54-tigers page at 720 dpi: bands of 7 to 17 ms between
// bands of 0.4 to 3 ms; 30 memories of 1.3 MB for 15 workers). Others, and
// pages whose bands are too large for more, keep `memories`; never fewer.
int kit_band_large_page_buffers(const kit_bandspec& spec, int workers, int memories, size_t list_bytes,
                                double object_lines, size_t band_bytes, size_t plate_bytes);
// The display list's temporary file for the device's temporary-file name: a
// leading root ("%temp%jaws") is replaced by that root's folder (the temporary
// folder when the root is not set); no name gives a unique file in the temporary
// folder.
std::string kit_band_spill_name(const char* temp);
