// 1-bit plates screened as they are painted against plates painted in 8-bit
// planes and screened at each band's end: a pixel's bit depends on its last
// value alone, so both give the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "riplib/kit/api/kit_objects.h"
#include "tests/riplib/kit/raster/RasterPage.h"

using namespace raster_test;

namespace {

const std::vector<std::string> kPlates = {"Cyan", "Magenta", "Yellow", "Black", "Spot"};

// Every kind of paint, overlapping, over lines and columns that are no whole
// number of bytes or words: tints, knockout and overprint, clips, a dashed
// stroke, glyphs, shapes, images (sampled, stencil, colour-keyed, under an
// explicit mask) and a shading.
void draw(kit_raster* r) {
    const kit_gstate tint = State(Cmyk(0.3, 0.6, 0.1, 0.2));
    const kit_gstate spot = State(Separation("Spot", 0.55), KIT_PAINT_OVERPRINT_FILL);
    const kit_gstate white = State(Cmyk(0, 0, 0, 0));
    const kit_gstate overprint = State(Cmyk(0, 0.8, 0, 0), KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OPM);
    Path background = Rect(3.2, 1.7, 199.4, 95.1), circle = Circle(71.3, 47.9, 41.2), clip = Circle(120, 50, 45);
    ASSERT_EQ(kit_raster_fill(r, background.get(), 0, &tint), 0);
    ASSERT_EQ(kit_raster_fill(r, circle.get(), 0, &spot), 0);
    Path hole = Rect(60.5, 30.5, 131.5, 40.5);
    ASSERT_EQ(kit_raster_fill(r, hole.get(), 0, &white), 0);
    Path band = Rect(0, 60, 203, 70);
    ASSERT_EQ(kit_raster_fill(r, band.get(), 0, &overprint), 0);

    kit_stroke_params stroke{};
    stroke.width = 2.3f;
    stroke.cap = 1;
    stroke.miter_limit = 10;
    stroke.ndash = 2;
    stroke.dash[0] = 7;
    stroke.dash[1] = 3;
    ASSERT_EQ(kit_raster_stroke(r, circle.get(), &stroke, &overprint), 0);
    Path glyph = Circle(0, -4, 3.5);
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(kit_raster_glyph(r, glyph.get(), {6.0 + 13.1 * i, 12.0 + 5.3 * i}, &tint), 0);
    std::vector<kit_span> spans;
    for (int y = 72; y < 90; ++y) spans.push_back({y, 140 + y % 7, 197 - y % 5});
    kit_shape shape{};
    shape.nspans = int(spans.size());
    shape.spans = spans.data();
    const kit_gstate black = State(Cmyk(0, 0, 0, 0.45));
    ASSERT_EQ(kit_raster_shape(r, &shape, &black), 0);

    ASSERT_EQ(kit_raster_clip_push(r, clip.get(), 0), 0);
    // A CMYK gradient of 16 x 12 samples, turned a little.
    std::vector<uint8_t> samples;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            for (uint8_t v : {uint8_t(16 * x), uint8_t(21 * y), uint8_t(255 - 16 * x), uint8_t(7 * (x + y))})
                samples.push_back(v);
        }
    }
    ASSERT_EQ(DrawImage(r, SampledImage(16, 12, KIT_CS_CMYK, 4, 8, {5.1, 1.2, -0.9, 5.3, 95.3, 11.9}), samples, tint),
              0);
    kit_raster_clip_pop(r);

    kit_image stencil{};
    stencil.kind = KIT_IMAGE_STENCIL;
    stencil.width = 8;
    stencil.height = 2;
    stencil.bits = 1;
    stencil.polarity = 1;
    stencil.matrix = {3.7, 0, 0, 9.1, 9.3, 70.2};
    ASSERT_EQ(DrawImage(r, stencil, {0xA5, 0x3C}, spot), 0);
    kit_image keyed = SampledImage(4, 4, KIT_CS_GRAY, 1, 8, {6.3, 0, 0, 6.1, 150.7, 5.2});
    keyed.mask_kind = KIT_IMAGE_COLOUR_KEY;
    keyed.key[1] = 90;  // samples 0 .. 90 are not painted
    ASSERT_EQ(DrawImage(r, keyed, {0, 40, 100, 200, 250, 30, 91, 120, 60, 180, 10, 255, 140, 70, 220, 5}, tint), 0);
    // Under an explicit mask of none and full alpha in a checkerboard.
    static const uint8_t checker[] = {0, 255, 255, 0, 0, 255, 255, 0, 0};
    kit_image mask{};
    mask.kind = KIT_IMAGE_MASK;
    mask.width = mask.height = 3;
    mask.bits = 8;
    mask.ncomponents = 1;
    mask.matrix = {9.5, 0, 0, 8.5, 20.5, 40.5};
    mask.mask_samples = checker;
    kit_image masked = SampledImage(1, 1, KIT_CS_GRAY, 1, 8, mask.matrix);
    masked.matrix.a *= 3;
    masked.matrix.d *= 3;
    masked.mask_kind = KIT_IMAGE_EXPLICIT_MASK;
    masked.mask = &mask;
    ASSERT_EQ(DrawImage(r, masked, {77}, tint), 0);

    // Spans of many words (one sample over most of the page) and of less than a
    // pixel (several samples to a pixel).
    ASSERT_EQ(DrawImage(r, SampledImage(2, 1, KIT_CS_CMYK, 4, 8, {150.3, 0, 0, 6.2, -20.7, 88.4}),
                        {40, 200, 0, 90, 250, 10, 130, 0}, tint),
              0);
    std::vector<uint8_t> fine;
    for (int i = 0; i < 60 * 5; ++i) fine.push_back(uint8_t(i * 37));
    ASSERT_EQ(DrawImage(r, SampledImage(60, 5, KIT_CS_GRAY, 1, 8, {23.5, 0, 0, 4.4, 160.2, 20.3}), fine, tint), 0);

    std::vector<uint16_t> ramp;
    for (int i = 0; i < 9; ++i) ramp.push_back(uint16_t(65535 * i / 8));
    const kit_shading shading =
        ShadingOf(KIT_SHADING_AXIAL, nullptr, ramp, {100, 0, 190, 30}, false, {101.3, 2.2, 190.6, 58.9});
    ASSERT_EQ(kit_raster_shading(r, &shading, &spot), 0);
}

TEST(ScreenedPaintTest, PlatesScreenedAsPaintedEqualPlatesScreenedAtTheBandsEnd) {
    for (int band_lines : {97, 13, 1}) {
        RasterPage late(kPlates, 203, 97, 1), painted(kPlates, 203, 97, 1);
        late.setup.contone_planes = 1;
        ASSERT_TRUE(late.Render(band_lines, draw));
        ASSERT_TRUE(painted.Render(band_lines, draw));
        for (int p = 0; p < int(kPlates.size()); ++p) {
            EXPECT_GT(painted.Coverage(p), 0.01) << kPlates[size_t(p)];
            EXPECT_LT(painted.Coverage(p), 0.9) << kPlates[size_t(p)];
            EXPECT_EQ(painted.Plane(p), late.Plane(p)) << kPlates[size_t(p)] << " in bands of " << band_lines;
        }
    }
}

// A plate's bits stay what they were where a band paints nothing over them,
// and a band's plates are cleared however the band memory was left.
TEST(ScreenedPaintTest, PlatesNothingPaintsAreClearInEveryBand) {
    RasterPage page(kPlates, 70, 30, 1);
    ASSERT_TRUE(page.Render(7, [](kit_raster* r) {
        const kit_gstate cyan = State(Cmyk(1, 0, 0, 0), KIT_PAINT_OVERPRINT_FILL);
        Path square = Rect(10, 10, 20, 20);
        ASSERT_EQ(kit_raster_fill(r, square.get(), 0, &cyan), 0);
    }));
    EXPECT_NEAR(page.Coverage(0), 100.0 / (70 * 30), 1e-9);
    for (int p = 1; p < int(kPlates.size()); ++p) EXPECT_EQ(page.Coverage(p), 0.0) << kPlates[size_t(p)];
}

}  // namespace
