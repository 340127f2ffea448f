// The band writers on the scripted kit's band loop, through qvras and qbxras.
#include <gtest/gtest.h>

#include <numeric>

#include "riplib/api/ink_table.h"
#include "tests/riplib/devices/QbxbandFixture.h"

namespace {

using qbxband_test::BandFixture;
using RasterHost_t = tess_test::RasterCallbackHost;

// A test chooses the callbacks, opens a device, describes the page with SetPage and sends it with
// RunPage. SetPage also sizes the host's copies, so a test that needs another size sets
// host.band_bytes afterwards.
class QbxbandWritersTest : public ::testing::Test, public BandFixture {
  protected:
    // A page of `planes` planes whose every byte is the line number (plus 16 × plane).
    void SetPage(int model, std::vector<std::string> colorants, int columns, int lines, int bytes_per_line,
                 int band_lines) {
        fake_kit::BandPage& p = canvas.page;
        p.colour_model = model;
        p.colorants = std::move(colorants);
        p.columns = columns;
        p.lines = lines;
        p.bytes_per_line = bytes_per_line;
        p.band_lines = band_lines;
        // A test may call SetPage repeatedly; without this the planes of the former page would
        // stay in front of the new ones.
        p.planes.clear();
        for (size_t plane = 0; plane < p.colorants.size(); ++plane) {
            std::vector<uint8_t> data(size_t(lines) * size_t(bytes_per_line));
            for (int y = 0; y < lines; ++y)
                std::fill_n(data.begin() + long(y) * bytes_per_line, bytes_per_line, uint8_t(y + 16 * plane));
            p.planes.push_back(data);
        }
        host.band_bytes = size_t(bytes_per_line);
    }
    int RunPage() {
        // A failed setup is reported but does not stop the page; the caller gets the result of the
        // output step.
        EXPECT_EQ(canvas.SetupPage(), 0);
        return canvas.OutputPage();
    }
};

TEST_F(QbxbandWritersTest, OneBandPageThroughQvras) {
    UseQvras();
    ASSERT_NE(Open("qbxband;bits=8;color=GRAY;width=8p;height=4p"), nullptr);
    // With band_lines at 0 the whole page comes as one band, hence a strip size of 4. The strides
    // are in bits: 8 columns of 8 bits make a line stride of 64.
    SetPage(KIT_MODEL_GRAY, {"Gray"}, 8, 4, 8, 0);
    EXPECT_EQ(RunPage(), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"BeginPage", "NewStream", "WriteBand:1:0:4", "CloseStream"}));
    EXPECT_EQ(host.attributes["wpix"], "8");
    EXPECT_EQ(host.attributes["hpix"], "4");
    EXPECT_EQ(host.attributes["strip_size"], "4");
    EXPECT_EQ(host.attributes["colorspace"], "gray");
    EXPECT_EQ(host.attributes["input_line_stride"], "64");
    EXPECT_EQ(host.attributes["input_sample_stride"], "8");
    EXPECT_EQ(host.attributes["pagenumber"], "1");
    EXPECT_EQ(lib.host.progress.back(), "Gray:1:100");
    // The depth is counted in units of 1 << 23, so 8 bits give 0x4000000 + 0x1422 = 0x4001422.
    EXPECT_EQ(canvas.RasterFormatWords(), std::vector<uint32_t>{8u * (1u << 23) + 0x1422});
}

TEST_F(QbxbandWritersTest, BandsEqualExceptTheLastAndTheOverhangClipped) {
    UseQvras();
    ASSERT_NE(Open("qbxband;bits=8;color=GRAY"), nullptr);
    // Ten lines in bands of four make 4, 4 and 2. Both passes expect the same bands, so the
    // overhang must not add lines to the last one. The device stays open between them, which is
    // why the page number ends at 2.
    for (bool overhang : {false, true}) {
        SCOPED_TRACE(overhang);
        host.calls.clear();
        host.bands.clear();
        SetPage(KIT_MODEL_GRAY, {"Gray"}, 4, 10, 4, 4);
        canvas.page.overhang = overhang;
        EXPECT_EQ(RunPage(), 0);
        EXPECT_EQ(host.Calls("WriteBand"),
                  (std::vector<std::string>{"WriteBand:1:0:4", "WriteBand:1:4:4", "WriteBand:1:8:2"}));
        ASSERT_EQ(host.bands.size(), 3u);
        EXPECT_EQ(host.bands[2][0][0], 8);  // the last band starts at line 8
        EXPECT_EQ(host.attributes["strip_size"], "4");
    }
    // Progress is truncated and ends at 100 on every page.
    EXPECT_EQ(lib.host.progress.back(), "Gray:2:100");
}

TEST_F(QbxbandWritersTest, SeparatedQvrasPlatesInOrderNumberOrder) {
    UseQvras();
    // A process ink with known values must not add an entry to spot_simulations; the list below
    // has a single entry, for "Spot".
    ink_define("Cyan", 1, 0, 0, 0);
    ASSERT_NE(Open("qbxband;bits=1;separations=2"), nullptr);
    SetPage(KIT_MODEL_CMYK, {"Cyan", "Spot", "Black"}, 8, 2, 1, 0);
    // One order number per plane: plane 0 has 3, plane 1 has 1 and plane 2 has 2, so the host gets
    // planes 1, 2, 0. The color_names attribute nevertheless keeps the colorants' own sequence.
    canvas.page.orders = {3, 1, 2};  // delivered as the kit holds them
    EXPECT_EQ(RunPage(), 0);
    EXPECT_EQ(host.Calls("WriteBand"), std::vector<std::string>{"WriteBand:3:0:2"});
    ASSERT_EQ(host.bands.size(), 1u);
    // Order 1 (plane 1 "Spot"), 2 (plane 2), 3 (plane 0); 1-bit data bit-reversed.
    EXPECT_EQ(host.bands[0][0][0], 0x08);  // 16 = 0x10 reversed
    EXPECT_EQ(host.bands[0][1][0], 0x04);  // 32 = 0x20 reversed
    EXPECT_EQ(host.bands[0][2][0], 0x00);
    EXPECT_EQ(host.attributes["color_names"], "Cyan|Spot|Black");
    // One entry per spot plate, so entries stay with their plates.
    EXPECT_EQ(host.attributes["spot_simulations"], "0 0 0 0");
    EXPECT_EQ(host.attributes["units"], "inches");
    EXPECT_EQ(host.attributes["samplesperpixel"], "3");
    EXPECT_EQ(host.attributes["interleave"], "none");
    EXPECT_EQ(host.attributes["input_percent0"], "0");
    EXPECT_EQ(host.attributes["input_percent100"], "1");
    // The sum is 0x800000 + 0x78142F + 0x8000 = 0xF8942F; the colorsfill test expects the same
    // word without 0x8000.
    EXPECT_EQ(canvas.RasterFormatWords(), std::vector<uint32_t>{(1u << 23) + 0x78142F + 0x8000});
}

TEST_F(QbxbandWritersTest, SeparatedQvrasPercentagesByModel) {
    UseQvras();
    struct Case {
        const char* options;
        int model;
        const char* percent0;
        const char* percent100;
    };
    // Full ink is the highest sample for CMYK, 1 at one bit and 2^8 - 1 = 255 at eight. RGB
    // samples are light, so the two ends change places.
    const Case cases[] = {
        {"qbxband;bits=1;separations=2;color=RGB", KIT_MODEL_RGB, "1", "0"},
        {"qbxband;bits=1;separations=2", KIT_MODEL_CMYK, "0", "1"},
        {"qbxband;bits=8;separations=2", KIT_MODEL_CMYK, "0", "255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_NE(Open(c.options), nullptr);
        SetPage(c.model, {"Red", "Green", "Blue"}, 8, 2, 8, 0);
        EXPECT_EQ(RunPage(), 0);
        EXPECT_EQ(host.attributes["input_percent0"], c.percent0);
        EXPECT_EQ(host.attributes["input_percent100"], c.percent100);
        canvas.End();
    }
}

TEST_F(QbxbandWritersTest, SeparatedQbxrasFileLayoutsTable) {
    UseQbxras();
    struct Case {
        const char* options;
        std::vector<std::string> calls;  // without the Line calls
    };
    // The three layouts are one file holding both plates as two samples, one file with an EndPlate
    // after each plate, and one file per plate. A shared file takes its %c from the first plate.
    // The sizes follow from 200 dpi: 8 / 200 = 0.040 and 2 / 200 = 0.010. The slash of "A/B"
    // becomes an underscore in file names.
    const Case cases[] = {
        {"qbxband;separations=2;filename=out_%c.tif",
         {"Open:out_Cyan.tif:1:w:0", "Geometry:8:2:0.040:0.010:1:2:103:200", "Compression:300:75", "Close"}},
        {"qbxband;subimages;filename=out_%c.tif",
         {"Open:out_Cyan.tif:1:w:8", "Geometry:8:2:0.040:0.010:1:1:100:201", "Compression:300:75", "EndPlate",
          "EndPlate", "Close"}},
        {"qbxband;separations=1;filename=out_%c.tif",
         {"Open:out_Cyan.tif:1:w:16", "Geometry:8:2:0.040:0.010:1:1:100:201", "Compression:300:75", "Close",
          "Open:out_A_B.tif:1:w:16", "Geometry:8:2:0.040:0.010:1:1:100:201", "Compression:300:75", "Close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        host.calls.clear();
        host.names.clear();
        ASSERT_NE(Open(c.options), nullptr);
        SetPage(KIT_MODEL_CMYK, {"Cyan", "A/B"}, 8, 2, 1, 0);
        canvas.page.one_separation_at_a_time = true;
        EXPECT_EQ(RunPage(), 0);
        std::vector<std::string> calls;
        // Line calls are left out of the sequence and counted instead: two plates of two lines
        // make four in every layout.
        for (const std::string& call : host.calls)
            if (call.rfind("Line", 0) != 0) calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(host.Calls("Line").size(), 4u);
        canvas.End();
    }
    // One file for all plates: the plate index goes with each line.
    EXPECT_EQ(host.names.back(), "A_B|");
    // Progress carries the colorant's name as the page has it, with its slash, unlike the file
    // name and the names callback.
    EXPECT_EQ(lib.host.progress.back(), "A/B:1:100");
}

TEST_F(QbxbandWritersTest, SeparatedQbxrasOneFileCarriesPlateIndexAndNames) {
    UseQbxras();
    ASSERT_NE(Open("qbxband;separations=2"), nullptr);
    SetPage(KIT_MODEL_CMYK, {"Cyan", "Magenta", "Spot"}, 8, 2, 1, 0);
    canvas.page.one_separation_at_a_time = true;
    EXPECT_EQ(RunPage(), 0);
    // The line index starts again at 0 for each plate, and the second number tells the plates
    // apart.
    EXPECT_EQ(host.Calls("Line"),
              (std::vector<std::string>{"Line:0:0", "Line:1:0", "Line:0:1", "Line:1:1", "Line:0:2", "Line:1:2"}));
    // 1-bit lines go out bit-reversed (16 × plane + line) and only once,
    // though the first band was rendered again once the file was open.
    EXPECT_EQ(host.lines, (std::vector<std::vector<uint8_t>>{{0x00}, {0x80}, {0x08}, {0x88}, {0x04}, {0x84}}));
    EXPECT_EQ(host.names, std::vector<std::string>{"Cyan|Magenta|Spot|"});
    // No ink values for "Spot" (nor the process inks here): the message for each.
    EXPECT_NE(lib.host.out.find("ERROR: Can't lookup simulation value for Spot\n"), std::string::npos);
}

TEST_F(QbxbandWritersTest, CompositeQbxrasPacksRgbAndHalvesSupersampledPages) {
    UseQbxras();
    ASSERT_NE(Open("qbxband;bits=8;color=RGB;width=4p;height=4p;supersample=2"), nullptr);
    SetPage(KIT_MODEL_RGB, {"Red", "Green", "Blue"}, 4, 4, 16, 2);
    // SetPage made one plane per colorant; a composite page has its samples side by side, so the
    // first plane alone is kept. Its 16 bytes a line are 4 pixels of 4 bytes.
    canvas.page.planes.resize(1);  // one chunky plane, four bytes per pixel
    canvas.page.xres = canvas.page.yres = 400;
    // Steps of 10 replace SetPage's line numbers so that the average of two neighbouring lines is
    // a whole number: (0 + 10) / 2 = 5 and (20 + 30) / 2 = 25.
    for (int y = 0; y < 4; ++y) std::fill_n(canvas.page.planes[0].begin() + 16 * y, 16, uint8_t(10 * y));
    // The host's line is 2 pixels of 3 samples after halving and packing. This has to follow
    // SetPage, which set 16.
    host.band_bytes = 2 * 3;
    EXPECT_EQ(RunPage(), 0);
    EXPECT_EQ(host.Calls("Geometry"), std::vector<std::string>{"Geometry:2:2:0.010:0.010:8:3:101:201"});
    ASSERT_EQ(host.Calls("Line"), (std::vector<std::string>{"Line:0:0", "Line:1:0"}));
    // Box filter of lines 0 and 1 (values 0 and 1) and of lines 2 and 3.
    EXPECT_EQ(host.lines[0][0], 5);   // lines of 0 and 10
    EXPECT_EQ(host.lines[1][0], 25);  // lines of 20 and 30
    EXPECT_EQ(host.files.back().handle[19], 255);
    EXPECT_EQ(lib.host.progress.back(), "RGB:1:100");
    EXPECT_EQ(host.calls.back(), "Close");
}

TEST_F(QbxbandWritersTest, CompositeQbxrasGrayPageTakesThePlateColour) {
    UseQbxras();
    ASSERT_NE(Open("qbxband;bits=8;color=GRAY;width=3p;height=3p;filename=p_%c"), nullptr);
    std::string comment = "PlateColor: Orange";
    // The message comes after the open and before the page, and its colour then replaces "Gray"
    // where the file name has %c.
    lib.kit.Message(KIT_MSG_COMMENT, comment.data(), int(comment.size()));
    SetPage(KIT_MODEL_GRAY, {"Gray"}, 3, 3, 3, 2);
    EXPECT_EQ(RunPage(), 0);
    EXPECT_EQ(host.Calls("Open"), std::vector<std::string>{"Open:p_Orange:1:w:0"});
    // Three lines in bands of two: the short second band must still deliver its one line.
    EXPECT_EQ(host.Calls("Line").size(), 3u);
}

TEST_F(QbxbandWritersTest, HostRefusalsEndThePageWithIoerror) {
    UseQvras();
    struct Case {
        const char* name;
        int RasterHost_t::*reply;
        int progress_reply;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"BeginPage", &RasterHost_t::beginpage_reply, 0, {"BeginPage"}},
        {"NewStream", &RasterHost_t::newstream_reply, 0, {"BeginPage", "NewStream"}},
        {"WriteBand", &RasterHost_t::writeband_reply, 0, {"BeginPage", "NewStream", "WriteBand:1:0:2", "CloseStream"}},
        {"progress", nullptr, 1, {"BeginPage", "NewStream", "CloseStream"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        host.beginpage_reply = host.newstream_reply = host.writeband_reply = 0;
        // The progress case has no reply member, because its refusal comes from the progress
        // callback instead.
        if (c.reply != nullptr) host.*c.reply = 1;
        progress_reply() = c.progress_reply;
        qbxband_record* r = Open("qbxband;bits=8;color=GRAY");
        ASSERT_NE(r, nullptr);
        SetPage(KIT_MODEL_GRAY, {"Gray"}, 4, 4, 4, 2);
        EXPECT_EQ(RunPage(), KIT_E_ioerror);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(r->attributes, nullptr);  // freed on every path
        canvas.End();
    }
}

TEST_F(QbxbandWritersTest, ColorsFillNeedsTwoPlanes) {
    UseQvras();
    ASSERT_NE(Open("qbxband;colorsfill;separations=2"), nullptr);
    // A single colorant makes a single plane, one short of what colorsfill needs, so the page ends
    // with a limitcheck error.
    SetPage(KIT_MODEL_CMYK, {"Cyan"}, 8, 2, 1, 0);
    EXPECT_EQ(RunPage(), KIT_E_limitcheck);
    const std::vector<uint32_t> words = canvas.RasterFormatWords();
    ASSERT_EQ(words.size(), 1u);
    // This equals 0x800000 + 0x78142F. The raster request is made although the page then fails.
    EXPECT_EQ(words[0], 0x00F8142Fu);
}

}  // namespace
