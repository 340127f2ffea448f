#pragma once
#include <cstdint>

#include "riplib/devices/qbxband.h"

// The four band procedures of qbxband_output and what they share: composite
// (contone) or per-plate pages, through qvras or qbxras.

int qbxband_write_qvras(kit_band_context* context);
int qbxband_write_seps_qvras(kit_band_context* context);
int qbxband_write_qbxras(kit_band_context* context);
int qbxband_write_seps_qbxras(kit_band_context* context);

// ---- Shared by the writers ---------------------------------------------------------
struct qbxband_colour {
    const char* progress_name;  // "RGB", "CMY", "CMYK" or "Gray"
    int kind;                   // raster kind: 100 gray, 101 RGB, 103 CMYK, 113 CMY
    int samples;                // composite samples per pixel
};
// By the page's colour model; per_plate gives CMY pages the kind 113.
qbxband_colour qbxband_colour_of(const kit_band_context* context, bool per_plate);

// The name a per-plate writer gives a colorant: with the CMY flag "Red", "Green"
// and "Blue" become "Cyan", "Magenta" and "Yellow".
const char* qbxband_plate_name(const qbxband_record* record, const char* colorant);

// Whether a plate is one of the process plates of the page's colour model
// (Red, Green, Blue; Cyan, Magenta, Yellow, Black; Gray or Black).
bool qbxband_is_process_plate(int colour_model, const char* plate);

int qbxband_page_lines(const kit_band* band);
int qbxband_band_lines(const kit_band* band);  // the band's lines inside the page
bool qbxband_first_band(const kit_band* band);
bool qbxband_last_band(const kit_band* band);  // its last line reaches the page's last
// Progress percentage of `lines` of the page, truncated.
int qbxband_percent(long lines, const kit_band* band);
// Bytes of each pixel of a composite 8-bit band: RGB pixels come with three, or
// with four when the layout asked for a fourth sample.
int qbxband_pixel_bytes(const kit_band* band);

// The planes by ascending order number; planes numbered 0 or less keep their place.
void qbxband_order_planes(kit_band* band);

// 1-bit plates go out with each byte's first pixel in its high bit, the other
// way round from how the engine paints them: the bits of every byte of the
// band's planes are turned round. The kit runs it on the thread that rendered
// the band (kit_bandspec::finish_band), before the writers get the band.
void qbxband_reverse_band_bits(kit_band* band);

// ---- qvras streams, any writer's ---------------------------------------------------------
// A stream's attribute database, its line counter and the page it belongs to.
struct qv_stream {
    QBXopt_db** attributes;
    int* lines_written;
    int page;
};
// "strip_size" from the band, then NewStream. 0 or 114 (database freed).
int qv_stream_new(const qv_stream& stream, const kit_band* band);
// Progress, WriteBand of the planes, progress, as lines of the band's pass. 0 or
// 114 (stream closed, database freed).
int qv_stream_write(const qv_stream& stream, const kit_band* band, uint8_t** planes, int nplanes, int lines,
                    const char* name);
// Progress 100, CloseStream, database freed.
void qv_stream_close(const qv_stream& stream, const char* name);

// ---- qvras --------------------------------------------------------------------------
// BeginPage and a fresh attribute database merged with the host store, with the
// keys every stream carries ("name" to "hres" and the resolution unit under
// units_key). 0, or 114 (nothing left open).
int qbxband_qv_begin(qbxband_record* record, const kit_band_context* context, const char* units_key,
                     bool fail_on_merge);
// "strip_size" from the first band, then NewStream. 0 or 114 (database freed).
int qbxband_qv_new_stream(qbxband_record* record, const kit_band* band);
// Progress, WriteBand of the planes, progress. 0 or 114 (stream closed, database freed).
int qbxband_qv_write(qbxband_record* record, kit_band_context* context, uint8_t** planes, int nplanes, int lines,
                     const char* name);
// Takes the band's lines; on the page's last band reports 100, closes the stream,
// frees the database and ends the page. The kit's status.
int qbxband_qv_end_band(qbxband_record* record, kit_band_context* context, int lines, const char* name);

// ---- qbxras -------------------------------------------------------------------------
// A new output file: name, open, geometry, palette size and compression. 0 or 114.
int qbxband_qbx_open(qbxband_record* record, const kit_band_context* context, int kind, int bits, int samples, int unit,
                     const char* colour_name);
// One kit line of `samples` bytes per pixel (8-bit) out, directly or through the
// rescaler when supersampling. 0 or 114 (file closed).
int qbxband_qbx_line(qbxband_record* record, const kit_band_context* context, const uint8_t* line, int plane,
                     int samples);
// Closes the output file when one is open.
void qbxband_qbx_close(qbxband_record* record);
