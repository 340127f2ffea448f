// Axial and radial shadings: smooth plates from the samples, the PDF extension
// and circle rules, clipping and the plate rules of flat colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "tests/riplib/kit/raster/RasterPage.h"

using namespace raster_test;

namespace {

enum { C, M, Y, K, SPOT };
const std::vector<std::string> kPlates = {"Cyan", "Magenta", "Yellow", "Black", "Spot"};

// A Separation space whose alternate gives tint x (0.2, 0, 0, 0).
kit_colour_space SeparationSpace(const char* name) {
    kit_colour_space cs{};
    cs.word = KIT_CS_SEPARATION | KIT_CS_CMYK;
    cs.ncolorants = 1;
    cs.colorants[0] = kit_name(name);
    cs.profile = -1;
    cs.to_process = [](const kit_colour_space*, const float* tint, kit_colour* out) {
        out->cmyk[0] = uint16_t(std::lround(65535 * (1 - 0.2 * tint[0])));
        out->cmyk[1] = out->cmyk[2] = out->cmyk[3] = 0xFFFF;
    };
    return cs;
}

// Tints 0 .. 1 in `count` 16-bit samples.
std::vector<uint16_t> Ramp(int count) {
    std::vector<uint16_t> tints;
    for (int i = 0; i < count; ++i) tints.push_back(uint16_t(std::lround(65535.0 * i / (count - 1))));
    return tints;
}

kit_shading Shading(int type, kit_colour_space* cs, const std::vector<uint16_t>& samples, std::vector<double> coords,
                    bool extend) {
    return ShadingOf(type, cs, samples, coords, extend, {0, 0, 100, 100});
}

// A page with a 50 % cyan background and the shading over it.
RasterPage Paint(const kit_shading& s, uint32_t paint_flags = 0, int bits = 8, const kit_box* clip = nullptr) {
    RasterPage page(kPlates, 100, 100, bits);
    const kit_gstate background = State(Cmyk(0.5, 0, 0, 0)), shading = State(Gray(0), paint_flags);
    EXPECT_TRUE(page.Render(30, [&](kit_raster* r) {
        Path all = Rect(0, 0, 100, 100);
        EXPECT_EQ(kit_raster_fill(r, all.get(), 0, &background), 0);
        if (clip != nullptr) {
            Path c = Rect(clip->x0, clip->y0, clip->x1, clip->y1);
            EXPECT_EQ(kit_raster_clip_push(r, c.get(), 0), 0);
        }
        EXPECT_EQ(kit_raster_shading(r, &s, &shading), 0);
    }));
    return page;
}

TEST(ShadingTest, AxialTintRisesSteadilyAlongTheAxisOnItsPlate) {
    kit_colour_space spot = SeparationSpace("Spot");
    const auto tints = Ramp(5);  // few samples: the values between them are blended
    const RasterPage page = Paint(Shading(KIT_SHADING_AXIAL, &spot, tints, {20, 0, 80, 0}, false));
    int previous = -1;
    for (int x = 20; x < 80; ++x) {
        const int v = page.At(SPOT, x, 50);
        EXPECT_GE(v, previous) << "x " << x;
        EXPECT_LE(v - previous, 8) << "no steps between samples, x " << x;
        previous = v;
        EXPECT_EQ(page.At(C, x, 50), 0) << "knocked out, x " << x;
    }
    EXPECT_LE(page.At(SPOT, 20, 50), 3);
    EXPECT_GE(page.At(SPOT, 79, 50), 252);
    // Iso-lines across the axis; nothing painted beyond its ends without extension.
    EXPECT_EQ(page.At(SPOT, 50, 5), page.At(SPOT, 50, 95));
    EXPECT_EQ(page.At(SPOT, 10, 50), 0);
    EXPECT_EQ(page.At(C, 10, 50), 128);
    EXPECT_EQ(page.At(C, 90, 50), 128);
}

TEST(ShadingTest, ExtendCarriesTheEndColoursToTheBox) {
    kit_colour_space spot = SeparationSpace("Spot");
    const auto tints = Ramp(2);
    const RasterPage page = Paint(Shading(KIT_SHADING_AXIAL, &spot, tints, {20, 0, 80, 0}, true));
    EXPECT_EQ(page.At(SPOT, 2, 50), 0);
    EXPECT_EQ(page.At(C, 2, 50), 0) << "the start colour knocks out the background";
    EXPECT_EQ(page.At(SPOT, 97, 50), 255);
}

TEST(ShadingTest, ASpotThePageLacksGoesThroughItsAlternate) {
    kit_colour_space other = SeparationSpace("Reflex Blue");
    const auto tints = Ramp(2);
    const RasterPage page = Paint(Shading(KIT_SHADING_AXIAL, &other, tints, {0, 0, 100, 0}, false));
    EXPECT_NEAR(page.At(C, 99, 50), 51, 1);  // 0.2 at full tint
    EXPECT_NEAR(page.At(C, 50, 50), 26, 1);
    EXPECT_EQ(page.At(SPOT, 99, 50), 0);
}

TEST(ShadingTest, OverprintKeepsTheOtherPlates) {
    kit_colour_space spot = SeparationSpace("Spot");
    const auto tints = Ramp(2);
    const RasterPage page =
        Paint(Shading(KIT_SHADING_AXIAL, &spot, tints, {0, 0, 100, 0}, false), KIT_PAINT_OVERPRINT_FILL);
    EXPECT_EQ(page.At(C, 50, 50), 128);
    EXPECT_NEAR(page.At(SPOT, 50, 50), 128, 2);
}

TEST(ShadingTest, RadialRingsFollowTheDistanceFromTheCentre) {
    // Gray from black at the centre to white at radius 40: black ink falls with the distance.
    std::vector<uint16_t> gray = Ramp(9);
    const RasterPage page = Paint(Shading(KIT_SHADING_RADIAL, nullptr, gray, {50, 50, 0, 50, 50, 40}, false));
    for (int d : {5, 15, 25, 35}) {
        const int right = page.At(K, 50 + d, 50), below = page.At(K, 50, 50 + d),
                  diagonal = page.At(K, 50 + int(d / std::sqrt(2.0)), 50 + int(d / std::sqrt(2.0)));
        EXPECT_NEAR(right, below, 1) << "distance " << d;
        EXPECT_NEAR(right, diagonal, 12) << "distance " << d;
        EXPECT_NEAR(right, 255 * (1 - (d + 0.5) / 40.0), 4) << "distance " << d;
    }
    // Outside the outer circle nothing is painted without extension.
    EXPECT_EQ(page.At(K, 95, 50), 0);
    EXPECT_EQ(page.At(C, 95, 50), 128);
    EXPECT_EQ(page.At(C, 60, 50), 0);
}

TEST(ShadingTest, RadialBetweenTwoCirclesPaintsTheConeOnly) {
    // From a small circle at the left to a large one at the right, extended:
    // the cone they sweep, and past the large circle; nothing left of the cone's tip.
    std::vector<uint16_t> gray = Ramp(2);
    const RasterPage page = Paint(Shading(KIT_SHADING_RADIAL, nullptr, gray, {30, 50, 5, 70, 50, 20}, true));
    EXPECT_EQ(page.At(C, 2, 50), 128) << "behind the tip the shading paints nothing";
    EXPECT_EQ(page.At(C, 30, 50), 0);
    EXPECT_EQ(page.At(K, 97, 50), 0) << "beyond the end circle: its colour, white";
    EXPECT_EQ(page.At(C, 97, 50), 0);
    EXPECT_GT(page.At(K, 30, 50), page.At(K, 60, 50));
}

TEST(ShadingTest, ClipAndBoxBoundThePaint) {
    kit_colour_space spot = SeparationSpace("Spot");
    const auto tints = Ramp(2);
    kit_shading s = Shading(KIT_SHADING_AXIAL, &spot, tints, {0, 0, 100, 0}, true);
    s.bbox = {0, 0, 100, 60};
    const kit_box clip = {40, 0, 100, 100};
    const RasterPage page = Paint(s, 0, 8, &clip);
    EXPECT_EQ(page.At(SPOT, 30, 30), 0);
    EXPECT_EQ(page.At(C, 30, 30), 128);
    EXPECT_GT(page.At(SPOT, 50, 30), 0);
    EXPECT_EQ(page.At(SPOT, 50, 70), 0);
    EXPECT_EQ(page.At(C, 50, 70), 128);
}

TEST(ShadingTest, OneBitPlatesAreScreenedFromTheSmoothValues) {
    kit_colour_space spot = SeparationSpace("Spot");
    const auto tints = Ramp(2);
    const RasterPage page = Paint(Shading(KIT_SHADING_AXIAL, &spot, tints, {0, 0, 100, 0}, false), 0, 1);
    auto inked = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = x0; x < x1; ++x) n += page.At(SPOT, x, y);
        return n / double((x1 - x0) * 100);
    };
    EXPECT_LT(inked(0, 25), inked(37, 63));
    EXPECT_LT(inked(37, 63), inked(75, 100));
    EXPECT_NEAR(inked(37, 63), 0.5, 0.15);
}

// Past 2^23 samples a pixel's place among them no longer fits 32 bits; the far
// end of such a shading still takes its last samples, not ones before the first.
TEST(ShadingTest, ManySamplesStillRiseToTheEnd) {
    kit_colour_space spot = SeparationSpace("Spot");
    const int count = (1 << 23) + (1 << 22);
    std::vector<uint8_t> tints(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) tints[size_t(i)] = uint8_t(int64_t(i) * 255 / (count - 1));
    kit_shading s = Shading(KIT_SHADING_AXIAL, &spot, {}, {0, 0, 8, 0}, false);
    s.bits = 8;
    s.nsamples = count;
    s.samples = tints.data();
    s.bbox = {0, 0, 8, 1};
    RasterPage page({"Spot"}, 8, 1, 8);
    const kit_gstate gs = State(Gray(0));
    ASSERT_TRUE(page.Render(1, [&](kit_raster* r) { EXPECT_EQ(kit_raster_shading(r, &s, &gs), 0); }));
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(page.At(0, x, 0), (x + 0.5) / 8 * 255, 1) << x;
}

TEST(ShadingTest, UnreadableRecordsAreRefused) {
    const auto tints = Ramp(2);
    kit_shading no_samples = Shading(KIT_SHADING_AXIAL, nullptr, tints, {0, 0, 10, 0}, false);
    no_samples.samples = nullptr;
    kit_shading bad_bits = no_samples;
    bad_bits.samples = tints.data();
    bad_bits.bits = 12;
    kit_shading cmyk_short = bad_bits;
    cmyk_short.bits = 16;
    cmyk_short.space = KIT_CS_CMYK;  // four components, one given
    RasterPage page(kPlates, 10, 10, 8);
    const kit_gstate gs = State(Gray(0));
    EXPECT_TRUE(page.Render(10, [&](kit_raster* r) {
        for (const kit_shading* s : {&no_samples, &bad_bits, &cmyk_short})
            EXPECT_EQ(kit_raster_shading(r, s, &gs), KIT_E_rangecheck);
    }));
}

}  // namespace
