// The page device on the scripted kit: options, page setup, raster request,
// filters and the two writers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "riplib/api/kelv_devices.h"
#include "riplib/devices/output_devices.h"
#include "riplib/devices/qbxband_hooks.h"
#include "riplib/devices/qbxpage.h"
#include "riplib/filters/preflightdv.h"
#include "riplib/kit/fake/FakeKit.h"
#include "tests/riplib/api/KelvTestHost.h"
#include "tests/support/RasterCallbackHost.h"
#include "tests/support/ScopedEnv.h"

namespace {

using RasterHost = tess_test::RasterCallbackHost;

// Runs the device against the scripted kit in lib and records its callbacks in raster. The
// callback set has to be chosen before Open, because the open decides which writer is installed as
// the page's output procedure. The fixture owns host_options and frees it after the test.
class QbxpageTest : public ::testing::Test {
  protected:
    kelv_test::Library lib;
    RasterHost raster;
    QBXopt_db* host_options = nullptr;

    void SetUp() override {
        // The static callbacks reach their recorder through this pointer, so it has to stand
        // before a page runs and is taken down before raster goes away.
        RasterHost::current() = &raster;
        ASSERT_EQ(lib.host.Register(), 0);
    }
    void TearDown() override {
        qbxopt_free(host_options);
        RasterHost::current() = nullptr;
    }
    void UseQvras() {
        // The store's pointer is handed over by value here, so a test that wants host options
        // creates them before this call.
        kelv_set_qvras_callbacks(RasterHost::BeginPage, RasterHost::NewStream, RasterHost::WriteBand,
                                 RasterHost::CloseStream, RasterHost::WritePage, this, host_options);
    }
    // No end-plate or names callback is given; the palette and block callbacks that whole-page
    // writing needs are.
    void UseQbxras() {
        kelv_set_raster_callbacksEx(RasterHost::Open, RasterHost::Close, RasterHost::Geometry, nullptr,
                                    RasterHost::Compression, RasterHost::WriteLine, nullptr, nullptr, nullptr,
                                    RasterHost::Palette, RasterHost::WriteBlock);
    }
    kit_device* Open(const char* options, int* error = nullptr) {
        // Callers that don't look at the error code may leave it out; the device then writes it
        // into this local.
        int local = -1;
        return qbxpage_open(options, error != nullptr ? error : &local);
    }
    static qbxpage_record& Record(kit_device* device) { return *static_cast<qbxpage_record*>(device->priv); }
};

TEST_F(QbxpageTest, DeviceTableOpensThePageDevice) {
    kelv_register_output_devices();
    const kit_device_entry* entry = nullptr;
    // The table ends at an entry with a null name.
    for (const kit_device_entry* e = kelv_devices; e->name != nullptr; ++e)
        if (std::strcmp(e->name, "qbxpage") == 0) entry = e;
    ASSERT_NE(entry, nullptr);
    // Starting at -1 shows that a successful open writes 0 itself.
    int error = -1;
    EXPECT_NE(entry->open("qbxpage;dpi=72", &error), nullptr);
    EXPECT_EQ(error, 0);
}

TEST_F(QbxpageTest, DefaultsAreAnRgbLetterPageAt300Dpi) {
    UseQbxras();
    kit_device* device = Open("qbxpage");
    ASSERT_NE(device, nullptr);
    const qbxpage_record& r = Record(device);
    EXPECT_STREQ(r.name_template, "output.%03p");
    EXPECT_EQ(r.format, 1);
    EXPECT_EQ(r.bits, 1);
    EXPECT_EQ(r.colour_model, KIT_MODEL_RGB);
    EXPECT_EQ(r.compression, 300);
    EXPECT_EQ(r.jpeg_quality, 75);
    EXPECT_FLOAT_EQ(r.xres, 300);
    EXPECT_FLOAT_EQ(r.yres, 300);
    EXPECT_FLOAT_EQ(r.width_pt, 612);
    EXPECT_FLOAT_EQ(r.height_pt, 792);
    EXPECT_EQ(r.inch_height, 1);
    EXPECT_EQ(r.constant55, 55);
    // Three samples of one bit: 3 × (1 << 23) = 0x1800000, to which the colour's own bits are
    // added.
    EXPECT_EQ(lib.kit.raster_format, 0x1800000u + 0x1041u);
    // Without qvras there is no initialisation procedure; the writer is qbxras.
    EXPECT_EQ(lib.kit.page_procs->init, nullptr);
    EXPECT_EQ(lib.kit.page_procs->output, qbxpage_write_qbxras);
    // The preflight device is on top of the page device.
    ASSERT_NE(lib.kit.chain.top, nullptr);
    // Opening the page device puts two devices on the chain, so its own place is second from the
    // top.
    EXPECT_EQ(lib.kit.chain.top->next, device);
    EXPECT_NE(lib.kit.chain.top->procs->user, nullptr);

    // The caller owns the returned record and releases it with kit_free.
    kit_page_device* pd = qbxpage_pageparams(device);
    ASSERT_NE(pd, nullptr);
    EXPECT_DOUBLE_EQ(pd->media.width_pt, 612);
    EXPECT_DOUBLE_EQ(pd->media.yres, 300);
    EXPECT_EQ(pd->media.fill, 255);
    EXPECT_EQ(pd->flags, 0x80200u | 0x40000u | 0x180u);
    EXPECT_EQ(pd->colour_model[0], KIT_MODEL_RGB);
    EXPECT_EQ(pd->colour_model[1], KIT_MODEL_RGB);
    // Zero without colour profiles; the profile test below expects 55 from the same field.
    EXPECT_EQ(pd->colour_management, 0);
    kit_free(pd);
}

TEST_F(QbxpageTest, OptionStrings) {
    struct Case {
        const char* options;
        bool opens;
        int columns, lines, inch_height;
        uint32_t fmtoptions;
        uint32_t raster_format;
    };
    // Sizes may be in pixels (p), millimetres (m) or inches: 210 mm at 100 dpi is 210 / 25.4 × 100
    // = 826.8, so 827 columns. Values that don't parse leave the letter page at 300 dpi, 2550 by
    // 3300. Of msb and lsb the later one wins, and an unknown colour is treated as RGB. CMYK and
    // RGB with alpha count four samples, 4 × (1 << 23) = 1 << 25. An unknown option, an unknown
    // format option, or alpha on a CMYK page refuses the open.
    const Case cases[] = {
        {"qbxpage;width=2400p;height=3000p", true, 2400, 3000, 0, 0, 0x1801041},
        {"qbxpage;width=2400p", true, 2400, 3300, 1, 0, 0x1801041},
        {"qbxpage;width=210m;height=297m;dpi=100", true, 827, 1169, 1, 0, 0x1801041},
        {"qbxpage;dpi=200;ydpi=100;width=2;height=2", true, 400, 200, 1, 0, 0x1801041},
        {"qbxpage;width=abc;dpi=xyz", true, 2550, 3300, 1, 0, 0x1801041},
        {"qbxpage;fmtoptions=lsb,msb,", true, 2550, 3300, 1, 0x4, 0x1801041},
        {"qbxpage;fmtoptions=msb,lsb,nostrips,", true, 2550, 3300, 1, 0x3, 0x1801041},
        {"qbxpage;color=GRAY;bits=8", true, 2550, 3300, 1, 0, (8u << 23) + 0x1422},
        {"qbxpage;color=CMYK", true, 2550, 3300, 1, 0, (1u << 25) + 0x1484},
        {"qbxpage;bits=8;fmtoptions=alpha,", true, 2550, 3300, 1, 0x10000, (8u << 25) + 0x1041},
        {"qbxpage;color=MAUVE;bits=8", true, 2550, 3300, 1, 0, 8 * 0x1800000u + 0x1041},
        {"qbxpage;temp=/tmp/x;granularity=4", true, 2550, 3300, 1, 0, 0x1801041},
        {"qbxpage;preview", false, 0, 0, 0, 0, 0},
        {"qbxpage;fmtoptions=msb,veltoucr,", false, 0, 0, 0, 0, 0},
        {"qbxpage;color=CMYK;fmtoptions=alpha,", false, 0, 0, 0, 0, 0},
    };
    UseQbxras();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Each case starts with an empty chain and no raster word. Otherwise a refused case would
        // still find the former device, and a stale word could pass for a new one.
        kit_remove_all(&lib.kit.chain);
        lib.kit.raster_format = 0;
        int error = -1;
        kit_device* device = Open(c.options, &error);
        // A refused option string leaves the error at 0 as well, so null is the only sign of it; a
        // refused raster request, tested further down, gives a code.
        EXPECT_EQ(error, 0);
        ASSERT_EQ(device != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(lib.kit.chain.top, nullptr);
            continue;
        }
        const qbxpage_record& r = Record(device);
        // Sizes are stored in points, 72 to the inch: 612 × 300 / 72 = 2550. Rounding is needed
        // because a size given in pixels has been through that conversion and back.
        EXPECT_EQ(int(std::lround(r.width_pt * r.xres / 72)), c.columns);
        EXPECT_EQ(int(std::lround(r.height_pt * r.yres / 72)), c.lines);
        EXPECT_EQ(r.inch_height, c.inch_height);
        EXPECT_EQ(r.fmtoptions, c.fmtoptions);
        EXPECT_EQ(lib.kit.raster_format, c.raster_format);
    }
}

TEST_F(QbxpageTest, TextOptionsAndProfiles) {
    UseQbxras();
    // The profiles are checked as the band device checks them; the engine is not opened here.
    struct Restore {
        // The hook table is global. Restoring it in a destructor also covers the early return of a
        // failed ASSERT.
        qbxband_hook_table saved = qbxband_hooks;
        ~Restore() { qbxband_hooks = saved; }
    } restore;
    qbxband_hooks.cms_profile_kind = [](const char* name) { return std::strcmp(name, "a.icc") == 0 ? 3 : 4; };
    // Returning 0 lets the open go on without any profile file on disk.
    qbxband_hooks.cms_open = [](const char* const*) { return 0; };
    kit_device* refused = Open("qbxpage;color=CMYK;iccout=out.icc;iccvecin=b.icc");
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(lib.host.TakeOut().find("Error: Missing RGB input profile"), std::string::npos);
    // The compression value carries two settings, the method and, after the colon, the quality.
    // The empty file name falls back to the default template.
    kit_device* device = Open(
        "qbxpage;color=CMYK;format=gif;compression=jpeg:40;ncolors=16;filename=;iccout=out.icc;"
        "iccsim=sim.icc;iccvecin=a.icc,b.icc,c.icc;iccrasin=r.icc");
    ASSERT_NE(device, nullptr);
    const qbxpage_record& r = Record(device);
    EXPECT_EQ(r.format, 14);
    EXPECT_EQ(r.compression, 306);
    EXPECT_EQ(r.jpeg_quality, 40);
    EXPECT_EQ(r.ncolors, 16);
    EXPECT_STREQ(r.name_template, "output.%03p");
    EXPECT_STREQ(r.icc_out, "out.icc");
    EXPECT_STREQ(r.icc_sim, "sim.icc");
    // The count is asserted before the array is indexed, so a short list fails the test and is not
    // read past its end.
    ASSERT_EQ(r.icc_input_count, 3);
    EXPECT_STREQ(r.icc_inputs[2], "c.icc");
    ASSERT_EQ(r.icc_raster_count, 1);
    EXPECT_STREQ(r.icc_raster_inputs[0], "r.icc");
    kit_page_device* pd = qbxpage_pageparams(device);
    EXPECT_EQ(pd->colour_management, 55);
    kit_free(pd);

    const std::string longname(2000, 'n');
    kit_remove_all(&lib.kit.chain);
    device = Open(("qbxpage;filename=" + longname).c_str());
    ASSERT_NE(device, nullptr);
    // A name of 2000 characters does not refuse the open: it is cut to exactly QBXPAGE_NAME_MAX
    // characters.
    EXPECT_EQ(std::strlen(Record(device).name_template), size_t(QBXPAGE_NAME_MAX));
}

TEST_F(QbxpageTest, RipDebugPrintsTheOptionString) {
    UseQbxras();
    // With "0" nothing may be printed, so the variable's value counts and not merely its presence.
    for (const char* level : {"0", "1"}) {
        tess_test::ScopedEnv debug("OSTREL_RIP_DEBUG", level);
        ::testing::internal::CaptureStderr();
        ASSERT_NE(Open("qbxpage;dpi=72"), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), *level == '1' ? "qbxpage_open(qbxpage;dpi=72)\n" : "");
    }
}

TEST_F(QbxpageTest, RefusedRasterRequestReleasesTheDeviceAndGivesTheCode) {
    UseQbxras();
    lib.kit.raster_reply = KIT_E_limitcheck;
    // Taken before the open, so that the equal count at the end shows that the refused device left
    // no kit allocation behind.
    const size_t live = kit_alloc_live_blocks();
    int error = 0;
    EXPECT_EQ(Open("qbxpage", &error), nullptr);
    EXPECT_EQ(error, KIT_E_limitcheck);
    EXPECT_EQ(lib.kit.chain.top, nullptr);
    EXPECT_EQ(kit_alloc_live_blocks(), live);
}

// ---- qvras ------------------------------------------------------------------------

TEST_F(QbxpageTest, OneBitGrayPageUnderQvrasIsOneBandOfAllLines) {
    UseQvras();
    kit_device* device = Open("qbxpage;color=GRAY;width=16p;height=3p;dpi=100");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(lib.kit.page_procs->output, qbxpage_write_qvras);
    // The host copies the whole band: 16 one-bit pixels are 2 bytes a line, times 3 lines.
    raster.band_bytes = 6;
    const int rc = lib.kit.RunPage([](kit_page& page) {
        std::memset(page.data, 0, size_t(page.stride) * size_t(page.lines));
        page.data[0] = 0x01;  // first pixel, in the kit's bit order
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(raster.calls, (std::vector<std::string>{"BeginPage", "NewStream", "WriteBand:1:0:3", "CloseStream"}));
    ASSERT_EQ(raster.bands.size(), 1u);
    EXPECT_EQ(raster.bands[0][0][0], 0x80);  // handed over with the first pixel in the top bit
    // The strides are in bits: one bit a sample and 16 a line. The strip size equals the page
    // height because the page goes out as one band.
    const std::map<std::string, std::string> expected = {
        {"name", "output.%03p"},
        {"pagenumber", "1"},
        {"wpix", "16"},
        {"hpix", "3"},
        {"wres", "100.000000"},
        {"hres", "100.000000"},
        {"resunits", "inches"},
        {"bitspersample", "1"},
        {"samplesperpixel", "1"},
        {"interleave", "same"},
        {"input_percent0", "0"},
        {"input_percent100", "1"},
        {"compression", "none"},
        {"format", "tiff"},
        {"format_type", "ct"},
        {"colorspace", "gray"},
        {"color_names", "Gray"},
        {"input_interleave", "pixel"},
        {"input_sep_stride", "1"},
        {"input_sample_stride", "1"},
        {"input_line_stride", "16"},
        {"strip_size", "3"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(raster.attributes[key], value) << key;
    EXPECT_EQ(lib.host.progress, (std::vector<std::string>{"Gray:1:0", "Gray:1:100"}));
    EXPECT_EQ(lib.kit.end_pages, 1);
    // The attribute database belongs to a single page and has to be gone when the writer returns.
    EXPECT_EQ(Record(device).attributes, nullptr);
}

TEST_F(QbxpageTest, QvrasPageAttributesByColourAndHostStore) {
    // The empty entry at the end closes the table.
    static const QBXopt_entry kHost[] = {
        {"rasFormat", "png", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
        {"strip_size", "64", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr},
        {},
    };
    // Needs to come before UseQvras, which passes on the pointer as it is at that moment.
    host_options = qbxopt_initialize(kHost, 0);
    UseQvras();
    kit_device* device = Open("qbxpage;bits=8;width=4p;height=2p;format=jpeg;compression=zip");
    ASSERT_NE(device, nullptr);
    // With 0 as the second argument the page still reaches the host, but the kit's count of ended
    // pages stays at zero.
    ASSERT_EQ(lib.kit.RunPage(nullptr, 0), 0);
    EXPECT_EQ(lib.kit.end_pages, 0);
    EXPECT_EQ(raster.attributes["format"], "png");  // rasFormat beats the device's format
    // The host's value replaces the device's own, which without it is the page's line count.
    EXPECT_EQ(raster.attributes["strip_size"], "64");
    EXPECT_EQ(raster.attributes["compression"], "zip");
    EXPECT_EQ(raster.attributes["colorspace"], "rgb");
    EXPECT_EQ(raster.attributes["samplesperpixel"], "3");
    // The device reports three samples but four bytes a pixel, as the kit lays out 8-bit RGB: 4 ×
    // 8 = 32 bits a pixel and 4 × 32 = 128 a line.
    EXPECT_EQ(raster.attributes["input_sample_stride"], "32");
    EXPECT_EQ(raster.attributes["input_line_stride"], "128");
    EXPECT_EQ(raster.attributes["input_percent100"], "255");
    EXPECT_EQ(raster.attributes["rasFormat"], "png");  // merged from the host store
}

TEST_F(QbxpageTest, QvrasRefusalsEndThePageWith114AndFreeTheDatabase) {
    struct Case {
        const char* what;
        int RasterHost::*reply;
        std::vector<std::string> calls;
    };
    // A stream that was refused is not closed, while one that was opened is closed even when its
    // band fails. All CMYK samples lie in one plane, so the band call counts one plane and both
    // lines.
    const Case cases[] = {
        {"BeginPage", &RasterHost::beginpage_reply, {"BeginPage"}},
        {"NewStream", &RasterHost::newstream_reply, {"BeginPage", "NewStream"}},
        {"WriteBand", &RasterHost::writeband_reply, {"BeginPage", "NewStream", "WriteBand:1:0:2", "CloseStream"}},
    };
    UseQvras();
    kit_device* device = Open("qbxpage;color=CMYK;bits=8;width=4p;height=2p");
    ASSERT_NE(device, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning in place clears the calls and the replies but keeps the object's address, so
        // the shared pointer to it stays valid. The device is the same for all cases, so a failed
        // page must leave it ready for the next.
        raster = RasterHost{};
        raster.*c.reply = 1;
        EXPECT_EQ(lib.kit.RunPage(nullptr), KIT_E_ioerror);
        EXPECT_EQ(raster.calls, c.calls);
        EXPECT_EQ(Record(device).attributes, nullptr);
        EXPECT_EQ(lib.kit.end_pages, 0);
    }
}

// ---- qbxras -------------------------------------------------------------------------

TEST_F(QbxpageTest, RgbLinesArePackedToThreeSamplesAndNamedByPage) {
    UseQbxras();
    kit_device* device = Open("qbxpage;bits=8;width=2p;height=2p;dpi=72;compression=lzw;filename=page%03p.%f");
    ASSERT_NE(device, nullptr);
    // A line reaches the host as 2 pixels of 3 samples, though it takes 8 bytes in the page.
    raster.band_bytes = 6;
    const int rc = lib.kit.RunPage([](kit_page& page) {
        // Numbering the bytes shows which are dropped: bytes 3 and 7 of the first line, 11 and 15
        // of the second, the fourth of each pixel.
        for (int i = 0; i < page.stride * page.lines; ++i) page.data[i] = uint8_t(i);
    });
    EXPECT_EQ(rc, 0);
    // In the template %03p becomes the page number in three digits and %f the extension of the
    // format. At 72 dpi two pixels measure 2 / 72 = 0.028 inches.
    EXPECT_EQ(raster.calls, (std::vector<std::string>{"Open:page001.tif:1:w:0", "Geometry:2:2:0.028:0.028:8:3:101:201",
                                                      "Compression:301:75", "Line:0:0", "Line:1:0", "Close"}));
    ASSERT_EQ(raster.lines.size(), 2u);
    EXPECT_EQ(raster.lines[0], (std::vector<uint8_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(raster.lines[1], (std::vector<uint8_t>{8, 9, 10, 12, 13, 14}));
    EXPECT_EQ(lib.host.progress, (std::vector<std::string>{"RGB:1:0", "RGB:1:100"}));
    EXPECT_EQ(lib.kit.end_pages, 1);
}

TEST_F(QbxpageTest, FailedLineStopsThePageWithIoerror) {
    UseQbxras();
    ASSERT_NE(Open("qbxpage;color=GRAY;bits=8;width=4p;height=10p"), nullptr);
    raster.band_bytes = 4;
    raster.writeline_fails_at = 3;
    EXPECT_EQ(lib.kit.RunPage(nullptr), KIT_E_ioerror);
    EXPECT_EQ(raster.lines.size(), 4u);
    EXPECT_EQ(raster.calls.back(), "Close");
    EXPECT_EQ(lib.kit.end_pages, 0);
}

TEST_F(QbxpageTest, FormatNoneWritesOneBlockAndOneBitLinesAreReversed) {
    UseQbxras();
    ASSERT_NE(Open("qbxpage;color=GRAY;width=8p;height=2p;format=none;fmtoptions=multipage,"), nullptr);
    // Eight one-bit pixels fill one byte, so data[0] is the first line and data[1] the second.
    // Reversed, 0x03 becomes 0xC0 and 0x80 becomes 0x01.
    ASSERT_EQ(lib.kit.RunPage([](kit_page& page) { page.data[0] = 0x03, page.data[1] = 0x80; }), 0);
    EXPECT_EQ(raster.calls,
              (std::vector<std::string>{"Open:output.001:0:w:16384", "Geometry:8:2:0.027:0.007:1:1:100:201",
                                        "Compression:300:75", "WriteBlock:1:2", "Close"}));
    EXPECT_EQ(raster.block, (std::vector<uint8_t>{0xC0, 0x01}));
}

TEST_F(QbxpageTest, PalettedRgbWritesOnePaletteAndOneBlock) {
    UseQbxras();
    ASSERT_NE(Open("qbxpage;bits=8;width=16p;height=4p;ncolors=16;format=gif"), nullptr);
    // Sixteen reds by four greens make 64 different colours, more than the 16 allowed, so the page
    // has to be reduced and can't just be indexed.
    auto gradient = [](kit_page& page) {
        for (int y = 0; y < page.lines; ++y)
            for (int x = 0; x < page.columns; ++x) {
                uint8_t* p = page.data + y * page.stride + 4 * x;
                p[0] = uint8_t(16 * x), p[1] = uint8_t(60 * y), p[2] = 0;
            }
    };
    ASSERT_EQ(lib.kit.RunPage(gradient), 0);
    // The geometry announces one sample of 8 bits, the palette index, in place of three. The
    // palette must reach the file before the block, and no single lines are written.
    EXPECT_EQ(raster.calls, (std::vector<std::string>{"Open:output.001:14:w:0", "Geometry:16:4:0.053:0.013:8:1:102:201",
                                                      "Compression:300:75", "Palette:16", "WriteBlock:16:4", "Close"}));
    EXPECT_EQ(raster.palette_red[0], 65535);
    // One index byte a pixel: 16 × 4 = 64.
    ASSERT_EQ(raster.block.size(), 64u);
    for (uint8_t index : raster.block) EXPECT_LT(index, 16);

    // A refused palette: no block, the file is closed, the page fails.
    raster = RasterHost{};
    // A negative reply is the refusal. The second page of the same device also moves the file name
    // on to 002.
    raster.palette_reply = -1;
    EXPECT_EQ(lib.kit.RunPage(gradient), KIT_E_ioerror);
    EXPECT_EQ(raster.calls, (std::vector<std::string>{"Open:output.002:14:w:0", "Geometry:16:4:0.053:0.013:8:1:102:201",
                                                      "Compression:300:75", "Palette:16", "Close"}));
}

TEST_F(QbxpageTest, NoFileNameOrNoHandleIsIoerror) {
    UseQbxras();
    // %q can't be expanded, so the page fails before the host is asked to open a file and no
    // callback is recorded.
    ASSERT_NE(Open("qbxpage;color=GRAY;width=8p;height=2p;filename=bad%q"), nullptr);
    EXPECT_EQ(lib.kit.RunPage(nullptr), KIT_E_ioerror);
    EXPECT_TRUE(raster.calls.empty());
    // The first device is taken off the chain so that the next page runs through the new one
    // alone.
    kit_remove_all(&lib.kit.chain);
    ASSERT_NE(Open("qbxpage;color=GRAY;width=8p;height=2p"), nullptr);
    raster.open_fails = true;
    EXPECT_EQ(lib.kit.RunPage(nullptr), KIT_E_ioerror);
    // Just the open attempt is recorded: without a handle there is nothing to describe, write or
    // close.
    EXPECT_EQ(raster.calls.size(), 1u);
}

}  // namespace
