// What the banded device answers the devices that ask about the page: the
// page-device query with the band rasters, the clip query, and passes over a
// part of the page in a colour model of their own. On the raster engine.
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
int g_page_calls = 0;
device_procs make_asker() {
    device_procs p{};
    p.fill = asking_fill;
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
};
std::vector<Pass> g_passes;
bool g_second_pass = false;
int g_page_calls_at_reset = -1;  // the filter's page calls before and after the band procedure erased the page
int g_page_calls_after_reset = -1;

kit_page_device* pageparams(kit_device*) {
    auto* page = static_cast<kit_page_device*>(kit_zalloc(sizeof(kit_page_device)));
    page->flags = KIT_PD_ROLL | KIT_PD_ALL_SEPARATIONS;
    page->xres = page->yres = 100;
    return page;
}

int take_band(kit_band_context* context) {
    const kit_band& band = *context->band;
    if (band.first_line == band.page_first) {
        Pass pass;
        pass.columns = band.columns;
        pass.nplanes = band.nplanes;
        pass.box = band.pass_box;
        g_passes.push_back(pass);
    }
    Pass& pass = g_passes.back();
    for (int y = 0; y <= band.last_line - band.first_line; ++y) {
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

int output(kit_device* device, kit_page_device*) {
    uint32_t request[5] = {8u << 23 | 0x78142Fu};
    if (const int rc = kit_send_message(KIT_MSG_RASTER_FORMAT, request, int(sizeof request)); rc != 0) return rc;
    return kit_band_loop(device, take_band);
}

const kit_band_canvas_procs kProcs = {nullptr, pageparams, nullptr, output, nullptr, nullptr};

class KitBandQueriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kit_band_device_register();
        kit_set_current_chain(&chain);
        g_seen.clear();
        g_passes.clear();
        g_second_pass = false;
        kit_bandspec spec{};
        spec.size_mode = 1;
        spec.size1 = 100 * 5 * 40;  // bands of 40 lines
        ASSERT_NE(createbandprintercanvas(&kProcs, &g_record, &spec, kFilters), nullptr);
        kit_job_page job;
        job.width_pt = job.height_pt = 72;
        job.colorants = {"Cyan", "Magenta", "Yellow", "Black", "Orange"};
        ASSERT_EQ(kit_band_page_begin(job, nullptr), 0);
        *kit_current_gstate() = kit_gstate{};
        kit_current_gstate()->ctm = {1, 0, 0, 1, 0, 0};
    }
    void TearDown() override {
        kit_remove_all(&chain);
        kit_set_current_chain(nullptr);
        kit_set_band_services(nullptr);
    }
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
    kit_chain chain{};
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

}  // namespace
