// A band whose stop is set ends its painting and is not screened; a stop that
// stays clear changes nothing in the plates.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "tests/riplib/kit/raster/RasterPage.h"

using namespace raster_test;

namespace {

const std::vector<std::string> kPlates = {"Cyan", "Magenta", "Yellow", "Black"};
// Kept at namespace scope so that the pointer Shade puts in its record stays valid during the
// call.
const std::vector<uint16_t> kRamp = {0, 65535};

// Covers the whole 64 x 64 page, so there is something to paint in every band.
int Fill(kit_raster* r) {
    Path all = Rect(0, 0, 64, 64);
    const kit_gstate gs = State(Cmyk(0.5, 0, 0, 0));
    return kit_raster_fill(r, all.get(), 0, &gs);
}
// Pushes without popping, so in a draw that runs all of kPaints the image and shading come after
// it with the clip still pushed.
int Clip(kit_raster* r) {
    Path circle = Circle(32, 32, 30);
    return kit_raster_clip_push(r, circle.get(), 0);
}
int Image(kit_raster* r) {
    // Two samples at 32 pixels each span the 64-pixel page both ways.
    const kit_image image = SampledImage(2, 2, KIT_CS_GRAY, 1, 8, {32, 0, 0, 32, 0, 0});
    return DrawImage(r, image, {0, 255, 128, 64}, State(Gray(0)));
}
int Shade(kit_raster* r) {
    kit_shading s{};
    s.type = KIT_SHADING_AXIAL;
    s.space = KIT_CS_GRAY;
    s.ncomponents = 1;
    s.bits = 16;
    s.nsamples = int(kRamp.size());
    s.samples = kRamp.data();
    // The other coordinates stay 0, so the axis runs from (0, 0) to (64, 0) and gray rises from
    // black at the left to white at the right.
    s.coords[2] = 64;
    s.bbox = {0, 0, 64, 64};
    const kit_gstate gs = State(Gray(0));
    return kit_raster_shading(r, &s, &gs);
}

// A transparency group over the page (only pages with transparency have them).
int Group(kit_raster* r) {
    kit_group group{};
    // Only opens the group. The stop test still expects the first band to end without error, as it
    // counts on a second draw.
    group.op = KIT_GROUP_BEGIN;
    group.box = {0, 0, 64, 64};
    const kit_gstate gs = State(Gray(0));
    return kit_raster_group(r, &group, &gs);
}

struct Paint {
    const char* name;
    int (*paint)(kit_raster*);
    bool transparent_only;
};
// The functions share one signature and return the engine's code, so the tests can compare every
// kind of paint with the same expected value.
const Paint kPaints[] = {{"fill", Fill, false},
                         {"clip", Clip, false},
                         {"image", Image, false},
                         {"shading", Shade, false},
                         {"group", Group, true}};

TEST(RasterStopTest, AStoppedBandEndsEveryPaintAndIsNotScreened) {
    for (int transparency : {0, 1}) {
        for (int bits : {1, 8}) {
            for (const Paint& p : kPaints) {
                if (p.transparent_only && transparency == 0) continue;
                SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(bits) + "-bit" +
                             (transparency ? ", with transparency" : ""));
                RasterPage page(kPlates, 64, 64, bits);
                std::atomic<bool> stop{false};
                // Must be set before Render, which hands the setup to the engine; `stop` is
                // declared in the same scope and outlives the call.
                page.setup.stop = &stop;
                page.setup.transparency = transparency;
                int painted = 0;
                // The stop comes in the second band: its paint and its end give interrupt.
                const bool whole = page.Render(32, [&](kit_raster* r) {
                    // The first draw sees painted = 0 and leaves the stop clear; the second sees 1
                    // and sets it. By then the band has begun, so the paint itself has to notice
                    // the stop.
                    stop = painted > 0;
                    EXPECT_EQ(p.paint(r), painted > 0 ? int(KIT_E_interrupt) : 0);
                    ++painted;
                });
                EXPECT_FALSE(whole);
                // 64 lines in bands of 32 make two bands. A count of 2 shows that the second one
                // did begin, so Render's false comes from its end.
                EXPECT_EQ(painted, 2);
            }
        }
    }
}

TEST(RasterStopTest, AStopThatStaysClearPaintsThePlatesAsWithoutOne) {
    for (int bits : {1, 8}) {
        SCOPED_TRACE(bits);
        const auto draw = [](kit_raster* r) {
            for (const Paint& p : kPaints) {
                // Transparency stays 0 on both pages here, so the group is left out.
                if (!p.transparent_only) {
                    EXPECT_EQ(p.paint(r), 0) << p.name;
                }
            }
        };
        RasterPage plain(kPlates, 64, 64, bits), watched(kPlates, 64, 64, bits);
        std::atomic<bool> stop{false};
        watched.setup.stop = &stop;
        // Bands of 20 split the 64 lines into 20, 20, 20 and 4, so a short last band is compared
        // too.
        ASSERT_TRUE(plain.Render(20, draw));
        ASSERT_TRUE(watched.Render(20, draw));
        for (size_t c = 0; c < kPlates.size(); ++c) EXPECT_EQ(plain.Plane(int(c)), watched.Plane(int(c))) << c;
        // Without this, two blank pages would also pass the comparison above.
        EXPECT_GT(plain.Coverage(3), 0.0);  // the shading on the black plate
    }
}

}  // namespace
