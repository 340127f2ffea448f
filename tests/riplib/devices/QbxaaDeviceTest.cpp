// The anti-aliasing band device on the scripted kit's band loop: its defaults,
// the page filtered down band by band, and what reaches qbxras and qvras.
#include <gtest/gtest.h>

#include <cstdlib>

#include "riplib/devices/qbxaa.h"
#include "riplib/devices/qbxaa_page_raster.h"
#include "tests/riplib/devices/QbxbandFixture.h"

namespace {

using qbxband_test::BandFixture;

class QbxaaDeviceTest : public ::testing::Test, public BandFixture {
  protected:
    // The device ends as the kit ends it, with its weight tables.
    void TearDown() override { canvas.End(); }
    qbxaa_record* OpenAa(const std::string& options) {
        int error = 0;
        kit_device* device = qbxaa_open(options.c_str(), &error);
        return device != nullptr ? static_cast<qbxaa_record*>(device->priv) : nullptr;
    }
    // A page of one plane, `bytes` bytes per pixel, from value(x, y, byte).
    template <typename Value>
    void SetPage(int model, int columns, int lines, int bytes, int band_lines, Value value) {
        fake_kit::BandPage& p = canvas.page;
        p.colour_model = model;
        p.colorants = {model == KIT_MODEL_RGB ? "RGB" : model == KIT_MODEL_CMYK ? "CMYK" : "Gray"};
        p.columns = columns;
        p.lines = lines;
        p.bytes_per_line = columns * bytes;
        p.band_lines = band_lines;
        p.xres = p.yres = 144;
        std::vector<uint8_t> data(size_t(lines) * size_t(p.bytes_per_line));
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < columns; ++x)
                for (int c = 0; c < bytes; ++c) data[size_t((y * columns + x) * bytes + c)] = uint8_t(value(x, y, c));
        p.planes = {data};
    }
    int RunPage() {
        EXPECT_EQ(canvas.SetupPage(), 0);
        return canvas.OutputPage();
    }
};

TEST_F(QbxaaDeviceTest, DefaultsAre18By99InchesAt72DpiRenderedAt144WithTheTriangle) {
    qbxaa_record* record = OpenAa("qbxaa");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width_px, 18 * 72);
    EXPECT_EQ(record->height_px, 99 * 72);
    EXPECT_EQ(record->filter->kind, AA_FILTER_TRIANGLE);
    EXPECT_EQ(record->filter->window, 4);
    EXPECT_EQ(record->filter->offset, 1);
    EXPECT_TRUE(canvas.filters.empty());
    ASSERT_EQ(canvas.SetupPage(), 0);
    EXPECT_EQ(canvas.page_params.xres, 144);
    EXPECT_EQ(canvas.page_params.yres, 144);
    EXPECT_DOUBLE_EQ(canvas.page_params.media.width_pt, 18 * 72);
    EXPECT_DOUBLE_EQ(canvas.page_params.media.height_pt, 99 * 72);
    EXPECT_NE(canvas.page_params.flags & KIT_PD_ROLL, 0u);
    EXPECT_EQ(canvas.page_params.colour_model[0], KIT_MODEL_RGB);
    EXPECT_EQ(canvas.RasterFormatWords(), std::vector<uint32_t>{0x0C001041});
}

TEST_F(QbxaaDeviceTest, RasterLayoutFollowsTheBits) {
    const struct {
        const char* options;
        uint32_t word;
        int model;
    } kCases[] = {
        {"qbxaa;bits=8", 0x0478102F, KIT_MODEL_GRAY},
        {"qbxaa;bits=24;color=CMYK", 0x0C001041, KIT_MODEL_RGB},
        {"qbxaa;bits=32", 0x10001484, KIT_MODEL_CMYK},
        {"qbxaa;bits=7", 0x10001484, KIT_MODEL_CMYK},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.options);
        canvas.messages.clear();
        ASSERT_NE(OpenAa(c.options), nullptr);
        EXPECT_EQ(canvas.RasterFormatWords(), std::vector<uint32_t>{c.word});
        ASSERT_EQ(canvas.SetupPage(), 0);
        EXPECT_EQ(canvas.page_params.colour_model[0], c.model);
        canvas.End();
    }
}

TEST_F(QbxaaDeviceTest, RefusalsOpenNoDevice) {
    EXPECT_EQ(OpenAa("qbxaa;preview"), nullptr);
    EXPECT_EQ(lib.host.TakeOut(), "");
    // A factor of 0 or less would divide the page by nothing: refused with a message.
    for (const char* options : {"qbxaa;supersample=0", "qbxaa;supersample=-2"}) {
        EXPECT_EQ(OpenAa(options), nullptr) << options;
        EXPECT_NE(lib.host.TakeOut().find("supersample"), std::string::npos) << options;
    }
    EXPECT_EQ(canvas.creates, 0);
    // A refused raster layout is the open's error.
    canvas.raster_reply = KIT_E_rangecheck;
    int error = 0;
    EXPECT_EQ(qbxaa_open("qbxaa", &error), nullptr);
    EXPECT_EQ(error, KIT_E_rangecheck);
}

TEST_F(QbxaaDeviceTest, ResolutionOfTheOutputIsTheDevicesOwn) {
    ASSERT_NE(OpenAa("qbxaa;dpi=100"), nullptr);
    kit_pagedevice_request own{1, {100, 100}};
    EXPECT_EQ(canvas.Resolution(&own), 0);
    EXPECT_EQ(own.has_hwresolution, 0);
    kit_pagedevice_request other{1, {300, 300}};
    EXPECT_EQ(canvas.Resolution(&other), 0);
    EXPECT_EQ(other.has_hwresolution, 1);
}

// The box filter of factor 2 on a gray page: each output pixel is the mean of its
// 2 x 2 block, rows going out top first across the bands.
TEST_F(QbxaaDeviceTest, BoxOfTwoGivesTheMeanOfFourThroughQbxras) {
    UseQbxras();
    ASSERT_NE(OpenAa("qbxaa;bits=8;filter=box;supersample=2"), nullptr);
    SetPage(KIT_MODEL_GRAY, 8, 8, 1, 3, [](int x, int y, int) { return 10 * x + 3 * y; });
    host.band_bytes = 4;
    EXPECT_EQ(RunPage(), 0);
    EXPECT_EQ(host.Calls("Geometry"), std::vector<std::string>{"Geometry:4:4:0.056:0.056:8:1:100:201"});
    ASSERT_EQ(host.lines.size(), 4u);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int sum = (10 * 2 * x + 3 * 2 * y) * 4 + 10 * 2 + 3 * 2;
            EXPECT_EQ(host.lines[size_t(y)][size_t(x)], sum >> 2) << x << "," << y;
        }
    }
    EXPECT_EQ(host.Calls("Close").size(), 1u);
    EXPECT_EQ(lib.host.progress.back(), "Gray:1:100");
}

// Blocks of alpha 0 give colour 0; opaque ones keep their colour, three samples a pixel.
TEST_F(QbxaaDeviceTest, AlphaZeroGivesColourZero) {
    UseQbxras();
    ASSERT_NE(OpenAa("qbxaa;bits=32;format=png;filter=box;supersample=2"), nullptr);
    SetPage(KIT_MODEL_RGB, 4, 2, 4, 0, [](int x, int, int c) { return c == 3 ? (x < 2 ? 0 : 255) : 200; });
    host.band_bytes = 6;
    EXPECT_EQ(RunPage(), 0);
    // The job's RGB page asks for pixels of four bytes.
    EXPECT_EQ(canvas.RasterFormatWords(), (std::vector<uint32_t>{0x10001484, 0x10001444}));
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0], (std::vector<uint8_t>{0, 0, 0, 200, 200, 200}));
    EXPECT_EQ(host.Calls("Geometry"), std::vector<std::string>{"Geometry:2:1:0.028:0.014:8:3:101:201"});
}

// A flat page filtered by the triangle across bands of any height stays flat
// (within 1) wherever the window lies inside the page; the output is the page over f.
TEST_F(QbxaaDeviceTest, FlatPageStaysFlatUnderTheTriangleAcrossBands) {
    UseQbxras();
    for (int f : {2, 3, 4}) {
        for (int band : {1, 5, 7, 0}) {
            SCOPED_TRACE(std::to_string(f) + " " + std::to_string(band));
            host.lines.clear();
            ASSERT_NE(OpenAa("qbxaa;bits=8;supersample=" + std::to_string(f)), nullptr);
            SetPage(KIT_MODEL_GRAY, 36, 36, 1, band, [](int, int, int) { return 100; });
            const int n = 36 / f, off = (f + 1) / 2;
            host.band_bytes = size_t(n);
            EXPECT_EQ(RunPage(), 0);
            ASSERT_EQ(host.lines.size(), size_t(n));
            // Output pixel i filters page pixels i * f - off to i * f - off + 2f - 1.
            auto inside = [&](int i) { return i * f - off >= 0 && i * f - off + 2 * f <= 36; };
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const int v = host.lines[size_t(y)][size_t(x)];
                    if (inside(x) && inside(y)) EXPECT_LE(std::abs(v - 100), 1) << x << "," << y;
                    // The widening around the page is paper: the edges are lighter.
                    else EXPECT_LT(v, 100) << x << "," << y;
                }
            }
            canvas.End();
        }
    }
}

// qvras: one stream per page at the output size, its rows in order across the
// bands; "format_params" only when the host's store has it.
TEST_F(QbxaaDeviceTest, QvrasStreamOfTheFilteredPage) {
    static const QBXopt_entry kWithParams[] = {
        {"format_params", "quality=9", nullptr, 0, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr}, {}};
    static const QBXopt_entry kWithout[] = {
        {"strip_size", "0", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr}, {}};
    for (const QBXopt_entry* table : {kWithParams, kWithout}) {
        QBXopt_db* store = qbxopt_initialize(table, 0);
        ASSERT_NE(store, nullptr);
        kelv_set_qvras_callbacks(tess_test::RasterCallbackHost::BeginPage, tess_test::RasterCallbackHost::NewStream,
                                 tess_test::RasterCallbackHost::WriteBand, tess_test::RasterCallbackHost::CloseStream,
                                 tess_test::RasterCallbackHost::WritePage, nullptr, store);
        host.calls.clear();
        ASSERT_NE(OpenAa("qbxaa;bits=24;format=png;dpi=72"), nullptr);
        SetPage(KIT_MODEL_RGB, 20, 30, 3, 4, [](int x, int y, int c) { return x + y + c; });
        EXPECT_EQ(RunPage(), 0);
        EXPECT_EQ(host.attributes["wpix"], "10");
        EXPECT_EQ(host.attributes["hpix"], "15");
        EXPECT_EQ(host.attributes["wres"], "72.000000");
        EXPECT_EQ(host.attributes["samplesperpixel"], "3");
        EXPECT_EQ(host.attributes["input_sample_stride"], "24");
        EXPECT_EQ(host.attributes["input_line_stride"], std::to_string(10 * 3 * 8));
        EXPECT_EQ(host.attributes["format"], "png");
        EXPECT_EQ(host.attributes["colorspace"], "rgb");
        EXPECT_EQ(host.attributes["format_params"], table == kWithParams ? "quality=9" : "");
        // Rows follow each other from 0 to the last, each band's as it completes.
        int next = 0;
        for (const std::string& c : host.Calls("WriteBand:")) {
            int planes = 0, first = 0, lines = 0;
            ASSERT_EQ(std::sscanf(c.c_str(), "WriteBand:%d:%d:%d", &planes, &first, &lines), 3);
            EXPECT_EQ(first, next);
            next += lines;
        }
        EXPECT_EQ(next, 15);
        EXPECT_EQ(host.Calls("CloseStream").size(), 1u);
        canvas.End();
        kelv_set_qvras_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        qbxopt_free(store);
    }
}

// The default name template numbers the pages: two pages, two files.
TEST_F(QbxaaDeviceTest, TwoPagesGetTwoFileNames) {
    UseQbxras();
    ASSERT_NE(OpenAa("qbxaa"), nullptr);
    SetPage(KIT_MODEL_RGB, 8, 8, 3, 0, [](int, int, int) { return 255; });
    EXPECT_EQ(RunPage(), 0);
    EXPECT_EQ(RunPage(), 0);
    const std::vector<std::string> opens = host.Calls("Open:");
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_NE(opens[0], opens[1]);
    EXPECT_NE(opens[0].find("jaws001.out"), std::string::npos) << opens[0];
    EXPECT_NE(opens[1].find("jaws002.out"), std::string::npos) << opens[1];
}

// The input box: widened by the offset, then aligned to the grid with autobbox.
TEST(QbxaaInputBox, WidenedAndAligned) {
    aa_filter triangle3;
    ASSERT_EQ(aa_filter_init(&triangle3, AA_FILTER_TRIANGLE, 3), 0);
    int box[4];
    qbxaa_input_box(triangle3, 10, 20, false, false, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{0, 10, 0, 20}));
    qbxaa_input_box(triangle3, 10, 20, true, false, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{-2, 12, -2, 22}));
    // x: 3 * ((2 + v) / 3) - 2; y: 2 + 3 * ((v - 2) / 3).
    qbxaa_input_box(triangle3, 10, 20, true, true, box);
    EXPECT_EQ(std::vector<int>(box, box + 4), (std::vector<int>{-2, 10, -1, 20}));
}

}  // namespace
