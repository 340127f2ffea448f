/*
 * Plays the host side of the raster callbacks and keeps what it was given, so that a test can
 * compare call sequences and bytes after a page has run. The callbacks are static functions and
 * find their recorder through one shared pointer, which the fixture sets on construction and
 * clears on destruction. A test picks a callback set first, then opens a device and runs a page.
 * The reply fields let it refuse a step by returning another value than zero from that callback.
 */
#pragma once
// The band device on the scripted kit with a host that records its raster callbacks.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "riplib/devices/qbxband.h"
#include "riplib/devices/qbxband_hooks.h"
#include "riplib/kit/fake/FakeBandCanvas.h"
#include "tests/riplib/api/KelvTestHost.h"

namespace qbxband_test {

struct RasterHost {
    std::vector<std::string> calls;
    std::map<std::string, std::string> attributes;         // of the last NewStream
    std::vector<std::vector<std::vector<uint8_t>>> bands;  // planes of each WriteBand
    std::vector<std::vector<uint8_t>> lines;               // qbxras lines
    std::vector<std::string> names;                        // qbxras names callbacks, '|' for each terminator
    int32_t handle_record[20] = {};
    // Set this before the page runs: WriteBand copies this many bytes from the start of each
    // plane, whatever its line count, and WriteLine copies as many from each line. A value beyond
    // the real buffer reads past its end; zero records empty vectors.
    size_t band_bytes = 0;  // bytes copied of each plane
    int beginpage_reply = 0, newstream_reply = 0, writeband_reply = 0;

    // Returns a reference to the pointer so that the fixture can assign through it. It is null
    // outside a fixture's lifetime, and h() dereferences it unchecked.
    static RasterHost*& current() {
        static RasterHost* host = nullptr;
        return host;
    }
    static RasterHost& h() { return *current(); }
    void log(const std::string& call) { calls.push_back(call); }

    static int BeginPage(int, void*) { return h().log("BeginPage"), h().beginpage_reply; }
    static int NewStream(QBXopt_db* db, void*) {
        h().log("NewStream");
        // Cleared so that a key of an earlier stream can't satisfy a check on this one.
        h().attributes.clear();
        char** tags = qbxopt_tags(db);
        for (char** t = tags; t != nullptr && *t != nullptr; ++t) {
            const char* v = qbxopt_get(db, *t);
            // A tag without a value is kept as an empty string, since building a std::string from
            // null is undefined.
            h().attributes[*t] = v != nullptr ? v : "";
        }
        qbxopt_xfree(tags);
        return h().newstream_reply;
    }
    static int WriteBand(uint8_t** planes, int nplanes, int first, int lines, int, void*) {
        h().log("WriteBand:" + std::to_string(nplanes) + ":" + std::to_string(first) + ":" + std::to_string(lines));
        std::vector<std::vector<uint8_t>> copy;
        for (int p = 0; p < nplanes; ++p) copy.emplace_back(planes[p], planes[p] + h().band_bytes);
        h().bands.push_back(copy);
        return h().writeband_reply;
    }
    static int CloseStream(void*) { return h().log("CloseStream"), 0; }
    static int WritePage(void*) { return 0; }

    // The mode argument is not logged, and the same non-null record serves as the handle of every
    // file.
    static void* Open(const char* name, int format, const char*, int fmtoptions) {
        h().log(std::string("Open:") + name + ":" + std::to_string(format) + ":" + std::to_string(fmtoptions));
        return h().handle_record;
    }
    static int Close(void*) { return h().log("Close"), 0; }
    static int Geometry(void*, int w, int hh, double wi, double hi, int bits, int samples, int kind, int unit) {
        char text[160];
        std::snprintf(text, sizeof text, "Geometry:%d:%d:%.2f:%.2f:%d:%d:%d:%d", w, hh, wi, hi, bits, samples, kind,
                      unit);
        return h().log(text), 0;
    }
    static int Compression(void*, int code, int quality) {
        return h().log("Compression:" + std::to_string(code) + ":" + std::to_string(quality)), 0;
    }
    static int WriteLine(void*, const uint8_t* line, int index, int plate) {
        h().log("Line:" + std::to_string(index) + ":" + std::to_string(plate));
        h().lines.emplace_back(line, line + h().band_bytes);
        return 0;
    }
    static int EndPlate(void*) { return h().log("EndPlate"), 0; }
    static int Names(void*, const char* names, const void*) {
        std::string joined;
        // The list is a run of terminated names closed by an empty one: "Cyan\0Spot\0\0" is
        // recorded as "Cyan|Spot|".
        for (const char* n = names; *n != '\0'; n += std::strlen(n) + 1) joined += std::string(n) + "|";
        h().names.push_back(joined);
        return 0;
    }

    // Calls of one kind ("WriteBand", "Line", ...).
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& c : calls) {
            // Matches at the start of the entry only, but by prefix: "Close" also finds
            // "CloseStream".
            if (c.rfind(prefix, 0) == 0) found.push_back(c);
        }
        return found;
    }
};

// A fresh library on the scripted kit with the band machinery and the host.
class BandFixture {
  public:
    kelv_test::Library lib;
    fake_kit::FakeBandCanvas canvas;
    RasterHost host;

    BandFixture() {
        RasterHost::current() = &host;
        // The hook table is global, so it is reset here and in the destructor to keep a test's
        // replacements out of the next test.
        qbxband_hooks = qbxband_default_hooks;
        progress_reply() = 0;
        kelv_callbacks(kelv_test::Host::Out, kelv_test::Host::Err, kelv_test::Host::Status, nullptr, Progress);
    }
    // The reply of the host's progress callback.
    static int& progress_reply() {
        static int reply = 0;
        return reply;
    }
    static int Progress(const char* name, int page, int percent) {
        // Recorded before the reply is given, so a refused progress call still shows up in the
        // host's list.
        kelv_test::Host::Progress(name, page, percent);
        return progress_reply();
    }
    ~BandFixture() {
        qbxband_hooks = qbxband_default_hooks;
        RasterHost::current() = nullptr;
    }
    void UseQvras() {
        kelv_set_qvras_callbacks(RasterHost::BeginPage, RasterHost::NewStream, RasterHost::WriteBand,
                                 RasterHost::CloseStream, RasterHost::WritePage, nullptr, nullptr);
    }
    void UseQbxras() {
        kelv_set_raster_callbacks(RasterHost::Open, RasterHost::Close, RasterHost::Geometry, nullptr,
                                  RasterHost::Compression, RasterHost::WriteLine, RasterHost::EndPlate, nullptr,
                                  RasterHost::Names);
    }
    // The error code is dropped; a test sees a refusal as null.
    qbxband_record* Open(const std::string& options) {
        int error = 0;
        kit_device* device = qbxband_open(options.c_str(), &error);
        return device != nullptr ? static_cast<qbxband_record*>(device->priv) : nullptr;
    }
};

}  // namespace qbxband_test
