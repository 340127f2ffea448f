// What the banded device answers the devices that ask about the page: the
// page-device query with the band rasters, the clip query, passes over a part
// of the page in a colour model of their own, and contone bands beside 1-bit
// plates for a filter that screens images itself. On the raster engine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_queries.h"
#include "riplib/kit/api/kit_region.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/page/kit_band_device.h"
#include "tests/riplib/kit/page/KitChainImage.h"
#include "tests/support/PageDeviceHost.h"

namespace {

int g_record = 0;  // the output device's record

// ---- A playback filter that asks after each fill ------------------------------------
struct Seen {
    kit_page_device_reply reply{};
    kit_band_raster band{};
    uint8_t centre = 0;  // the band pixel at the fill's centre, once painted
    kit_clip_reply clip{};
    std::vector<kit_span> clip_spans, outline_spans;
};
std::vector<Seen> g_seen;

std::vector<kit_span> spans_of(kit_shape* shape) {
    std::vector<kit_span> spans;
    if (shape == nullptr) return spans;
    spans.assign(shape->spans, shape->spans + shape->nspans);
    kit_destroy(&shape->header);
    return spans;
}

int asking_fill(kit_device* d, int rule) {
    const int rc = kit_forward(&device_procs::fill, d, rule);
    if (rc != 0 || kit_current_gstate()->colour.erase) return rc;
    Seen seen;
    if (kit_forward_message(KIT_MSG_PAGE_DEVICE, &seen.reply, int(sizeof seen.reply), d) != 0) return KIT_E_undefined;
    if (seen.reply.bands != nullptr) {
        seen.band = seen.reply.bands->band;
        const int y = 30;
        if (y >= seen.band.y0 && y < seen.band.y1)
            seen.centre =
                seen.band.data[size_t(y - seen.band.y0) * size_t(seen.band.stride) + size_t(30 - seen.band.x0)];
    }
    if (kit_forward_message(KIT_MSG_CLIP, &seen.clip, int(sizeof seen.clip), d) != 0) return KIT_E_undefined;
    seen.clip_spans = spans_of(seen.clip.clip);
    seen.outline_spans = spans_of(seen.clip.outline);
    seen.clip.clip = seen.clip.outline = nullptr;
    g_seen.push_back(seen);
    return 0;
}
// ---- In contone mode the filter screens images itself -------------------------------
bool g_screen = false;
int g_mode_reply = -1;  // to contone mode for the image's rows
struct Screened {
    kit_band_rasters bands{};
    std::vector<kit_band_raster> pairs;
    std::vector<int> contone_at;       // each pair's contone value at column 30 of line 30 or 10 into the band
    bool planes_are_the_bands = true;  // each pair's 1-bit band is the band's plane
};
std::vector<Screened> g_screened;

int screening_image(kit_device* d, kit_image* image, kit_image_row* row) {
    if (!g_screen) return kit_forward(&device_procs::image, d, image, row);
    uint16_t mode = 2;
    g_mode_reply = kit_forward_message(KIT_MSG_CONTONE_MODE, &mode, int(sizeof mode), d);
    const int rc = kit_forward(&device_procs::image, d, image, row);
    mode = 1;
    kit_forward_message(KIT_MSG_CONTONE_MODE, &mode, int(sizeof mode), d);
    return rc;
}

// A checkerboard where the contone band holds at least 100, over more than the
// image: the kit keeps only what falls in the image's area.
int screening_postimage(kit_device* d, kit_image* image) {
    if (g_screen) {
        kit_page_device_reply reply{};
        if (kit_forward_message(KIT_MSG_PAGE_DEVICE, &reply, int(sizeof reply), d) != 0 || reply.bands == nullptr)
            return KIT_E_undefined;
        Screened seen;
        seen.bands = *reply.bands;
        seen.pairs.assign(reply.bands->pairs, reply.bands->pairs + 2 * reply.bands->npairs);
        for (int p = 0; p < reply.bands->npairs; ++p) {
            const kit_band_raster& bits = reply.bands->pairs[2 * p];
            const kit_band_raster& contone = reply.bands->pairs[2 * p + 1];
            seen.planes_are_the_bands &= bits.data == reply.bands->planes->planes[p].data;
            const int probe = bits.y0 < 30 ? 30 : bits.y0 + 10;
            seen.contone_at.push_back(contone.data[size_t(probe - contone.y0) * size_t(contone.stride) + 30]);
            for (int y = bits.y0; y < bits.y1; ++y) {
                uint8_t* line = bits.data + size_t(y - bits.y0) * size_t(bits.stride);
                const uint8_t* values = contone.data + size_t(y - contone.y0) * size_t(contone.stride);
                for (int x = 10; x < 70; ++x) {
                    const bool ink = values[x] >= 100 && (x + y) % 2 == 0;
                    line[x / 8] = uint8_t(ink ? line[x / 8] | (1 << (x % 8)) : line[x / 8] & ~(1 << (x % 8)));
                }
            }
        }
        g_screened.push_back(std::move(seen));
    }
    return kit_forward(&device_procs::postimage, d, image);
}

int g_page_calls = 0;
device_procs make_asker() {
    device_procs p{};
    p.fill = asking_fill;
    p.image = screening_image;
    p.postimage = screening_postimage;
    p.page = [](kit_device* d) {
        ++g_page_calls;
        return kit_forward(&device_procs::page, d);
    };
    return p;
}
const device_procs kAsker = make_asker();
const device_procs* const kFilters[] = {&kAsker, nullptr};

// ---- The device: a roll at 100 dpi, 8-bit separated planes; a second pass if asked ---
struct Pass {
    int columns = 0, first_column_ink = -1, nplanes = 0;
    kit_box box{};
    std::vector<std::vector<uint8_t>> planes;  // 1-bit: the plates as they came, 100 lines of `stride` bytes
    int stride = 0;
    // The plate's bit at (x, y), LSB first.
    bool Bit(int plane, int x, int y) const {
        return (planes[size_t(plane)][size_t(y) * size_t(stride) + size_t(x / 8)] >> (x % 8)) & 1;
    }
};
uint32_t g_format = 8u << 23 | 0x78142Fu;  // the raster format the device asks for
bool g_contone_bands = false;              // the device asks for contone bands
int g_contone_reply = -1;
std::vector<Pass> g_passes;
bool g_second_pass = false;
int g_page_calls_at_reset = -1;  // the filter's page calls before and after the band procedure erased the page
int g_page_calls_after_reset = -1;

int take_band(kit_band_context* context) {
    const kit_band& band = *context->band;
    if (band.first_line == band.page_first) {
        Pass pass;
        pass.columns = band.columns;
        pass.nplanes = band.nplanes;
        pass.box = band.pass_box;
        pass.stride = band.planes[0].stride;
        pass.planes.assign(size_t(band.nplanes), std::vector<uint8_t>(size_t(pass.stride) * 100));
        g_passes.push_back(pass);
    }
    Pass& pass = g_passes.back();
    for (int p = 0; g_format >> 23 == 1 && p < band.nplanes; ++p) {
        std::memcpy(pass.planes[size_t(p)].data() + size_t(band.first_line) * size_t(pass.stride), band.planes[p].data,
                    size_t(pass.stride) * size_t(band.last_line - band.first_line + 1));
    }
    for (int y = 0; g_format >> 23 == 8 && y <= band.last_line - band.first_line; ++y) {
        const uint8_t* line = band.planes[0].data + size_t(y) * size_t(band.planes[0].stride);
        for (int x = 0; x < band.columns; ++x) {
            if (line[x] != 0 && (pass.first_column_ink < 0 || x < pass.first_column_ink)) pass.first_column_ink = x;
        }
    }
    if (!band.last_band) return KIT_BAND_CONTINUE;
    if (g_second_pass && g_passes.size() == 1) {
        // The second pass: columns 20 .. 99 of lines 10 .. 89, gray.
        context->page->clip[0] = 20;
        context->page->clip[2] = 10;
        context->page->clip[3] = 90;
        context->page->colour_model[0] = KIT_MODEL_GRAY;
        return KIT_BAND_NEW_PASS;
    }
    // A device's reset at the end of its page erases the page: every device hears it.
    g_page_calls_at_reset = g_page_calls;
    if (const int rc = kit_erase_page(); rc != 0) return rc;
    g_page_calls_after_reset = g_page_calls;
    return kit_band_page_done(context);
}

class KitBandQueriesTest : public ::testing::Test {
  protected:
    void SetUp() override { SetUpWith(100 * 5 * 40); }  // 8-bit bands of 40 lines
    // The page again with bands of `band_bytes`; a page with images has a third
    // more band memory, the quarter the engine keeps for its images' colours.
    void SetUpWith(int band_bytes, bool images = false) {
        host.Start();
        host.page.flags = KIT_PD_ROLL | KIT_PD_ALL_SEPARATIONS;
        host.page.xres = host.page.yres = 100;
        // The format a test asks for when the page is out.
        host.on_output = [this] {
            host.format = g_format;
            return 0;
        };
        host.before_loop = [] {
            if (g_contone_bands) {
                uint8_t bands[2] = {1, 2};
                g_contone_reply = kit_send_message(KIT_MSG_CONTONE_BANDS, bands, int(sizeof bands));
            }
            return 0;
        };
        host.take_band = take_band;
        g_seen.clear();
        g_passes.clear();
        g_second_pass = false;
        g_format = 8u << 23 | 0x78142Fu;
        g_contone_bands = g_screen = false;
        g_contone_reply = g_mode_reply = -1;
        g_screened.clear();
        kit_bandspec spec{};
        spec.size_mode = 1;
        spec.size1 = kit_page_test::holding(band_bytes, images);
        ASSERT_NE(host.Open(spec, &g_record, kFilters), nullptr);
        kit_job_page job;
        job.width_pt = job.height_pt = 72;
        job.colorants = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
        ASSERT_EQ(kit_band_page_begin(job, nullptr), 0);
        *kit_current_gstate() = kit_gstate{};
        kit_current_gstate()->ctm = {1, 0, 0, 1, 0, 0};
    }
    void TearDown() override { host.Close(); }
    static void Path(kit_box box) {
        kit_path* path = kit_path_rect(&box);
        kit_call(&device_procs::path, kit_current_chain(), path, 0);
        kit_destroy(&path->header);
    }
    static void Fill(kit_box box) {
        kit_gstate* gs = kit_current_gstate();
        gs->colour.space = KIT_CS_CMYK;
        for (auto& c : gs->colour.cmyk) c = 0xFFFF;
        gs->colour.cmyk[0] = 0;  // full cyan
        Path(box);
        kit_call(&device_procs::fill, kit_current_chain(), 0);
    }
    tess_test::PageDeviceHost host;
};

TEST_F(KitBandQueriesTest, PlaybackFiltersGetTheBandRasterAndItsBounds) {
    Fill({20, 20, 40, 40});
    // On the recording chain the record alone: no band yet.
    kit_page_device_reply reply{};
    ASSERT_EQ(kit_send_message(KIT_MSG_PAGE_DEVICE, &reply, int(sizeof reply)), 0);
    EXPECT_EQ(reply.priv, &g_record);
    EXPECT_EQ(reply.bands, nullptr);
    ASSERT_EQ(kit_band_page_end(), 0);

    ASSERT_EQ(g_seen.size(), 3u);  // the fill in each of three bands
    for (size_t i = 0; i < g_seen.size(); ++i) {
        const Seen& s = g_seen[i];
        EXPECT_EQ(s.reply.priv, &g_record);
        ASSERT_NE(s.reply.bands, nullptr);
        EXPECT_EQ(s.band.bits, 8);
        EXPECT_EQ(s.band.x0, 0);
        EXPECT_EQ(s.band.x1, 100);
        EXPECT_EQ(s.band.y0, int(i) * 40);
        EXPECT_EQ(s.band.y1, std::min(100, int(i + 1) * 40));
        EXPECT_GE(s.band.stride, 100);
    }
    // The fill is painted when its filter reads the band after it.
    EXPECT_EQ(g_seen[0].centre, 255);
}

TEST_F(KitBandQueriesTest, TheClipQueryGivesTheClipAndTheOutlineAsRegionsOfTheBand) {
    Path({10, 10, 50, 50});
    kit_call(&device_procs::clip, kit_current_chain(), int(KIT_CLIP_NONZERO));
    kit_clip_reply recorded{};
    ASSERT_EQ(kit_send_message(KIT_MSG_CLIP, &recorded, int(sizeof recorded)), 0);
    EXPECT_NE(recorded.path, nullptr);
    EXPECT_EQ(recorded.box.x0, 10);
    EXPECT_EQ(recorded.box.y1, 50);
    EXPECT_EQ(recorded.clip, nullptr);  // no band while recording
    Fill({30, 5, 70, 35});
    kit_call(&device_procs::clip, kit_current_chain(), int(KIT_CLIP_POP));
    ASSERT_EQ(kit_send_message(KIT_MSG_CLIP, &recorded, int(sizeof recorded)), 0);
    EXPECT_EQ(recorded.path, nullptr);
    EXPECT_EQ(recorded.box.x1, 100);  // the page
    kit_clip_reply small{};
    EXPECT_EQ(kit_send_message(KIT_MSG_CLIP, &small, 4), KIT_E_rangecheck);
    ASSERT_EQ(kit_band_page_end(), 0);

    ASSERT_EQ(g_seen.size(), 3u);  // the fill in each band
    // Against a brute-force reference: the pixels each clip and outline cover.
    for (const Seen& s : g_seen) {
        EXPECT_NE(s.clip.path, nullptr);
        EXPECT_EQ(s.clip.rule, 0);
        std::vector<kit_span> clip, outline;
        for (int y = s.band.y0; y < s.band.y1; ++y) {
            if (y >= 10 && y < 50) clip.push_back({y, 10, 50});
            if (y >= 5 && y < 35) outline.push_back({y, 30, 70});
        }
        ASSERT_EQ(s.clip_spans.size(), clip.size());
        for (size_t i = 0; i < clip.size(); ++i) {
            EXPECT_EQ(s.clip_spans[i].y, clip[i].y);
            EXPECT_EQ(s.clip_spans[i].x0, clip[i].x0);
            EXPECT_EQ(s.clip_spans[i].x1, clip[i].x1);
        }
        ASSERT_EQ(s.outline_spans.size(), outline.size());
        for (size_t i = 0; i < outline.size(); ++i) {
            EXPECT_EQ(s.outline_spans[i].x0, outline[i].x0);
            EXPECT_EQ(s.outline_spans[i].x1, outline[i].x1);
        }
    }
}

TEST_F(KitBandQueriesTest, APassOverPartOfThePageGetsItsColumnsInItsOwnColourModel) {
    g_second_pass = true;
    Fill({30, 20, 40, 80});
    ASSERT_EQ(kit_band_page_end(), 0);
    ASSERT_EQ(g_passes.size(), 2u);
    EXPECT_EQ(g_passes[0].columns, 100);
    EXPECT_EQ(g_passes[0].nplanes, 5);  // the job's colorants
    EXPECT_EQ(g_passes[0].first_column_ink, 30);
    // Columns 20 .. 99: the fill from column 10 of the pass, on one gray plane.
    EXPECT_EQ(g_passes[1].columns, 80);
    EXPECT_EQ(g_passes[1].nplanes, 1);
    EXPECT_EQ(g_passes[1].first_column_ink, 10);
    EXPECT_EQ(g_passes[1].box.x0, 20);
    EXPECT_EQ(g_passes[1].box.y0, 10);
    // The filter saw the second pass's bands from column 20 on.
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().band.x0, 20);
    EXPECT_EQ(g_seen.back().band.y1, 90);
    // The band procedure's erase reached the playback filter's page slot.
    EXPECT_EQ(g_page_calls_after_reset, g_page_calls_at_reset + 1);
}

// A DeviceCMYK image of half cyan over (20, 20) - (60, 60), across the first two bands.
void draw_half_cyan_image() {
    kit_image image = kit_page_test::sampled_image(4, 4, KIT_CS_CMYK, {10, 0, 0, 10, 20, 20});
    image.device_box = {20, 20, 60, 60};
    image.outline = kit_path_rect(&image.device_box);
    std::vector<uint8_t> samples(4 * 4 * 4, 0);
    for (size_t i = 0; i < samples.size(); i += 4) samples[i] = 128;
    kit_page_test::draw_image(image, samples);
    kit_destroy(&image.outline->header);
}

constexpr uint32_t kOneBit = 1u << 23 | 0x78142Fu;
// 1-bit bands of 40 lines screened as painted: each plate's line with what it is
// screened against, and a line of 8-bit values of each plate for the runs of images.
constexpr int kOneBitBands = int(16 + sizeof(kit_screen_line)) * 5 * 40 + 100 * 5;
// With contone bands the band memory holds the 8-bit planes the plates are painted in too.
constexpr int kContoneBands = (16 + 100) * 5 * 40;

TEST_F(KitBandQueriesTest, AContoneFiltersScreenedImageIsWhatThePlateKeeps) {
    TearDown();
    SetUpWith(kContoneBands, true);
    g_format = kOneBit;
    g_contone_bands = g_screen = true;
    draw_half_cyan_image();
    Fill({50, 50, 70, 70});  // painted over the image afterwards
    ASSERT_EQ(kit_band_page_end(), 0);
    EXPECT_EQ(g_contone_reply, 0);
    EXPECT_EQ(g_mode_reply, 0);

    // Every band plays the image to the filter, each with a pair for every
    // plate, the image painted by its end.
    ASSERT_EQ(g_screened.size(), 3u);
    for (size_t i = 0; i < g_screened.size(); ++i) {
        const Screened& s = g_screened[i];
        ASSERT_EQ(s.bands.npairs, 5);
        EXPECT_EQ(s.bands.band.bits, 1);
        EXPECT_EQ(s.bands.contone.bits, 8);
        EXPECT_TRUE(s.planes_are_the_bands);
        for (int p = 0; p < 5; ++p) {
            const kit_band_raster &bits = s.pairs[size_t(2 * p)], &contone = s.pairs[size_t(2 * p + 1)];
            EXPECT_EQ(bits.y0, i == 0 ? 0 : g_screened[i - 1].pairs[0].y1);
            EXPECT_EQ(contone.y0, bits.y0);
            EXPECT_EQ(contone.y1, bits.y1);
            EXPECT_EQ(contone.x1, 100);
            EXPECT_NEAR(s.contone_at[size_t(p)], p == 0 && i < 2 ? 128 : 0, 1) << "plate " << p;
        }
    }
    // Cyan: the checkerboard in the image's area, the later fill over it, nothing
    // where the filter wrote outside the image; magenta is bare.
    ASSERT_EQ(g_passes.size(), 1u);
    const Pass& page = g_passes[0];
    int wrong = 0, magenta = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool fill = x >= 50 && x < 70 && y >= 50 && y < 70;
            const bool image = x >= 20 && x < 60 && y >= 20 && y < 60;
            const bool cyan = fill || (image && (x + y) % 2 == 0);
            wrong += page.Bit(0, x, y) != cyan;
            magenta += page.Bit(1, x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(magenta, 0);
}

TEST_F(KitBandQueriesTest, ContoneBandsOnlyBesideOneBitPlatesAndContoneModeOnlyInTheirBands) {
    // While the page is recorded there is no band to render contone into.
    uint16_t mode = 2;
    EXPECT_EQ(kit_send_message(KIT_MSG_CONTONE_MODE, &mode, int(sizeof mode)), KIT_E_rangecheck);
    mode = 1;
    EXPECT_EQ(kit_send_message(KIT_MSG_CONTONE_MODE, &mode, int(sizeof mode)), 0);
    uint8_t wrong[2] = {2, 1};
    EXPECT_EQ(kit_send_message(KIT_MSG_CONTONE_BANDS, wrong, int(sizeof wrong)), KIT_E_rangecheck);
    struct Case {
        uint32_t format;
        int band_bytes;  // bands of 40 lines
        bool ask;
        int reply;
    };
    for (const Case& c :
         {Case{8u << 23 | 0x78142Fu, 100 * 5 * 40, true, KIT_E_rangecheck}, Case{kOneBit, kOneBitBands, false, -1}}) {
        SCOPED_TRACE(c.format);
        TearDown();
        SetUpWith(c.band_bytes, true);
        g_format = c.format;
        g_contone_bands = c.ask;
        g_screen = true;
        draw_half_cyan_image();
        ASSERT_EQ(kit_band_page_end(), 0);
        EXPECT_EQ(g_contone_reply, c.reply);
        EXPECT_EQ(g_mode_reply, KIT_E_rangecheck);
        ASSERT_EQ(g_screened.size(), 3u);
        EXPECT_EQ(g_screened[0].bands.npairs, 0);
        EXPECT_EQ(g_screened[0].bands.contone.data, nullptr);
        EXPECT_EQ(g_screened[0].bands.band.data == nullptr, c.format == kOneBit);
    }
}

}  // namespace
