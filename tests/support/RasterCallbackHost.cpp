/*
 * Records the raster callbacks a program makes into the test's host object and answers them with
 * the replies the test has set. The procedures are static and carry no host, so they reach it
 * through current(), which must be set before the first callback comes. Open adds a file record
 * whose handle later calls use to find it again. NewStream adds a stream record, and WriteBand and
 * CloseStream work on the newest one. Nothing here takes a lock, so callbacks must come one at a
 * time.
 */
#include "tests/support/RasterCallbackHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tess_test {

namespace {

// Dereferences current() unchecked: a callback that runs while no host is set would go through a
// null pointer.
RasterCallbackHost& h() { return *RasterCallbackHost::current(); }

RasterFile& FileOf(void* handle) {
    for (RasterFile& file : h().files) {
        // The handle is the address of the array inside the record. It stays valid as more files
        // are opened because appending to a deque does not move its elements.
        if (file.handle == handle) return file;
    }
    // Marks the test as failed but lets it run on, so the caller still needs a record to write to.
    // The stray one is reset each time and keeps nothing from an earlier bad handle.
    ADD_FAILURE() << "unknown handle";
    static RasterFile stray;
    return stray = RasterFile{};
}

std::map<std::string, std::string> Attributes(QBXopt_db* db) {
    std::map<std::string, std::string> attributes;
    char** tags = qbxopt_tags(db);
    for (char** t = tags; t != nullptr && *t != nullptr; ++t) {
        const char* v = qbxopt_get(db, *t);
        attributes[*t] = v != nullptr ? v : "";
    }
    // The values are already copied into strings by now; the tag list is ours to release.
    qbxopt_xfree(tags);
    return attributes;
}

int Number(const std::map<std::string, std::string>& attributes, const char* name) {
    const auto found = attributes.find(name);
    // An attribute that is absent or not a number counts as 0.
    return found != attributes.end() ? std::atoi(found->second.c_str()) : 0;
}

}  // namespace

RasterCallbackHost*& RasterCallbackHost::current() {
    // Returned by reference, so a test sets the host by assigning to current().
    static RasterCallbackHost* host = nullptr;
    return host;
}

std::vector<std::string> RasterCallbackHost::Calls(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& c : calls) {
        // True only where the call starts with the prefix, so "Close" also finds "CloseStream".
        if (c.rfind(prefix, 0) == 0) found.push_back(c);
    }
    return found;
}

void* RasterCallbackHost::Open(const char* name, int format, const char* mode, int fmtoptions) {
    h().calls.push_back(std::string("Open:") + name + ":" + std::to_string(format) + ":" + (mode ? mode : "") + ":" +
                        std::to_string(fmtoptions));
    // The call is already recorded, so a test sees the attempt, but a failed open leaves no file
    // record.
    if (h().open_fails) return nullptr;
    h().files.emplace_back();
    h().files.back().name = name;
    if (h().create_files) std::fclose(std::fopen(name, "w"));
    return h().files.back().handle;
}

int RasterCallbackHost::Close(void* handle) {
    h().calls.push_back("Close");
    FileOf(handle).closed = true;
    return 0;
}

int RasterCallbackHost::Geometry(void* handle, int width, int height, double width_in, double height_in, int bits,
                                 int samples, int kind, int unit) {
    char text[160];
    std::snprintf(text, sizeof text, "Geometry:%d:%d:%.3f:%.3f:%d:%d:%d:%d", width, height, width_in, height_in, bits,
                  samples, kind, unit);
    h().calls.push_back(text);
    RasterFile& file = FileOf(handle);
    file.width = width, file.height = height, file.width_in = width_in, file.height_in = height_in;
    file.bits = bits, file.samples = samples, file.kind = kind;
    return 0;
}

int RasterCallbackHost::LwPalette(void* handle, int count, const void* palette, int) {
    RasterFile& file = FileOf(handle);
    file.palette_sizes.push_back(count);
    const auto* entries = static_cast<const lw_palette_entry*>(palette);
    // Copies no more than DUALRES_PALETTE_ENTRIES entries however large the count, while
    // palette_sizes keeps the count as it was given.
    file.palette.assign(entries, entries + std::min(count, int(DUALRES_PALETTE_ENTRIES)));
    return 0;
}

int RasterCallbackHost::Compression(void* handle, int code, int quality) {
    h().calls.push_back("Compression:" + std::to_string(code) + ":" + std::to_string(quality));
    FileOf(handle).compression = code;
    return 0;
}

int RasterCallbackHost::WriteLine(void* handle, const uint8_t* line, int index, int plate) {
    h().calls.push_back("Line:" + std::to_string(index) + ":" + std::to_string(plate));
    RasterFile& file = FileOf(handle);
    // Sized as the geometry announced it, as a host's writer sizes its lines, unless the test
    // gives the size: a layout of one plane a line announces all its samples but hands one.
    const size_t whole = (size_t(file.width) * size_t(file.samples) * size_t(file.bits) + 7) / 8;
    const size_t bytes = h().band_bytes != 0 ? h().band_bytes : whole;
    file.lines.emplace_back(line, line + bytes);
    h().lines.emplace_back(line, line + bytes);
    // The line is stored before the reply, so the failing line is among the recorded ones too. The
    // default of -1 matches no index from 0 up.
    return index == h().writeline_fails_at ? -1 : 0;
}

int RasterCallbackHost::EndPlate(void*) {
    h().calls.push_back("EndPlate");
    return 0;
}

int RasterCallbackHost::OutputName(int format, void* record) {
    // Calling an empty std::function throws, so without a handler the answer is 0.
    return h().on_output_name ? h().on_output_name(format, record) : 0;
}

int RasterCallbackHost::Names(void* handle, const char* names, const void*) {
    std::string joined;
    // The names lie one after another, each ended by a zero byte, and an empty name ends the list:
    // "A\0B\0\0" gives two names and the joined text "A|B|".
    for (const char* n = names; *n != '\0'; n += std::strlen(n) + 1) {
        FileOf(handle).names.emplace_back(n);
        joined += std::string(n) + "|";
    }
    h().names.push_back(joined);
    return 0;
}

int RasterCallbackHost::Palette(void*, int count, uint16_t** rgb) {
    h().calls.push_back("Palette:" + std::to_string(count));
    h().palette_red.assign(rgb[0], rgb[0] + 256);
    return h().palette_reply;
}

int RasterCallbackHost::WriteBlock(void*, const uint8_t* data, int stride, int lines, int) {
    h().calls.push_back("WriteBlock:" + std::to_string(stride) + ":" + std::to_string(lines));
    h().block.assign(data, data + size_t(stride) * size_t(lines));
    return 0;
}

int RasterCallbackHost::BeginPage(int, void*) {
    h().calls.push_back("BeginPage");
    return h().beginpage_reply;
}

int RasterCallbackHost::NewStream(QBXopt_db* db, void*) {
    h().calls.push_back("NewStream");
    // Copied when the stream starts, as WriteBand needs the sizes later and is not handed the
    // options.
    h().attributes = Attributes(db);
    h().streams.emplace_back();
    h().streams.back().attributes = h().attributes;
    return h().newstream_reply;
}

int RasterCallbackHost::WriteBand(uint8_t** planes, int nplanes, int first, int lines, int, void*) {
    h().calls.push_back("WriteBand:" + std::to_string(nplanes) + ":" + std::to_string(first) + ":" +
                        std::to_string(lines));
    std::vector<std::vector<uint8_t>> copy;
    // This raw copy takes band_bytes from each plane whatever the stream says; with band_bytes 0
    // the planes are recorded empty.
    for (int p = 0; p < nplanes; ++p) copy.emplace_back(planes[p], planes[p] + h().band_bytes);
    h().bands.push_back(copy);
    // Without a stream there are no attributes to take the line sizes from, so only the raw copy
    // is kept.
    if (h().streams.empty()) return h().writeband_reply;
    RasterStream& s = h().streams.back();
    const size_t width =
        (size_t(Number(s.attributes, "wpix")) * size_t(Number(s.attributes, "input_sample_stride")) + 7) / 8;
    // The strides are given in bits. With wpix 100, a sample stride of 1 and a line stride of 128,
    // each line starts 16 bytes after the last and its first 13 are kept, so the padding stays out
    // of the record.
    const size_t stride = size_t(Number(s.attributes, "input_line_stride")) / 8;
    std::vector<std::vector<uint8_t>> band(static_cast<size_t>(nplanes));
    for (size_t p = 0; p < band.size(); ++p) {
        for (int y = 0; y < lines; ++y) {
            const uint8_t* line = planes[p] + size_t(y) * stride;
            band[p].insert(band[p].end(), line, line + width);
        }
    }
    s.bands.push_back(band);
    s.lines += lines;
    return h().writeband_reply;
}

int RasterCallbackHost::CloseStream(void*) {
    h().calls.push_back("CloseStream");
    if (!h().streams.empty()) h().streams.back().closed = true;
    return 0;
}

int RasterCallbackHost::WritePage(void*) { return 0; }

}  // namespace tess_test
