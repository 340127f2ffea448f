// The anti-alias filter's ramps: what the pixels outside a contone area's edges
// become.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "riplib/devices/aliasdv.h"
#include "riplib/devices/dualres.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_region.h"
#include "riplib/kit/fake/FakeKit.h"

namespace {

// An 8-bit band of columns x0 .. x0 + width - 1, rows y0 .. y0 + height - 1, all 0.
struct Band {
    int x0, y0, width, height;
    // The default initializer reads width and height, so pixels has to stay declared after them.
    // Band{0, 0, 20, 20} leaves it out and gets 400 zero bytes.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(width * height));
    // The bounds are half-open: a band at 100 with width 10 reports 100 to 110. The raster points
    // into pixels, so it is valid only until that vector is replaced.
    kit_band_raster raster() { return {pixels.data(), width, 8, x0, x0 + width, y0, y0 + height, {0, 0}}; }
    // Takes page coordinates, not offsets into the band, and checks no bounds. In Band{100, 50,
    // 10, 10}, at(104, 51) is index 1 * 10 + 4 = 14.
    uint8_t& at(int x, int y) { return pixels[size_t((y - y0) * width + (x - x0))]; }
    // Paints the region's pixels with v.
    void paint(const kit_shape* area, uint8_t v) {
        for (int i = 0; i < area->nspans; ++i)
            for (int x = area->spans[i].x0; x < area->spans[i].x1; ++x) at(x, area->spans[i].y) = v;
    }
};

// The caller owns the region and releases it with kit_destroy.
kit_shape* Rect(int x0, int y0, int x1, int y1) {
    const kit_box box{double(x0), double(y0), double(x1), double(y1)};
    return kit_region_box(&box);
}

class AliasdvRampTest : public ::testing::Test {
  protected:
    // As a fixture member it exists before the test body makes its first region and outlives the
    // last kit_destroy.
    fake_kit::FakeKit kit;  // the kit's memory for the regions
};

TEST_F(AliasdvRampTest, WithoutTheStopFlagThreePixelsGetHalfAQuarterAndAnEighth) {
    Band band{0, 0, 20, 20};
    kit_shape* area = Rect(8, 8, 12, 12);
    band.paint(area, 200);
    // A threshold of 128 is a weight out of 256, applied again for each pixel outward: 200 gives
    // 100, then 50, then 25. Width 3 ends the ramp there.
    aliasdv_ramp_edges(band.raster(), area, 128, 3, false);
    EXPECT_EQ(band.at(7, 10), 100);  // left
    EXPECT_EQ(band.at(6, 10), 50);
    EXPECT_EQ(band.at(5, 10), 25);
    EXPECT_EQ(band.at(4, 10), 0);
    EXPECT_EQ(band.at(12, 9), 100);  // right
    EXPECT_EQ(band.at(14, 9), 25);
    EXPECT_EQ(band.at(9, 7), 100);  // above and below
    EXPECT_EQ(band.at(9, 5), 25);
    EXPECT_EQ(band.at(9, 13), 50);
    // Ramps run along rows and columns only, so a pixel that touches the area just diagonally gets
    // nothing.
    EXPECT_EQ(band.at(7, 7), 0) << "no corner";
    EXPECT_EQ(band.at(10, 10), 200) << "the area itself";
    kit_destroy(&area->header);
}

TEST_F(AliasdvRampTest, WithTheStopFlagARampEndsAfterThePixelBeyondTheNearestInkedOne) {
    Band band{0, 0, 20, 3};
    kit_shape* area = Rect(10, 0, 14, 3);
    band.paint(area, 200);
    band.at(9, 1) = 40;  // next to the edge on row 1
    aliasdv_ramp_edges(band.raster(), area, 128, 3, true);
    EXPECT_EQ(band.at(9, 0), 100) << "row 0: nothing inked, the whole ramp";
    EXPECT_EQ(band.at(7, 0), 25);
    // The ramp is blended with the ink already there: (25600 + 5120) >> 8 = 120.
    EXPECT_EQ(band.at(9, 1), (128 * 200 + 128 * 40) >> 8) << "the inked pixel";
    // The falloff continues from the area's 200 and not from the blended 120, which would give 60
    // here.
    EXPECT_EQ(band.at(8, 1), 50) << "the one beyond it";
    EXPECT_EQ(band.at(7, 1), 0) << "the ramp ended there";
    kit_destroy(&area->header);
}

TEST_F(AliasdvRampTest, NoRampReachesPastTheBandsBounds) {
    Band band{100, 50, 10, 10};
    // With no column to the left and no rows above or below inside the band, only the right edge
    // has room for a ramp. It covers columns 104 to 106, so 107 stays 0.
    kit_shape* area = Rect(100, 50, 104, 60);  // on the left bound, the band's full height
    band.paint(area, 200);
    aliasdv_ramp_edges(band.raster(), area, 128, 3, false);
    for (int y = 50; y < 60; ++y) {
        EXPECT_EQ(band.at(104, y), 100);
        EXPECT_EQ(band.at(107, y), 0);
    }
    // A right edge one pixel from the right bound ramps one pixel.
    Band narrow{0, 0, 10, 1};
    // The area ends at column 9 and the band at 10, so two of the right ramp's three pixels fall
    // outside. The left edge still ramps from column 4.
    kit_shape* right = Rect(5, 0, 9, 1);
    narrow.paint(right, 200);
    aliasdv_ramp_edges(narrow.raster(), right, 128, 3, false);
    EXPECT_EQ(narrow.at(9, 0), 100);
    EXPECT_EQ(narrow.at(4, 0), 100);
    kit_destroy(&area->header);
    kit_destroy(&right->header);
}

TEST_F(AliasdvRampTest, RowsWithNothingBetweenPartsStillRampBothParts) {
    Band band{0, 0, 20, 20};
    kit_shape* top = Rect(5, 2, 10, 5);
    kit_shape* bottom = Rect(5, 12, 10, 15);
    // The gap is rows 5 to 11. Three ramp rows from each side take 5 to 7 and 9 to 11, which
    // leaves row 8 as the only untouched one.
    kit_shape* area = kit_region_union(top, bottom);
    band.paint(area, 200);
    aliasdv_ramp_edges(band.raster(), area, 128, 3, false);
    EXPECT_EQ(band.at(6, 5), 100) << "below the first part";
    EXPECT_EQ(band.at(6, 11), 100) << "above the second part";
    EXPECT_EQ(band.at(6, 8), 0) << "the gap's middle row";
    EXPECT_EQ(band.at(4, 13), 100) << "the second part's left edge";
    EXPECT_EQ(band.at(6, 15), 100) << "below the second part";
    // The union is a region of its own, so its two sources are released as well.
    for (kit_shape* s : {top, bottom, area}) kit_destroy(&s->header);
}

TEST_F(AliasdvRampTest, ThirtyTwoBitPixelsRampEachByte) {
    std::vector<uint8_t> pixels(4 * 8 * 1, 0);
    // The stride is in bytes, 8 pixels of 4 bytes each, while the bounds count pixels.
    kit_band_raster raster{pixels.data(), 32, 32, 0, 8, 0, 1, {0, 0}};
    for (int x = 4; x < 8; ++x)
        for (int b = 0; b < 4; ++b) pixels[size_t(4 * x + b)] = uint8_t(40 * (b + 1));
    kit_shape* area = Rect(4, 0, 8, 1);
    aliasdv_ramp_edges(raster, area, 128, 3, false);
    // Pixel 3 is the first one left of the area. Its bytes are 20, 40, 60 and 80, each half of its
    // own neighbour byte, which shows that nothing carries between bytes.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(pixels[size_t(4 * 3 + b)], 20 * (b + 1));
    kit_destroy(&area->header);
}

}  // namespace

// ---- The device on the scripted kit ------------------------------------------------------
namespace {

// The kit below: paints each fill's path box into an 8-bit band with 200 and
// answers the page-device and clip queries for it.
struct PlaybackKit {
    dualres_state state{};
    Band band{0, 0, 20, 20};
    kit_band_rasters rasters{};
    kit_box path{};
}* g_kit = nullptr;

kit_shape* BoxRegion(const kit_box& b) { return kit_region_box(&b); }

// The procs are captureless lambdas, since the table holds plain function pointers. They reach the
// test's state through g_kit, which has to be set before any of them runs.
device_procs PlaybackProcs() {
    device_procs p{};
    // Only the bounding box is kept, so the fills here are rectangles. A later fill or clip query
    // uses the last path sent.
    p.path = [](kit_device*, kit_path* path, int) {
        g_kit->path = path->bbox;
        return 0;
    };
    p.fill = [](kit_device*, int) {
        kit_shape* area = BoxRegion(g_kit->path);
        g_kit->band.paint(area, 200);
        kit_destroy(&area->header);
        return 0;
    };
    p.user = [](kit_device*, uint32_t number, void* data, int length) {
        if (number == KIT_MSG_PAGE_DEVICE) {
            kit_page_device_reply reply{};
            reply.priv = &g_kit->state;
            // The raster is taken anew at each query because a test may replace the band, and with
            // it the pixel buffer.
            g_kit->rasters.band = g_kit->band.raster();
            reply.bands = &g_kit->rasters;
            // The caller's length caps the copy, so a shorter reply buffer isn't overrun.
            std::memcpy(data, &reply, size_t(std::min(length, int(sizeof reply))));
        } else if (number == KIT_MSG_CLIP) {
            kit_clip_reply reply{};
            // The clip is the whole band, so it cuts nothing off; the outline is the box of the
            // last path.
            reply.clip = BoxRegion({0, 0, 20, 20});
            reply.outline = BoxRegion(g_kit->path);
            std::memcpy(data, &reply, sizeof reply);
        }
        return 0;
    };
    return p;
}
const device_procs kPlayback = PlaybackProcs();

class AliasdvDeviceTest : public ::testing::Test {
  protected:
    fake_kit::FakeKit kit;
    PlaybackKit below;
    void SetUp() override {
        // Must come before the page starts, as the playback procs dereference g_kit.
        g_kit = &below;
        below.state.pass = DUALRES_PASS_CT;
        below.state.act = 128;
        below.state.acw = 3;
        below.state.acw2 = 2;
        below.state.astop = 0;
        ASSERT_EQ(kit_install(&kit.chain, &kPlayback, nullptr, nullptr), 0);
        // Installed second, over the playback device, so that the filter's calls down the chain
        // reach it.
        ASSERT_EQ(kit_install(&kit.chain, &aliasdv_procs, nullptr, nullptr), 0);
        ASSERT_EQ(kit.PageStart(), 0);
    }
    // Rect sends the path and Fill paints it, in that order. A failed ASSERT leaves only this
    // helper, not the calling test.
    void Fill(double x0, double y0, double x1, double y1) {
        ASSERT_EQ(kit.Rect(x0, y0, x1, y1), 0);
        ASSERT_EQ(kit.Fill(), 0);
    }
};

TEST_F(AliasdvDeviceTest, AContoneRunIsRampedWhenLineworkFollows) {
    ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_CT), 0);
    Fill(8, 8, 12, 12);
    Fill(12, 8, 14, 12);  // the run's union: 8 .. 14
    EXPECT_EQ(below.band.at(7, 10), 0) << "nothing until the run ends";
    // The end of the contone run triggers the ramps, once both fills are painted.
    ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_LW), 0);
    EXPECT_EQ(below.state.alias_mode, 2);
    EXPECT_EQ(below.band.at(7, 10), 100);
    EXPECT_EQ(below.band.at(5, 10), 25);
    EXPECT_EQ(below.band.at(12, 10), 200) << "no seam between the run's fills";
    EXPECT_EQ(below.band.at(14, 10), 100);
    // Linework collects nothing: the next LW ramps no more.
    Fill(2, 2, 4, 4);
    ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_LW), 0);
    // Column 1 borders the fill at 2 to 4 and would hold 100 if linework were collected.
    EXPECT_EQ(below.band.at(1, 3), 0);
}

TEST_F(AliasdvDeviceTest, NothingIsRampedInTheLineworkPassOrWithoutAThreshold) {
    for (const bool linework_pass : {true, false}) {
        SCOPED_TRACE(linework_pass);
        below.band = Band{0, 0, 20, 20};
        below.state.pass = linework_pass ? DUALRES_PASS_LW : DUALRES_PASS_CT;
        // Each case has just one reason not to ramp: the linework pass keeps the threshold at 128,
        // and the contone pass sets it to 0.
        below.state.act = linework_pass ? 128 : 0;
        // The page starts again after the state changes, so each case runs as a page of its own
        // with its own settings.
        ASSERT_EQ(kit.PageStart(), 0);
        ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_CT), 0);
        Fill(8, 8, 12, 12);
        ASSERT_EQ(kit.Message(KIT_MSG_SPLIT_LW), 0);
        EXPECT_EQ(below.band.at(7, 10), 0);
    }
}

}  // namespace
