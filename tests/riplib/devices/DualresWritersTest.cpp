// The dual-resolution writers on the kit's band device: the linework and the
// contone pass of one recorded page, their rasters, palettes and page records.
#include <filesystem>

#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_queries.h"
#include "tests/riplib/devices/DualresFixture.h"
#include "tests/support/TempDir.h"

namespace {

using dualres_test::DualresFixture;

constexpr uint8_t kCyan[4] = {255, 0, 0, 0};
constexpr uint8_t kMagenta[4] = {0, 255, 0, 0};

// A playback filter in markdv's place for the contone pass: paths scaled by the
// contone scale, so a fill recorded in linework pixels lands on the contone raster.
kit_path* g_scaled = nullptr;
kit_path* g_recorded = nullptr;  // as it was played back
int scale_path(kit_device* d, kit_path* path, int argument) {
    g_recorded = path;
    kit_page_device_reply reply{};
    if (kit_forward_message(KIT_MSG_PAGE_DEVICE, &reply, int(sizeof reply), d) != 0) return KIT_E_undefined;
    const auto* s = static_cast<const dualres_state*>(reply.priv);
    if (s->pass != DUALRES_PASS_CT || path == nullptr) return kit_forward(&device_procs::path, d, path, argument);
    const double k = s->ct_scale;
    kit_path* copy = kit_path_new(path->nsegments);
    for (int i = 0; i < path->nsegments; ++i) {
        copy->segments[i] = path->segments[i];
        for (kit_point& p : copy->segments[i].p) p = {p.x * k, p.y * k};
    }
    copy->bbox = {path->bbox.x0 * k, path->bbox.y0 * k, path->bbox.x1 * k, path->bbox.y1 * k};
    if (g_scaled != nullptr) kit_destroy(&g_scaled->header);
    g_scaled = copy;
    return kit_forward(&device_procs::path, d, copy, argument);
}
device_procs make_scaler() {
    device_procs p{};
    p.path = scale_path;
    // A filter that takes fills gets them whatever their recorded box.
    p.fill = [](kit_device* d, int rule) { return kit_forward(&device_procs::fill, d, rule); };
    // The band's box is in the pass's pixels already.
    p.clip = [](kit_device* d, int kind) {
        if (kind == KIT_CLIP_BAND) kit_forward(&device_procs::path, d, g_recorded, 0);
        return kit_forward(&device_procs::clip, d, kind);
    };
    return p;
}
const device_procs kScaler = make_scaler();

class DualresWriters : public DualresFixture {
  protected:
    void SetUp() override {
        DualresFixture::SetUp();
        dualres_hooks.markdv = &kScaler;
    }
    void TearDown() override {
        DualresFixture::TearDown();
        if (g_scaled != nullptr) kit_destroy(&g_scaled->header);
        g_scaled = nullptr;
    }
    // One page of 72 x 72 points: a cyan square in the middle of the page, as
    // the plate filter would see it (contone when `contone`).
    int CyanSquarePage(dualres_state* s, bool contone) {
        BeginPage(72, 72);
        const double third = s->lwdpi / 3;
        Fill({third, third, 2 * third, 2 * third}, kCyan);
        if (contone) {
            s->page_contone = 1;
            s->ct_box = {int(third), int(2 * third), int(third), int(2 * third)};
        }
        return EndPage();
    }
};

TEST_F(DualresWriters, LineworkAloneWhenThePageHasNoContone) {
    UseQbxras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;format=hs;fmtoptions=page;filename=out%p%n;verbose");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CyanSquarePage(s, false), 0) << lib.host.out;
    ASSERT_EQ(host.files.size(), 1u);
    const tess_test::RasterFile& lw = host.files[0];
    EXPECT_EQ(lw.name, "out1.LW");
    EXPECT_EQ(lw.kind, 104);
    EXPECT_EQ(lw.width, 96);
    EXPECT_EQ(lw.height, 96);
    EXPECT_EQ(lw.samples, 1);  // one palette index a pixel
    EXPECT_DOUBLE_EQ(lw.width_in, 1.0);
    EXPECT_TRUE(lw.closed);
    ASSERT_EQ(lw.lines.size(), 96u);
    EXPECT_EQ(lw.lines[0][0], 1);    // white
    EXPECT_EQ(lw.lines[48][48], 5);  // the first colour found
    EXPECT_EQ(lw.lines[48][10], 1);
    // Announced as 2 * 5 - 3 entries for the handshake format, then the count after the new colour.
    EXPECT_EQ(lw.palette_sizes, (std::vector<int>{7, 6}));
    EXPECT_EQ(lw.palette[5].key, 0x00ffffffu);
    EXPECT_EQ(lib.host.out, "LW [   96,   96] pixels [1.00,1.00] inches [96.00,96.00] dpi\n");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].has_ct, 0);
    EXPECT_STREQ(records[0].lw_name, "out1.LW");
    EXPECT_STREQ(records[0].page_name, "out1.PG");
    EXPECT_EQ(lib.host.progress.back(), "LW:1:100");
    // The record is ready for the next page.
    EXPECT_EQ(s->pass, DUALRES_PASS_LW);
    EXPECT_EQ(s->page.lw_name[0], '\0');
    EXPECT_EQ(s->palette_count, 0);
}

TEST_F(DualresWriters, AContonePassAtTheContoneResolution) {
    UseQbxras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;format=brisque;fmtoptions=page;filename=out%p%n;verbose");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CyanSquarePage(s, true), 0) << lib.host.out;
    ASSERT_EQ(host.files.size(), 2u);
    EXPECT_NE(lib.host.out.find("CT [   24,   24] pixels [1.00,1.00] inches [24.00,24.00] dpi\n"), std::string::npos)
        << lib.host.out;
    const tess_test::RasterFile& ct = host.files[1];
    EXPECT_EQ(ct.kind, 103);
    EXPECT_EQ(ct.samples, 4);
    EXPECT_EQ(ct.width, 24);
    EXPECT_EQ(ct.height, 24);
    EXPECT_EQ(ct.compression, 300);
    ASSERT_EQ(ct.lines.size(), 24u);
    // C, M, Y, K with 255 for no ink: the square scaled to a quarter.
    EXPECT_EQ(ct.lines[12][4 * 12], 0);
    EXPECT_EQ(ct.lines[12][4 * 12 + 1], 255);
    EXPECT_EQ(ct.lines[2][4 * 2], 255);
    ASSERT_EQ(records.size(), 1u);
    const dualres_page_record& r = records[0];
    EXPECT_EQ(r.has_ct, 1);
    EXPECT_STREQ(r.ct_name, ct.name.c_str());
    EXPECT_EQ(r.ct_width, 24);
    EXPECT_EQ(r.ct_xoffset, 0);
    EXPECT_EQ(r.ct_xres, 24.0f);
    EXPECT_EQ(r.lw_width, 96);
    EXPECT_EQ(lib.host.progress.back(), "CT:1:100");
}

TEST_F(DualresWriters, MonochromeContoneIsOneGraySample) {
    UseQbxras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;mct=1;filename=out%p%n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CyanSquarePage(s, true), 0) << lib.host.out;
    ASSERT_EQ(host.files.size(), 2u);
    EXPECT_EQ(host.files[0].samples, 1);  // the linework raster too
    const tess_test::RasterFile& ct = host.files[1];
    EXPECT_EQ(ct.kind, 100);
    EXPECT_EQ(ct.samples, 1);
    ASSERT_EQ(ct.lines.size(), 24u);
    EXPECT_LT(ct.lines[12][12], 255);  // cyan in gray
    EXPECT_EQ(ct.lines[2][2], 255);
    EXPECT_TRUE(records.empty()) << "no page record without \"page\"";
}

// With minct the contone raster covers the contone objects' box and its offsets
// place it from the page's top-left corner.
TEST_F(DualresWriters, MinctCropsTheContoneRasterToTheContoneBox) {
    UseQbxras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;fmtoptions=page,minct;filename=out%p%n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CyanSquarePage(s, true), 0) << lib.host.out;
    ASSERT_EQ(host.files.size(), 2u);
    const tess_test::RasterFile& ct = host.files[1];
    EXPECT_EQ(ct.width, 8);
    EXPECT_EQ(ct.height, 8);
    ASSERT_EQ(records.size(), 1u);
    const dualres_page_record& r = records[0];
    EXPECT_EQ(r.ct_width, 8);
    EXPECT_EQ(r.ct_height, 8);
    EXPECT_EQ(r.ct_xoffset, 8);
    EXPECT_EQ(r.ct_yoffset, 8);
    // The cropped raster is all square.
    for (const auto& line : ct.lines) EXPECT_EQ(line[0], 0);
}

TEST_F(DualresWriters, FormatSixteenAnnouncesTwiceTheEntriesLessThree) {
    UseQbxras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;format=brisque;filename=out%p%n");
    ASSERT_NE(s, nullptr);
    BeginPage(72, 72);
    // Ten entries known before the page is written, as the plate filter collects them.
    dualres_palette_reset(s);
    for (uint32_t k = 1; k <= 5; ++k) dualres_lw_index(s, 0x10101000u + k);
    Fill({10, 10, 20, 20}, kMagenta);
    ASSERT_EQ(EndPage(), 0) << lib.host.out;
    ASSERT_EQ(host.files.size(), 1u);
    EXPECT_EQ(host.files[0].palette_sizes, (std::vector<int>{17, 11}));
    EXPECT_EQ(host.files[0].lines[15][15], 10);
}

TEST_F(DualresWriters, HcModeWritesConvertedPixels) {
    UseQbxras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;format=tif;fmtoptions=hc;filename=out%p%n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CyanSquarePage(s, false), 0) << lib.host.out;
    ASSERT_EQ(host.files.size(), 1u);
    const tess_test::RasterFile& hc = host.files[0];
    EXPECT_EQ(hc.kind, 105);
    EXPECT_EQ(hc.samples, 4);  // four inks a pixel
    EXPECT_TRUE(hc.palette_sizes.empty());
    ASSERT_EQ(hc.lines.size(), 96u);
    EXPECT_EQ(std::vector<uint8_t>(hc.lines[48].begin() + 4 * 48, hc.lines[48].begin() + 4 * 49),
              (std::vector<uint8_t>{255, 1, 1, 1}));
    EXPECT_EQ(hc.lines[0][0], 1);
}

// A colour past the palette's room stops the page: the message, the partial file
// deleted, ioerror.
TEST_F(DualresWriters, APaletteOverflowFailsThePageAndDeletesTheFile) {
    UseQbxras();
    tess_test::TempDir dir;
    host.create_files = true;
    dualres_state* s = Open("dualres;lwdpi=256;ctdpi=64;filename=" + dir.file("out%p%n"));
    ASSERT_NE(s, nullptr);
    BeginPage(72, 18);  // 256 x 64 pixels: a column per colour
    for (int i = 0; i < 251; ++i) {
        const uint8_t ink[4] = {uint8_t(i), 10, 20, 30};
        Fill({double(i), 0, double(i + 1), 64}, ink);
    }
    EXPECT_EQ(EndPage(), KIT_E_ioerror);
    EXPECT_NE(lib.host.out.find("ERROR: Color palette overflowed\n"), std::string::npos) << lib.host.out;
    ASSERT_EQ(host.files.size(), 1u);
    EXPECT_TRUE(host.files[0].closed);
    EXPECT_FALSE(std::filesystem::exists(host.files[0].name));
    EXPECT_TRUE(host.files[0].lines.empty());
    // The next page starts afresh.
    EXPECT_EQ(s->palette_count, 0);
    EXPECT_EQ(s->qbxras, nullptr);
}

TEST_F(DualresWriters, AutolwWritesAnOverflowingPageInHc) {
    UseQbxras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;fmtoptions=autolw;filename=out%p%n");
    ASSERT_NE(s, nullptr);
    BeginPage(72, 72);
    s->palette_overflow = 1;
    Fill({10, 10, 20, 20}, kMagenta);
    ASSERT_EQ(EndPage(), 0) << lib.host.out;
    ASSERT_EQ(host.files.size(), 1u);
    EXPECT_EQ(host.files[0].kind, 105);
    EXPECT_EQ(s->hc, 0) << "for this page only";
}

// The recording filters hear the low-resolution threshold (the contone scale)
// and that pre-scaling is off when the device opens and after every page.
std::vector<std::string> g_heard;
int hear(kit_device* d, uint32_t number, void* data, int length) {
    if (number == KIT_MSG_LOWRES_THRESHOLD)
        g_heard.push_back("threshold " + std::to_string(*static_cast<float*>(data)));
    if (number == KIT_MSG_PRESCALE_OFF) g_heard.push_back("prescale off");
    return kit_forward(&device_procs::user, d, number, data, length);
}
device_procs make_listener() {
    device_procs p{};
    p.user = hear;
    return p;
}
const device_procs kListener = make_listener();

TEST_F(DualresWriters, TheRecordingFiltersHearTheThresholdAtOpenAndAfterEachPage) {
    UseQbxras();
    g_heard.clear();
    dualres_hooks.install_platedv = [](kit_chain* chain) { return kit_install(chain, &kListener, nullptr, nullptr); };
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;filename=out%p%n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"threshold 0.250000", "prescale off"}));
    ASSERT_EQ(CyanSquarePage(s, false), 0);
    EXPECT_EQ(g_heard.size(), 4u);
}

// ---- qvras -------------------------------------------------------------------------------
TEST_F(DualresWriters, QvrasStreamsAndThePageRecord) {
    UseQvras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;mct=1;fmtoptions=page;filename=job");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CyanSquarePage(s, true), 0) << lib.host.out;
    ASSERT_EQ(host.streams.size(), 3u);
    const tess_test::RasterStream& lw = host.streams[0];
    EXPECT_TRUE(lw.closed);
    EXPECT_EQ(lw.attributes.at("format_type"), "lw");
    EXPECT_EQ(lw.attributes.at("format"), "handshake");
    EXPECT_EQ(lw.attributes.at("colorspace"), "cmyk");
    EXPECT_EQ(lw.attributes.at("samplesperpixel"), "4");
    EXPECT_EQ(lw.attributes.at("color_names"), "Cyan|Magenta|Yellow|Black");
    EXPECT_EQ(lw.attributes.at("wpix"), "96");
    EXPECT_EQ(lw.attributes.at("input_percent0"), "255");
    EXPECT_EQ(lw.attributes.at("input_interleave"), "none");
    EXPECT_EQ(lw.lines, 96);
    // The kit's linework values as they are: cyan's plane inked, 255 for none.
    ASSERT_FALSE(lw.bands.empty());
    EXPECT_EQ(lw.bands[0][0][0], 255);
    const tess_test::RasterStream& ct = host.streams[1];
    EXPECT_EQ(ct.attributes.at("format_type"), "ct");
    EXPECT_EQ(ct.attributes.at("colorspace"), "gray");
    EXPECT_EQ(ct.attributes.at("samplesperpixel"), "1");
    EXPECT_EQ(ct.attributes.at("wpix"), "24");
    EXPECT_EQ(ct.lines, 24);
    const tess_test::RasterStream& page = host.streams[2];
    EXPECT_EQ(page.attributes.at("format_type"), "fp");
    EXPECT_EQ(page.attributes.at("lw_name"), "job");
    EXPECT_EQ(page.attributes.at("ct_name"), "job");
    EXPECT_EQ(page.attributes.at("ct_offset"), "0,0");
    EXPECT_EQ(page.attributes.at("lw_window"), "2");
    EXPECT_TRUE(page.closed);
}

TEST_F(DualresWriters, QvrasWithoutPageSendsNoPageRecordStream) {
    UseQvras();
    dualres_state* s = Open("dualres;lwdpi=96;ctdpi=24;filename=job");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CyanSquarePage(s, true), 0) << lib.host.out;
    ASSERT_EQ(host.streams.size(), 2u);
    EXPECT_EQ(host.streams[0].attributes.at("format_type"), "lw");
    EXPECT_EQ(host.streams[1].attributes.at("format_type"), "ct");
    EXPECT_EQ(host.streams[1].attributes.at("colorspace"), "cmyk");
}

}  // namespace
