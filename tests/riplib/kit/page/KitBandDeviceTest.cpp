#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "riplib/kit/api/kit_interpreter.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/fake/FakeBandCanvas.h"
#include "riplib/kit/fake/FakeKit.h"
#include "riplib/kit/page/kit_band_device.h"
#include "tests/riplib/kit/page/KitChainImage.h"
#include "tests/support/PageDeviceHost.h"

namespace {

// ---- A stand-in engine: paints each fill's box (pixel centres inside) in full ink ----
struct StubRaster {
    const kit_band* band = nullptr;
    kit_box clip{};
};
int g_stub_rasters = 0;  // alive
kit_raster* stub_create(const kit_raster_setup*, int*) {
    ++g_stub_rasters;
    return reinterpret_cast<kit_raster*>(new StubRaster);
}
void stub_destroy(kit_raster* r) {
    --g_stub_rasters;
    delete reinterpret_cast<StubRaster*>(r);
}
int stub_begin(kit_raster* r, const kit_band* band) {
    reinterpret_cast<StubRaster*>(r)->band = band;
    for (int p = 0; p < band->nplanes; ++p) std::memset(band->planes[p].data, 0, band->planes[p].bytes);
    return 0;
}
int stub_end(kit_raster*) { return 0; }
int stub_fill(kit_raster* r, const kit_path* path, int, const kit_gstate*) {
    const auto& s = *reinterpret_cast<StubRaster*>(r);
    const kit_box b = kit_path_box(path);
    for (int y = std::max(s.band->first_line, int(std::ceil(std::max(b.y0, s.clip.y0) - 0.5)));
         y <= s.band->last_line && y + 0.5 < std::min(b.y1, s.clip.y1); ++y) {
        for (int x = std::max(0, int(std::ceil(b.x0 - 0.5))); x < s.band->columns && x + 0.5 < b.x1; ++x) {
            for (int p = 0; p < s.band->nplanes; ++p)
                s.band->planes[p].data[size_t(y - s.band->first_line) * size_t(s.band->planes[p].stride) + size_t(x)] =
                    255;
        }
    }
    return 0;
}
int stub_stroke(kit_raster*, const kit_path*, const kit_stroke_params*, const kit_gstate*) { return 0; }
int stub_push(kit_raster*, const kit_path*, int) { return 0; }
int stub_pop(kit_raster*) { return 0; }
int stub_band_clip(kit_raster* r, const kit_box* box) {
    reinterpret_cast<StubRaster*>(r)->clip = *box;
    return 0;
}
const kit_band_engine kStub = {stub_create, stub_destroy, stub_begin, stub_end,      stub_fill,
                               stub_stroke, stub_push,    stub_pop,   stub_band_clip};

// ---- The device: a roll at 100 dpi, 8-bit separated planes ---------------------------------
struct Received {
    std::vector<std::vector<uint8_t>> planes;  // the page, assembled from the bands
    std::vector<int> first_lines, band_heights, orders;
    std::vector<const uint8_t*> plane_data;  // where each band's planes lay
    int columns = 0;
};
Received g_received;

int take_band(kit_band_context* context) {
    const kit_band& band = *context->band;
    Received& r = g_received;
    r.columns = band.columns;
    r.planes.resize(size_t(band.nplanes));
    r.first_lines.push_back(band.first_line);
    r.band_heights.push_back(band.last_line - band.first_line + 1);
    r.orders.clear();
    for (int p = 0; p < band.nplanes; ++p) {
        r.orders.push_back(band.planes[p].order);
        r.plane_data.push_back(band.planes[p].data);
        const uint8_t* data = band.planes[p].data;
        r.planes[size_t(p)].insert(r.planes[size_t(p)].end(), data,
                                   data + size_t(band.last_line - band.first_line + 1) * size_t(band.planes[p].stride));
    }
    return band.last_band ? kit_band_page_done(context) : KIT_BAND_CONTINUE;
}

bool g_out_of_memory = false;  // the band procedure runs out of memory

class KitBandDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host.page.flags = KIT_PD_ROLL | KIT_PD_ALL_SEPARATIONS;
        host.page.xres = host.page.yres = 100;
        host.page.media.width_pt = 33 * 72;
        host.page.media.height_pt = 80 * 72;
        host.take_band = [](kit_band_context* context) -> int {
            if (g_out_of_memory) throw std::bad_alloc();
            return take_band(context);
        };
    }
    void TearDown() override {
        host.Close();
        kit_band_set_engine(nullptr);
    }
    // Rips a one-inch page at 100 dpi with a band memory of `band_bytes` through
    // `paint`, which draws down the current chain in device space; the display
    // list keeps `store_limit` bytes of its blocks in memory (0: the default).
    template <typename Paint>
    Received Rip(int band_bytes, Paint paint, kit_job_page job = {}, int store_limit = 0) {
        g_received = {};
        kit_bandspec spec{};
        spec.size_mode = 1;
        spec.size1 = band_bytes;
        spec.size2 = store_limit;
        spec.memory = reserved;
        kit_device* device = host.Open(spec);
        EXPECT_NE(device, nullptr);
        job.width_pt = job.height_pt = 72;
        job.colorants = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
        kit_page_geometry geometry;
        EXPECT_EQ(kit_band_page_begin(job, &geometry), 0);
        EXPECT_EQ(geometry.columns, 100);
        EXPECT_EQ(geometry.lines, 100);
        paint();
        EXPECT_EQ(kit_band_page_end(), 0);
        kit_remove_all(&host.chain);
        return g_received;
    }
    tess_test::PageDeviceHost host;
    void* reserved = nullptr;  // the band memory the device reserved, if any
};

void fill_box(kit_box box, uint16_t cyan_ink) {
    kit_gstate* gs = kit_current_gstate();
    gs->colour.space = KIT_CS_CMYK;
    gs->colour.cmyk[0] = uint16_t(0xFFFF - cyan_ink);
    kit_path* path = kit_path_rect(&box);
    kit_call(&device_procs::path, kit_current_chain(), path, 0);
    kit_call(&device_procs::fill, kit_current_chain(), 0);
    kit_destroy(&path->header);
}

TEST_F(KitBandDeviceTest, BandsAreOfEqualHeightExceptTheLastAndNumberedFromTheTop) {
    kit_band_set_engine(&kStub);
    // 5 planes of 100 bytes: 3000 bytes hold 6 lines.
    const Received r = Rip(3000, [] { fill_box({10, 5, 20, 95}, 0xFFFF); });
    ASSERT_EQ(r.first_lines.size(), 17u);
    for (size_t i = 0; i < r.first_lines.size(); ++i) EXPECT_EQ(r.first_lines[i], int(i) * 6);
    EXPECT_EQ(r.band_heights.back(), 4);
    EXPECT_EQ(r.orders, (std::vector<int>{1, 2, 3, 4, 5}));
    // The rectangle runs on across every band boundary it crosses.
    for (int y = 0; y < 100; ++y) EXPECT_EQ(r.planes[0][size_t(y) * 100 + 15], y >= 5 && y < 95 ? 255 : 0) << y;
}

TEST_F(KitBandDeviceTest, ATenthOfThePageInBandMemoryGivesTheOneBandPlates) {
    const auto paint = [] {
        fill_box({10, 5, 20, 95}, 0xFFFF);
        fill_box({0, 40.5, 100, 60.25}, 0x8000);
        // A disc across several bands.
        kit_path* disc = kit_path_new(6);
        const double k = 0.5523 * 30, cx = 50, cy = 50, r = 30;
        disc->segments[0] = {KIT_SEG_MOVE, {{cx + r, cy}, {}, {}}};
        disc->segments[1] = {KIT_SEG_CURVE, {{cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}}};
        disc->segments[2] = {KIT_SEG_CURVE, {{cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}}};
        disc->segments[3] = {KIT_SEG_CURVE, {{cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}}};
        disc->segments[4] = {KIT_SEG_CURVE, {{cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}}};
        disc->segments[5] = {KIT_SEG_CLOSE, {}};
        kit_call(&device_procs::path, kit_current_chain(), disc, 0);
        kit_call(&device_procs::fill, kit_current_chain(), 1);
        kit_destroy(&disc->header);
    };
    int error = 0;
    kit_raster_setup probe{};
    probe.colour_model = 4;
    probe.bits = 8;
    probe.columns = 1;
    probe.xres = probe.yres = 100;
    const kit_nameobj* cyan = kit_name("Cyan");
    probe.ncolorants = 1;
    probe.colorants = &cyan;
    if (kit_raster* engine = kit_raster_new(&probe, &error)) {
        kit_raster_free(engine);
    } else {
        kit_band_set_engine(&kStub);  // until the raster engine paints, the loop alone is checked
    }
    const Received whole = Rip(kit_page_test::holding(5 * 100 * 100), paint);
    const Received tenth = Rip(kit_page_test::holding(5 * 100 * 10), paint);
    ASSERT_EQ(whole.first_lines.size(), 1u);
    ASSERT_EQ(tenth.first_lines.size(), 10u);
    EXPECT_EQ(whole.planes, tenth.planes);
    // Something was painted: the cyan rectangle's middle has full ink.
    EXPECT_EQ(whole.planes[0][20 * 100 + 15], 255);
}

// The band loop renders into the band memory the device reserved when it
// opened, band after band and page after page, and allocates none of its own.
TEST_F(KitBandDeviceTest, BandsLieInTheBandMemoryTheDeviceReserved) {
    kit_band_set_engine(&kStub);
    constexpr size_t kBytes = 3000;
    reserved = kit_band_memory(kBytes);
    ASSERT_NE(reserved, nullptr);
    const auto* block = static_cast<const uint8_t*>(reserved);
    for (int page = 0; page < 2; ++page) {
        const Received r = Rip(int(kBytes), [] { fill_box({10, 5, 20, 95}, 0xFFFF); });
        ASSERT_FALSE(r.plane_data.empty());
        for (const uint8_t* data : r.plane_data) {
            EXPECT_GE(data, block);
            EXPECT_LE(data + 6 * 100, block + kBytes);
        }
        EXPECT_EQ(kit_band_memory(kBytes), reserved);
    }
    kit_band_memory_release();
}

using kit_page_test::draw_image;

// A 10 x 10 DeviceGray image, white except one black sample (row 2, column 7),
// turned by a quarter over 80 x 80 pixels at (10, 10): sample (u, v) lands at
// x = 90 - 8 v, y = 10 + 8 u.
kit_image turned_gray_image() { return kit_page_test::sampled_image(10, 1, KIT_CS_GRAY, {0, 8, -8, 0, 90, 10}); }
std::vector<uint8_t> gray_samples() {
    std::vector<uint8_t> samples(100, 255);
    samples[2 * 10 + 7] = 0;
    return samples;
}

// A display list whose spilled blocks cannot be written out when the page ends
// (the file size limit reached) fails the page, on several workers as on one,
// before any worker was made.
TEST_F(KitBandDeviceTest, ASpilledListThatCannotBeWrittenOutFailsThePage) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    for (const int workers : {1, 4}) {
        kit_bandspec spec{};
        spec.workers = workers;
        spec.size_mode = 1;
        spec.size1 = kit_page_test::holding(5 * 100 * 10, true);
        spec.size2 = 16;  // every block past the first bytes goes to the temporary file
        spec.memory = reserved;
        ASSERT_NE(host.Open(spec), nullptr);
        kit_job_page job{};
        job.width_pt = job.height_pt = 72;
        job.colorants = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
        kit_page_geometry geometry;
        ASSERT_EQ(kit_band_page_begin(job, &geometry), 0);
        fill_box({0, 0, 100, 100}, 0x4000);
        draw_image(turned_gray_image(), gray_samples());
        rlimit small = before;
        small.rlim_cur = 1;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_NE(kit_band_page_end(), 0) << workers << " workers";
        setrlimit(RLIMIT_FSIZE, &before);
        kit_remove_all(&host.chain);
    }
    std::signal(SIGXFSZ, old_handler);
}

TEST_F(KitBandDeviceTest, ImagesAcrossBandsAndSpilledRowsGiveTheOneBandPlates) {
    const auto paint = [] {
        fill_box({0, 0, 100, 100}, 0x4000);
        draw_image(turned_gray_image(), gray_samples());
    };
    const Received whole = Rip(kit_page_test::holding(5 * 100 * 100, true), paint);
    const Received tenth = Rip(kit_page_test::holding(5 * 100 * 10, true), paint);
    // Every row past the first few bytes goes to the temporary file.
    const Received spilled = Rip(kit_page_test::holding(5 * 100 * 10, true), paint, {}, 16);
    ASSERT_EQ(tenth.first_lines.size(), 10u);
    EXPECT_EQ(whole.planes, tenth.planes);
    EXPECT_EQ(whole.planes, spilled.planes);
    // The black sample: row 2 lands at x = 90 - 8 * 3 .. 90 - 8 * 2, column 7 at y = 66 .. 74.
    const std::vector<uint8_t>& black = whole.planes[3];
    EXPECT_EQ(black[70 * 100 + 70], 255);
    EXPECT_EQ(black[70 * 100 + 60], 0);
    // The image knocks the cyan below it out; beside it the cyan stays.
    EXPECT_EQ(whole.planes[0][50 * 100 + 50], 0);
    EXPECT_EQ(whole.planes[0][50 * 100 + 5], 64);
}

// A filter replaces the image on its way down: the plates show what reached
// the display list, not what the page sent.
device_procs make_row_replacer() {
    device_procs p{};
    p.preimage = [](kit_device* self, kit_image* image) {
        kit_image cmyk = *image;  // declared CMYK from here down
        cmyk.space = KIT_CS_CMYK;
        cmyk.ncomponents = 4;
        return kit_forward(&device_procs::preimage, self, &cmyk);
    };
    p.image = [](kit_device* self, kit_image* image, kit_image_row* row) {
        // Each gray sample becomes full cyan, and the rows are declared so.
        std::vector<uint8_t> cyan(size_t(row->width) * 4 * size_t(row->nrows), 0);
        for (size_t i = 0; i < cyan.size(); i += 4) cyan[i] = 255;
        kit_image_row replaced = *row;
        replaced.space = KIT_CS_CMYK;
        replaced.ncomponents = 4;
        replaced.data = cyan.data();
        replaced.length = int(cyan.size());
        return kit_forward(&device_procs::image, self, image, &replaced);
    };
    return p;
}
const device_procs kRowReplacer = make_row_replacer();

TEST_F(KitBandDeviceTest, AFilterThatReplacesImageRowsChangesThePlates) {
    const Received plain = Rip(100000, [] { draw_image(turned_gray_image(), gray_samples()); });
    const Received replaced = Rip(100000, [] {
        EXPECT_EQ(kit_install(kit_current_chain(), &kRowReplacer, nullptr, nullptr), 0);
        draw_image(turned_gray_image(), gray_samples());
    });
    EXPECT_EQ(plain.planes[0][50 * 100 + 50], 0);
    EXPECT_EQ(plain.planes[3][70 * 100 + 70], 255);
    EXPECT_EQ(replaced.planes[0][50 * 100 + 50], 255);
    EXPECT_EQ(replaced.planes[0][70 * 100 + 70], 255);
    EXPECT_EQ(replaced.planes[3][70 * 100 + 70], 0);
    EXPECT_EQ(replaced.planes[0][50 * 100 + 5], 0);  // outside the image
}

// A job that asked for 72 dpi on the 100 dpi device gets its screens built at
// 100 dpi: a 10 lpi screen has cells of 10 device pixels, not 7.
TEST_F(KitBandDeviceTest, ScreensAreBuiltAtTheResolutionTheDeviceRendersAt) {
    static double cell = 0;
    kit_band_engine engine = kStub;
    engine.create = [](const kit_raster_setup* setup, int* error) {
        const kit_screen* screen = kit_screen_set_find(setup->screens, "Cyan", error);
        cell = screen != nullptr ? std::hypot(screen->cell[0], screen->cell[1]) : 0;
        return stub_create(setup, error);
    };
    kit_band_set_engine(&engine);
    std::unique_ptr<kit_screen_set, void (*)(kit_screen_set*)> screens(kit_screen_set_new(72, 72), kit_screen_set_free);
    const kit_screen_spec cyan{10, 0, "Round", nullptr, 0};
    ASSERT_EQ(kit_screen_set_add(screens.get(), "Cyan", &cyan), 0);
    kit_job_page job;
    job.xres = job.yres = 72;
    job.screens = screens.get();
    Rip(
        100000,
        [] {
            fill_box({10, 5, 20, 95}, 0x8000);
        },
        job);
    EXPECT_NEAR(cell, 10, 0.01);
}

TEST_F(KitBandDeviceTest, OutOfMemoryInTheBandProcedureFailsThePageAndReleasesTheEngine) {
    kit_band_set_engine(&kStub);
    g_out_of_memory = true;
    kit_bandspec spec{};
    kit_device* device = host.Open(spec);
    ASSERT_NE(device, nullptr);
    kit_job_page job;
    job.width_pt = job.height_pt = 72;
    job.colorants = {"Cyan"};
    kit_page_geometry geometry;
    ASSERT_EQ(kit_band_page_begin(job, &geometry), 0);
    EXPECT_EQ(kit_band_page_end(), KIT_E_VMerror);
    g_out_of_memory = false;
    EXPECT_EQ(g_stub_rasters, 0);
}

TEST_F(KitBandDeviceTest, NoPageWithoutABandedDeviceOnTheChain) {
    kit_job_page job;
    EXPECT_EQ(kit_band_page_begin(job, nullptr), KIT_E_undefined);
    EXPECT_EQ(kit_band_page_end(), KIT_E_undefined);
}

// Two filters handed to createbandprintercanvas note the comment they get; the
// real kit plays it back to them, the fake kit passes it through them at once.
std::vector<std::string> g_filter_log;
template <char Tag>
int note_comment(kit_device* d, uint32_t number, void* data, int length) {
    if (number == KIT_MSG_COMMENT) g_filter_log.push_back(std::string(1, Tag));
    return kit_forward_message(number, data, length, d);
}
device_procs comment_filter(kit_user_proc user) {
    device_procs p{};
    p.user = user;
    return p;
}
const device_procs kFilterA = comment_filter(note_comment<'A'>), kFilterB = comment_filter(note_comment<'B'>);
const device_procs* const kFilters[] = {&kFilterA, &kFilterB, nullptr};

void send_comment() {
    char text[] = "%%Title: filters";
    kit_send_message(KIT_MSG_COMMENT, text, int(sizeof text - 1));
}

TEST_F(KitBandDeviceTest, PlaybackFiltersSitInTheOrderTheFakeKitGivesThem) {
    kit_band_set_engine(&kStub);
    g_filter_log.clear();
    kit_bandspec spec{};
    spec.size_mode = 1;
    ASSERT_NE(host.Open(spec, nullptr, kFilters), nullptr);
    kit_job_page job;
    job.width_pt = job.height_pt = 72;
    ASSERT_EQ(kit_band_page_begin(job, nullptr), 0);
    send_comment();
    ASSERT_EQ(kit_band_page_end(), 0);
    kit_remove_all(&host.chain);
    // The one-band page plays the comment back once, through the first filter first.
    const std::vector<std::string> real = g_filter_log;
    EXPECT_EQ(real, (std::vector<std::string>{"A", "B"}));

    g_filter_log.clear();
    {
        fake_kit::FakeKit kit;
        fake_kit::FakeBandCanvas canvas;
        ASSERT_NE(host.Open(spec, nullptr, kFilters), nullptr);
        send_comment();
        EXPECT_EQ(canvas.filters, (std::vector<const device_procs*>{&kFilterA, &kFilterB}));
        canvas.End();
    }
    EXPECT_EQ(g_filter_log, real);
    SetUp();
}

TEST(KitBandLines, BandMemoryOverLineBytesWithinOneLineAndThePage) {
    kit_bandspec spec{};
    spec.size_mode = 1;
    spec.size1 = 1000;
    EXPECT_EQ(kit_band_lines(spec, 100, 50), 10);
    EXPECT_EQ(kit_band_lines(spec, 3000, 50), 1);
    EXPECT_EQ(kit_band_lines(spec, 10, 50), 50);
    spec = {};
    spec.size_mode = 0;
    spec.size1 = 1 << 30;  // the total size does not set the band
    spec.size2 = 500;
    EXPECT_EQ(kit_band_lines(spec, 100, 50), 5);
    // What the engine keeps for the page comes out of the same memory.
    EXPECT_EQ(kit_band_outline_bytes(spec), 125u);
    EXPECT_EQ(kit_band_lines(spec, 100, 50, kit_band_outline_bytes(spec)), 3);
    EXPECT_EQ(kit_band_lines(spec, 100, 50, 5000), 1);
}

// A page of little content on several workers keeps its band memories together
// within the band memory of half the workers, two at most however many there
// are; a page of much content, or one worker, keeps the band the band memory gives.
TEST(KitBandLines, ASmallPagesWorkersShareTwoBandMemoriesAtMost) {
    kit_bandspec spec{};
    spec.size_mode = 1;
    spec.size1 = 1 << 20;
    struct Case {
        int workers, memories;
        size_t list_bytes;
        int lines, want;
    } const cases[] = {
        {8, 10, 100000, 1000, 2 * 1024 / 10},   // two band memories over ten of 1 KiB lines: 204
        {8, 10, 100000, 150, 150},              // never more than the band memory gives
        {2, 3, 100000, 400, 1024 / 3},          // one band memory over three
        {8, 10, 2 << 20, 400, 400},             // much content
        {1, 1, 100000, 400, 400},               // one worker
        {16, 20, 100000, 1000, 2 * 1024 / 20},  // still two band memories, over twenty
        {8, 10, 100000, 10, 10},                // at least the small page lines, where the band has them
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit_band_shared_lines(spec, 1024, c.workers, c.memories, c.list_bytes, c.lines), c.want)
            << c.workers << " workers, " << c.list_bytes << " bytes of list, " << c.lines << " lines";
    }
    // However many memories, a band keeps the small page lines.
    EXPECT_EQ(kit_band_shared_lines(spec, 1 << 20, 8, 10, 100000, 400), kit_band_small_page_lines);
}

// A page of much content made of small objects keeps its band memories
// together within a quarter of its lines, in whole steps of 32 lines; others,
// and a page of tall objects, keep the band the band memory gives.
TEST(KitBandLines, APageOfManySmallObjectsKeepsAQuarterOfItsLinesInItsBandMemories) {
    constexpr size_t kMiB = size_t(1) << 20;
    struct Case {
        int memories, page_lines;
        size_t list_bytes;
        double object_lines;
        int lines, want;
    } const cases[] = {
        {18, 7920, 41 * kMiB, 4.3, 444, 96},    // a million fills at 720 dpi: 1980 lines over 18
        {20, 3300, 41 * kMiB, 1.8, 224, 32},    // at 300 dpi: 41 lines, one step
        {20, 3300, 41 * kMiB, 1.8, 20, 20},     // never more than the band memory gives
        {18, 7920, 41 * kMiB, 40, 444, 444},    // tall objects
        {18, 7920, kMiB - 1, 4.3, 444, 444},    // little content: the shared lines' rule
        {1, 7920, 41 * kMiB, 4.3, 7920, 7920},  // one memory
        {4, 7920, 41 * kMiB, 0, 7920, 480},     // nothing painted yet reaches a line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit_band_crowded_lines(c.memories, c.page_lines, c.list_bytes, c.object_lines, c.lines), c.want)
            << c.memories << " memories, " << c.page_lines << " lines, objects of " << c.object_lines;
    }
}

// A page of little content renders on eight workers at most, or on one for
// every 16 MiB of its plates where that is more; others on all.
TEST(KitBandLines, ASmallPageTakesEightWorkersAtMostUnlessItsPlatesAreLarge) {
    constexpr size_t kMiB = size_t(1) << 20;
    struct Case {
        int workers;
        size_t list_bytes, plate_bytes;
        int want;
    } const cases[] = {
        {15, 100000, 34 * kMiB, kit_band_small_page_workers},
        {4, 100000, 34 * kMiB, 4},
        {1, 100000, 34 * kMiB, 1},
        {15, 100000, 128 * kMiB, 8},
        {15, 100000, 128 * kMiB + 1, 9},
        {15, 100000, 194 * kMiB, 13},  // 720 dpi, 8-bit, a letter page of four plates
        {15, 100000, 1000 * kMiB, 15},
        {15, 2 << 20, 34 * kMiB, 15},
        {64, 1 << 20, 34 * kMiB, 64},
        {64, (1 << 20) - 1, 34 * kMiB, kit_band_small_page_workers},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit_band_page_workers(c.workers, c.list_bytes, c.plate_bytes), c.want)
            << c.workers << " " << c.list_bytes << " " << c.plate_bytes;
    }
}

TEST(KitBandStore, TheDisplayListKeepsWhatTheBandMemoryLeaves) {
    struct Case {
        int mode, size1, size2;
        size_t limit;
    };
    const Case cases[] = {
        {1, 2000000, 1500000, 1500000},    // band size and display-list threshold
        {1, 2000000, 0, 8u << 20},         // no threshold: the default band memory
        {0, 33554432, 2000000, 31554432},  // the total less the band
        {0, 2000000, 2000000, 0},          // nothing left beside the band: everything spills
        {0, -1, 2000000, 0},
    };
    for (const Case& c : cases) {
        kit_bandspec spec{};
        spec.size_mode = c.mode;
        spec.size1 = c.size1;
        spec.size2 = c.size2;
        EXPECT_EQ(kit_band_store_limit(spec), c.limit) << c.mode << " " << c.size1 << " " << c.size2;
    }
}

// Every band renderer has band memory of the band size; beside a total size
// they take it from the total, which keeps a band's worth for the display list
// when a count is asked for, and half the total with one per core.
TEST(KitBandStore, BandWorkersTakeTheirBandMemoryFromTheTotal) {
    const int cores = std::clamp(int(std::thread::hardware_concurrency()), 1, 64), two = std::min(cores, 2);
    struct Case {
        int mode, size1, size2, asked, workers;
        size_t limit;
    };
    const Case cases[] = {
        {1, 2000000, 1500000, 6, 6, 1500000},     // no total: the threshold stays
        {0, 33554432, 2000000, 4, 4, 25554432},   // the total less four bands
        {0, 33554432, 2000000, 40, 15, 3554432},  // no more than the total holds with a band left
        {0, 4000000, 2000000, 8, 1, 2000000},     // room for one
        {0, 8000000, 2000000, 0, two, 8000000 - size_t(two) * 2000000},  // one per core: half the total stays
        {0, 3000000, 2000000, 0, 1, 1000000},  // one per core, room for none: one worker still
    };
    for (const Case& c : cases) {
        kit_bandspec spec{};
        spec.size_mode = c.mode;
        spec.size1 = c.size1;
        spec.size2 = c.size2;
        spec.workers = c.asked;
        const int workers = kit_band_workers(spec);
        EXPECT_EQ(workers, c.workers) << c.mode << " " << c.size1 << " " << c.asked;
        EXPECT_EQ(kit_band_store_limit(spec, workers), c.limit) << c.mode << " " << c.size1 << " " << c.asked;
    }
    kit_bandspec spec{};
    spec.size_mode = 1;
    EXPECT_EQ(kit_band_workers(spec), cores);
}

// The workers render into a quarter more band memories than they are, at least
// two more; beside a total size only as many as it holds by the workers' rule.
TEST(KitBandStore, WorkersHaveBandMemoriesToSpareWhereTheTotalHoldsThem) {
    const int cores = std::clamp(int(std::thread::hardware_concurrency()), 1, 64), two = std::min(cores, 2);
    struct Case {
        int mode, size1, asked, workers, memories;
    };
    const Case cases[] = {
        {1, 2000000, 1, 1, 1},  // one renders into one
        {1, 2000000, 2, 2, 4},     {1, 2000000, 8, 8, 10},
        {1, 2000000, 16, 16, 20},  {0, 33554432, 4, 4, 6},  // the total holds 15 bands beside the list's
        {0, 20000000, 8, 8, 9},                             // ... and here 9
        {0, 33554432, 40, 15, 15},                          // the workers took all the total holds
        {0, 8000000, 0, two, two},                          // one per core: half the total stays the list's
    };
    for (const Case& c : cases) {
        kit_bandspec spec{};
        spec.size_mode = c.mode;
        spec.size1 = c.size1;
        spec.size2 = 2000000;
        spec.workers = c.asked;
        const int workers = kit_band_workers(spec);
        ASSERT_EQ(workers, c.workers) << c.mode << " " << c.size1 << " " << c.asked;
        EXPECT_EQ(kit_band_buffers(spec, workers), c.memories) << c.mode << " " << c.size1 << " " << c.asked;
    }
}

// A page of much content made of tall objects renders into up to twice as many
// band memories as workers where they hold together a quarter of its plates
// and 48 MiB at most; other pages, and beside a total size, keep the count.
TEST(KitBandStore, ALargePageOfTallObjectsHasUpToTwiceTheWorkersBandMemories) {
    constexpr size_t kMiB = size_t(1) << 20;
    struct Case {
        int mode, workers, memories;
        size_t list_bytes;
        double object_lines;
        size_t band_bytes, plate_bytes;
        int want;
    } const cases[] = {
        {1, 15, 18, 4 * kMiB, 40, 1310000, 1040 * kMiB, 30},   // the tigers page at 720 dpi
        {1, 15, 18, 4 * kMiB, 40, 1370000, 173 * kMiB, 30},    // at 300 dpi: 41 MB
        {1, 15, 18, 4 * kMiB, 40, 2 * kMiB, 1040 * kMiB, 24},  // 48 MiB at most
        {1, 15, 18, 4 * kMiB, 40, 1370000, 120 * kMiB, 22},    // a quarter of the plates at most
        {1, 15, 18, 4 * kMiB, 40, 4 * kMiB, 1040 * kMiB, 18},  // bands too large for more
        {1, 15, 18, kMiB - 1, 40, 1310000, 1040 * kMiB, 18},   // little content
        {1, 15, 18, 4 * kMiB, 4.3, 1310000, 1040 * kMiB, 18},  // small objects
        {1, 1, 1, 4 * kMiB, 40, 1310000, 1040 * kMiB, 1},      // one worker
        {0, 15, 18, 4 * kMiB, 40, 1310000, 1040 * kMiB, 18},   // beside a total size
    };
    for (const Case& c : cases) {
        kit_bandspec spec{};
        spec.size_mode = c.mode;
        spec.size1 = c.mode == 0 ? 400000000 : 8000000;
        spec.size2 = 8000000;
        spec.workers = c.workers;
        EXPECT_EQ(kit_band_large_page_buffers(spec, c.workers, c.memories, c.list_bytes, c.object_lines, c.band_bytes,
                                              c.plate_bytes),
                  c.want)
            << c.mode << " " << c.workers << " workers, bands of " << c.band_bytes << ", plates of " << c.plate_bytes;
    }
}

TEST(KitBandStore, TheSpillFileIsTheDevicesNameWithItsRootResolved) {
    kit_config* saved = kit_get_config();
    kit_root roots[] = {{"%temp%", "/var/tmp/job7", {0, 0}, KIT_FS_OS},
                        {"%disk0%", "/srv/spool/", {0, 0}, KIT_FS_OS},
                        {"%ram%", nullptr, {0, 0}, KIT_FS_OS},
                        {nullptr, nullptr, {0, 0}, 0}};
    kit_config config{};
    config.roots = roots;
    kit_set_config(&config);
    const std::pair<const char*, std::string> cases[] = {
        {"%temp%jaws", "/var/tmp/job7/jaws"},
        {"%disk0%swap", "/srv/spool/swap"},
        {"%ram%swap", "/var/tmp/job7/swap"},  // a root without a folder: the temporary folder
        {"/work/tmp/kelv25ab12cd", "/work/tmp/kelv25ab12cd"},
        {"", "/var/tmp/job7/kelvdlXXXXXX"},  // no name: a unique file
        {nullptr, "/var/tmp/job7/kelvdlXXXXXX"},
    };
    for (const auto& [temp, name] : cases) EXPECT_EQ(kit_band_spill_name(temp), name) << (temp ? temp : "NULL");
    roots[0].path = nullptr;
    EXPECT_EQ(kit_band_spill_name("%temp%jaws"), "/tmp/jaws");
    kit_set_config(saved);
}

}  // namespace
