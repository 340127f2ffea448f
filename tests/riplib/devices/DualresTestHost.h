/*
 * Runs the device without an interpreter and keeps what it hands to its host, so that a test can
 * compare it afterwards. The fixture sets up the chain, the band device and the callbacks; a test
 * then picks qbxras or qvras, opens the device, begins a page, fills rectangles and ends the page.
 * The callbacks are plain static functions, so they reach the recording Host through one shared
 * pointer, which the fixture sets before each test and clears after it. Output lands in Raster
 * entries for qbxras and in Stream entries for qvras.
 */
#pragma once
// The dual-resolution device on the kit's band device and raster engine (no
// interpreter), with a host that records the qbxras and qvras callbacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "riplib/devices/dualres.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_device.h"
#include "tests/riplib/api/KelvTestHost.h"

namespace dualres_test {

// One qbxras file as the host received it.
struct Raster {
    std::string name;
    // Zero until the geometry call. Width times samples is the number of bytes WriteLine takes
    // from each line.
    int width = 0, height = 0, samples = 0, kind = 0;
    double width_in = 0, height_in = 0;
    std::vector<int> palette_sizes;  // each lwpalette call's count
    // The entries of the latest palette call only; palette_sizes keeps the counts of the earlier
    // ones.
    std::vector<lw_palette_entry> palette;
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> lines;
    // Stays -1 if the compression callback was not called.
    int compression = -1;
    bool closed = false;
};

// One qvras stream.
struct Stream {
    std::map<std::string, std::string> attributes;
    // Indexed by band, then plane. A plane is one run of bytes, wpix for each line, without the
    // padding of the stride.
    std::vector<std::vector<std::vector<uint8_t>>> bands;  // planes of each band, line after line
    int lines = 0;
    bool closed = false;
};

struct Host {
    std::vector<Raster> rasters;
    // Handle i belongs to raster i. The library holds the address of an element, and a deque keeps
    // those addresses valid as it grows at the end, which a vector would not.
    std::deque<kelv_qbxras_handle> handles;
    std::vector<dualres_page_record> records;
    std::vector<Stream> streams;
    bool create_files = false;  // open makes the file, as a host's writer does
    // What WriteLine returns for each line, after recording it; a test sets it to try another
    // reply.
    int writeline_reply = 0;

    // Returns a reference to the pointer, so the fixture can assign it. It is null outside a test,
    // and h() dereferences it unchecked.
    static Host*& current() {
        static Host* host = nullptr;
        return host;
    }
    static Host& h() { return *current(); }
    // Finds a raster by the address of its handle. An unknown handle fails the test and falls back
    // on the latest raster. The reference holds only until the next Open, since the vector may
    // move its elements.
    static Raster& of(void* handle) {
        for (size_t i = 0; i < h().handles.size(); ++i) {
            if (&h().handles[i] == handle) return h().rasters[i];
        }
        ADD_FAILURE() << "unknown handle";
        return h().rasters.back();
    }

    static void* Open(const char* name, int, const char*, int) {
        h().rasters.emplace_back();
        h().rasters.back().name = name;
        h().handles.emplace_back();
        if (h().create_files) std::fclose(std::fopen(name, "w"));
        return &h().handles.back();
    }
    static int Close(void* handle) {
        of(handle).closed = true;
        return 0;
    }
    static int Geometry(void* handle, int w, int hh, double wi, double hi, int, int samples, int kind, int) {
        Raster& r = of(handle);
        r.width = w, r.height = hh, r.width_in = wi, r.height_in = hi, r.samples = samples, r.kind = kind;
        return 0;
    }
    // The announced count is kept as it came, but no more than DUALRES_PALETTE_ENTRIES entries are
    // copied, so a larger count does not read beyond the table.
    static int Palette(void* handle, int count, const void* palette, int) {
        Raster& r = of(handle);
        r.palette_sizes.push_back(count);
        const auto* entries = static_cast<const lw_palette_entry*>(palette);
        r.palette.assign(entries, entries + std::min(count, int(DUALRES_PALETTE_ENTRIES)));
        return 0;
    }
    static int Compression(void* handle, int code, int) {
        of(handle).compression = code;
        return 0;
    }
    static int WriteLine(void* handle, const uint8_t* line, int, int) {
        Raster& r = of(handle);
        // Sized as the geometry announced it, as a host's writer sizes its lines.
        const int bytes = r.width * r.samples;
        // The geometry call must come first: with width still 0 the line would be stored empty.
        r.lines.emplace_back(line, line + bytes);
        return h().writeline_reply;
    }
    static int OutputName(int, void* record) {
        h().records.push_back(*static_cast<const dualres_page_record*>(record));
        return 0;
    }
    static int Names(void* handle, const char* names, const void*) {
        // The names lie one after another, each ended by a NUL, and an empty name closes the list:
        // "Cyan\0Black\0\0" gives two.
        for (const char* n = names; *n != '\0'; n += std::strlen(n) + 1) of(handle).names.emplace_back(n);
        return 0;
    }

    static int BeginPage(int, void*) { return 0; }
    static int NewStream(QBXopt_db* db, void*) {
        Stream s;
        char** tags = qbxopt_tags(db);
        // The tag array ends with a null pointer. Tags and values are copied into strings before
        // the array is released; a tag without a value is kept as an empty string.
        for (char** t = tags; t != nullptr && *t != nullptr; ++t) {
            const char* v = qbxopt_get(db, *t);
            s.attributes[*t] = v != nullptr ? v : "";
        }
        qbxopt_xfree(tags);
        h().streams.push_back(s);
        return 0;
    }
    static int WriteBand(uint8_t** planes, int nplanes, int, int lines, int, void*) {
        Stream& s = h().streams.back();
        const int width = std::stoi(s.attributes["wpix"]);
        // The stride attribute is in bits. With wpix 100 and a stride of 1024 bits, lines start
        // 128 bytes apart and the last 28 bytes of each are dropped. NewStream must have brought
        // both attributes, as std::stoi throws on an empty string.
        const int stride = std::stoi(s.attributes["input_line_stride"]) / 8;
        std::vector<std::vector<uint8_t>> band(static_cast<size_t>(nplanes));
        for (size_t p = 0; p < band.size(); ++p) {
            for (int y = 0; y < lines; ++y) {
                const uint8_t* line = planes[p] + size_t(y) * size_t(stride);
                band[p].insert(band[p].end(), line, line + width);
            }
        }
        s.bands.push_back(band);
        s.lines += lines;
        return 0;
    }
    static int CloseStream(void*) {
        h().streams.back().closed = true;
        return 0;
    }
    static int WritePage(void*) { return 0; }
};

// A page of `width` x `height` points through dualres on the kit's band device.
class DualresFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        Host::current() = &host;
        // The device alone: the tests stand in for its plate and mark filters where they need them.
        dualres_hooks = dualres_default_hooks;
        dualres_hooks.install_preflight = nullptr;
        dualres_hooks.install_platedv = nullptr;
        dualres_hooks.markdv = nullptr;
        dualres_hooks.aliasdv = nullptr;
        // Text and status go to the common test host; the raster callbacks are left to UseQbxras
        // and UseQvras.
        kelv_callbacks(kelv_test::Host::Out, kelv_test::Host::Err, kelv_test::Host::Status, nullptr,
                       kelv_test::Host::Progress);
        kit_band_device_register();
        // The paint calls below go to the current chain, so it must be this fixture's.
        kit_set_current_chain(&chain);
    }
    void TearDown() override {
        // The devices go first, while the hooks and the Host pointer are still in place for
        // whatever their removal calls.
        kit_remove_all(&chain);
        kit_set_current_chain(nullptr);
        kit_set_band_services(nullptr);
        dualres_hooks = dualres_default_hooks;
        Host::current() = nullptr;
    }
    void UseQbxras() {
        kelv_set_raster_callbacks(Host::Open, Host::Close, Host::Geometry, Host::Palette, Host::Compression,
                                  Host::WriteLine, nullptr, Host::OutputName, Host::Names);
    }
    void UseQvras() {
        kelv_set_qvras_callbacks(Host::BeginPage, Host::NewStream, Host::WriteBand, Host::CloseStream, Host::WritePage,
                                 nullptr, nullptr);
    }
    dualres_state* Open(const std::string& options) {
        // Null when the open is refused, for instance on an unknown option.
        kit_device* device = dualres_open(options.c_str(), nullptr);
        return device != nullptr ? static_cast<dualres_state*>(device->priv) : nullptr;
    }
    // Starts a page; its paint goes down the recording chain until EndPage.
    void BeginPage(double width_pt, double height_pt) {
        kit_job_page job;
        job.width_pt = width_pt;
        job.height_pt = height_pt;
        job.colorants = {"Cyan", "Magenta", "Yellow", "Black"};
        // A failed assertion leaves only this function, not the test that called it.
        ASSERT_EQ(kit_band_page_begin(job, nullptr), 0);
        *kit_current_gstate() = kit_gstate{};
        // The identity matrix leaves coordinates as device pixels.
        kit_current_gstate()->ctm = {1, 0, 0, 1, 0, 0};
    }
    int EndPage() { return kit_band_page_end(); }
    // A rectangle in device pixels filled with C, M, Y, K ink bytes.
    static void Fill(kit_box box, const uint8_t (&ink)[4]) {
        kit_gstate* gs = kit_current_gstate();
        gs->colour = kit_colour{};
        gs->colour.space = KIT_CS_CMYK;
        // The graphics state holds 16-bit values with 65535 for no ink. Multiplying by 257 spreads
        // a byte over the full range: ink 0 gives 65535, ink 255 gives 0 and ink 128 gives 127 *
        // 257 = 32639.
        for (int i = 0; i < 4; ++i) gs->colour.cmyk[i] = uint16_t((255 - ink[i]) * 257);
        // The chain is told of the colour, then of the path, then to fill; the fill call carries
        // only the rule and relies on the two before it.
        kit_call(&device_procs::color, kit_current_chain(), 0);
        kit_path* path = kit_path_rect(&box);
        kit_call(&device_procs::path, kit_current_chain(), path, 0);
        kit_destroy(&path->header);
        kit_call(&device_procs::fill, kit_current_chain(), 0);
    }

    kelv_test::Library lib;
    Host host;
    // Starts out empty, with a null top, and serves every open of a test.
    kit_chain chain{};
};

}  // namespace dualres_test
