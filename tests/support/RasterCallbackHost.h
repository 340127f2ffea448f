#pragma once
// The host program's raster callbacks, recorded: what libkelv3nt.so's output
// devices hand over through qbxras (files written line by line or in blocks) and
// qvras (streams of bands). A test registers the callbacks it means the program
// to offer (kelv_set_raster_callbacksEx, kelv_set_qvras_callbacks) from the
// static procedures below; they record into the current host.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "riplib/api/kelv3nt.h"
#include "riplib/devices/dualres.h"  // the linework palette's entries

namespace tess_test {

// One qbxras file as the host received it.
struct RasterFile {
    std::string name;
    // The record handed back as the file's handle; the library keeps the
    // palette size in word KELV_QBXRAS_PALETTE_WORD.
    int32_t handle[KELV_QBXRAS_PALETTE_WORD + 1] = {};
    int width = 0, height = 0, bits = 0, samples = 0, kind = 0;
    double width_in = 0, height_in = 0;
    int compression = -1;
    std::vector<int> palette_sizes;  // each lwpalette call's count
    std::vector<lw_palette_entry> palette;
    std::vector<std::string> names;  // of the names callback, in order
    std::vector<std::vector<uint8_t>> lines;
    bool closed = false;
};

// One qvras stream.
struct RasterStream {
    std::map<std::string, std::string> attributes;
    // The planes of each band, line after line, each line as wide as the
    // attributes say (wpix samples of input_sample_stride bits).
    std::vector<std::vector<std::vector<uint8_t>>> bands;
    int lines = 0;
    bool closed = false;
};

struct RasterCallbackHost {
    // One line a call, "Open:<name>:<format>:<mode>:<fmtoptions>",
    // "Geometry:<w>:<h>:<w in>:<h in>:<bits>:<samples>:<kind>:<unit>" (inches to
    // three places), "Compression:<code>:<quality>", "Line:<index>:<plate>",
    // "EndPlate", "Palette:<count>", "WriteBlock:<stride>:<lines>", "Close";
    // "BeginPage", "NewStream", "WriteBand:<planes>:<first>:<lines>",
    // "CloseStream". The names, lwpalette and output-name calls are recorded
    // in the files (and below) only.
    std::vector<std::string> calls;
    std::deque<RasterFile> files;  // in the order they were opened
    std::vector<RasterStream> streams;
    std::map<std::string, std::string> attributes;         // of the last stream
    std::vector<std::vector<std::vector<uint8_t>>> bands;  // band_bytes of each plane of each WriteBand
    // Every qbxras line in order: band_bytes of it, or with band_bytes 0 the
    // whole line as its file's geometry says.
    std::vector<std::vector<uint8_t>> lines;
    std::vector<std::string> names;     // each names call's names, '|' after each
    std::vector<uint16_t> palette_red;  // the red ramp of the last Palette call
    std::vector<uint8_t> block;         // the last WriteBlock's bytes
    size_t band_bytes = 0;

    // What the host answers.
    int beginpage_reply = 0, newstream_reply = 0, writeband_reply = 0, palette_reply = 0;
    int writeline_fails_at = -1;  // the line index whose write fails
    bool open_fails = false;
    bool create_files = false;  // Open makes the file, as a host's writer does
    // The output-name call with the device's page record.
    std::function<int(int format, void* record)> on_output_name;

    // Calls of one kind ("WriteBand", "Line", ...).
    std::vector<std::string> Calls(const std::string& prefix) const;

    // The host the procedures record into.
    static RasterCallbackHost*& current();

    static void* Open(const char* name, int format, const char* mode, int fmtoptions);
    static int Close(void* handle);
    static int Geometry(void* handle, int width, int height, double width_in, double height_in, int bits, int samples,
                        int kind, int unit);
    static int LwPalette(void* handle, int count, const void* palette, int flag);
    static int Compression(void* handle, int code, int quality);
    static int WriteLine(void* handle, const uint8_t* line, int index, int plate);
    static int EndPlate(void* handle);
    static int OutputName(int format, void* record);
    static int Names(void* handle, const char* names, const void* values);
    static int Palette(void* handle, int count, uint16_t** rgb);
    static int WriteBlock(void* handle, const uint8_t* data, int stride, int lines, int zero);

    static int BeginPage(int zero, void* context);
    static int NewStream(QBXopt_db* attributes, void* context);
    static int WriteBand(uint8_t** planes, int nplanes, int first_line, int lines, int zero, void* context);
    static int CloseStream(void* context);
    static int WritePage(void* context);
};

}  // namespace tess_test
