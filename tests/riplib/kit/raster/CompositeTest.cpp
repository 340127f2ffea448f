// Compositing on pages that paint with transparency: constant alpha, blend
// modes, groups and soft masks, in the plates' own inks or a group's own space.
#include <gtest/gtest.h>

#include "riplib/kit/api/kit_paint.h"
#include "tests/riplib/kit/raster/RasterPage.h"

using namespace raster_test;

namespace {

enum { C, M, Y, K };
const std::vector<std::string> kPlates = {"Cyan", "Magenta", "Yellow", "Black"};

kit_gstate Transparent(const kit_colour& colour, float alpha, int mode = KIT_BLEND_NORMAL, int mask = 0) {
    kit_gstate gs = State(colour);
    gs.transparency = {1, alpha, alpha, mode, mask};
    return gs;
}

// An 8-bit page of 40 x 40 pixels with transparency whose left half is 50 % cyan.
RasterPage Paint(const std::function<void(kit_raster*)>& draw, bool transparency = true) {
    RasterPage page(kPlates, 40, 40, 8);
    page.setup.transparency = transparency ? 1 : 0;
    const kit_gstate backdrop = State(Cmyk(0.5, 0, 0, 0));
    EXPECT_TRUE(page.Render(20, [&](kit_raster* r) {
        Path left = Rect(0, 0, 20, 40);
        EXPECT_EQ(kit_raster_fill(r, left.get(), 0, &backdrop), 0);
        draw(r);
    }));
    return page;
}

void Fill(kit_raster* r, double x0, double y0, double x1, double y1, const kit_gstate& gs) {
    Path path = Rect(x0, y0, x1, y1);
    EXPECT_EQ(kit_raster_fill(r, path.get(), 0, &gs), 0);
}

kit_group Group(int op, bool isolated = false, bool knockout = false) {
    kit_group g{};
    g.op = op;
    g.isolated = isolated;
    g.knockout = knockout;
    g.box = {0, 0, 40, 40};
    for (int i = 0; i < 256; ++i) g.transfer[i] = uint8_t(i);
    return g;
}

}  // namespace

// Full magenta over the cyan backdrop (left) and over bare paper (right), in
// each mode: blend modes act on light (1 - ink), and over paper, where
// nothing was painted, the source stands as it is.
TEST(CompositeTest, ConstantAlphaAndBlendModesOverBackdropAndPaper) {
    struct Case {
        const char* what;
        int mode;
        float alpha;
        int cyan, magenta;  // over the backdrop
        int paper_magenta;  // over paper
    };
    const Case cases[] = {
        {"normal at 50 %", KIT_BLEND_NORMAL, 0.5f, 64, 128, 128},
        {"multiply", KIT_BLEND_MULTIPLY, 1, 128, 255, 255},
        {"screen", KIT_BLEND_SCREEN, 1, 0, 0, 255},
        {"darken", KIT_BLEND_DARKEN, 1, 128, 255, 255},
        {"lighten", KIT_BLEND_LIGHTEN, 1, 0, 0, 255},
        {"difference", KIT_BLEND_DIFFERENCE, 1, 128, 0, 255},
        {"multiply at 50 %", KIT_BLEND_MULTIPLY, 0.5f, 128, 128, 128},
    };
    for (const Case& c : cases) {
        const RasterPage page =
            Paint([&](kit_raster* r) { Fill(r, 10, 10, 30, 30, Transparent(Cmyk(0, 1, 0, 0), c.alpha, c.mode)); });
        EXPECT_NEAR(page.At(C, 15, 20), c.cyan, 1) << c.what;
        EXPECT_NEAR(page.At(M, 15, 20), c.magenta, 1) << c.what;
        EXPECT_NEAR(page.At(M, 25, 20), c.paper_magenta, 1) << c.what;
        EXPECT_EQ(page.At(C, 5, 5), 128) << c.what << ": the backdrop outside";
    }
}

// Luminosity takes the backdrop's hue and saturation with the source's
// lightness (C, M and Y as the complements of R, G and B), and the source's
// black; Hue keeps the backdrop's black.
TEST(CompositeTest, NonSeparableModesTakeTheProcessPlatesTogether) {
    const RasterPage page = Paint(
        [&](kit_raster* r) { Fill(r, 0, 0, 20, 40, Transparent(Cmyk(0.3, 0.3, 0.3, 0.5), 1, KIT_BLEND_LUMINOSITY)); });
    EXPECT_NEAR(page.At(K, 10, 10), 128, 1);
    EXPECT_NEAR(page.At(C, 10, 10), 166, 1);
    EXPECT_NEAR(page.At(M, 10, 10), 38, 1);
    EXPECT_NEAR(page.At(Y, 10, 10), 38, 1);
    const RasterPage hue =
        Paint([&](kit_raster* r) { Fill(r, 0, 0, 20, 40, Transparent(Cmyk(0, 0, 0, 0.5), 1, KIT_BLEND_HUE)); });
    EXPECT_EQ(hue.At(K, 10, 10), 0) << "Hue keeps the backdrop's black";
}

// A knockout group of two 50 % squares: where they overlap the second
// replaces the first. An isolated group painted at 50 %: its opaque squares
// cover each other, and the group lies over the backdrop at half strength.
TEST(CompositeTest, KnockoutAndIsolatedGroups) {
    const kit_gstate opaque = State(Gray(1));
    const RasterPage knockout = Paint([&](kit_raster* r) {
        const kit_group begin = Group(KIT_GROUP_BEGIN, true, true), end = Group(KIT_GROUP_END);
        ASSERT_EQ(kit_raster_group(r, &begin, &opaque), 0);
        Fill(r, 22, 0, 32, 40, Transparent(Cmyk(0, 0, 1, 0), 0.5f));
        Fill(r, 28, 0, 38, 40, Transparent(Cmyk(0, 1, 0, 0), 0.5f));
        ASSERT_EQ(kit_raster_group(r, &end, &opaque), 0);
    });
    EXPECT_NEAR(knockout.At(Y, 25, 10), 128, 1);
    EXPECT_EQ(knockout.At(Y, 30, 10), 0) << "knocked out";
    EXPECT_NEAR(knockout.At(M, 30, 10), 128, 1);

    const RasterPage isolated = Paint([&](kit_raster* r) {
        const kit_group begin = Group(KIT_GROUP_BEGIN, true), end = Group(KIT_GROUP_END);
        ASSERT_EQ(kit_raster_group(r, &begin, &opaque), 0);
        Fill(r, 10, 0, 30, 40, State(Cmyk(0, 1, 0, 0)));
        Fill(r, 15, 0, 30, 40, State(Cmyk(0, 1, 0, 0)));
        const kit_gstate half = Transparent(Gray(1), 0.5f);
        ASSERT_EQ(kit_raster_group(r, &end, &half), 0);
    });
    EXPECT_NEAR(isolated.At(M, 12, 10), 128, 1);
    EXPECT_NEAR(isolated.At(M, 17, 10), 128, 1) << "the overlap is no darker";
    EXPECT_NEAR(isolated.At(C, 17, 10), 64, 1) << "the backdrop shows through";
}

// Groups with a colour space of their own on CMYK plates with a spot: an
// isolated Gray or RGB group composites its content in that space and turns
// its result into the plates at its end as the page turns such colours
// (c = 1 - r ..., with the job's black generation), spots kept on their plate
// (a spot is subtractive in any group: Difference inverts its ink); a group
// that is not isolated blends in its backdrop's inks whatever its space.
TEST(CompositeTest, IsolatedGroupsBlendInTheirOwnColourSpace) {
    const std::vector<std::string> plates = {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 185 C"};
    std::vector<float> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[size_t(i)] = float(i / 255.0);
    const kit_gstate rgb_blue = State(Rgb(0.2, 0.6, 0.9));
    const kit_gstate white_difference = Transparent(Rgb(1, 1, 1), 1, KIT_BLEND_DIFFERENCE);
    struct Case {
        const char* what;
        int space;
        bool isolated;
        bool black_generation;
        std::vector<kit_gstate> content;
        int inks[5];  // C, M, Y, K, spot
    };
    const Case cases[] = {
        {"RGB: Difference of white inverts the light",
         KIT_CS_RGB,
         true,
         false,
         {rgb_blue, white_difference},
         {51, 153, 230, 0, 255}},
        {"the plates' inks: it inverts black too",
         0,
         true,
         false,
         {rgb_blue, white_difference},
         {51, 153, 230, 255, 255}},
        {"not isolated: the backdrop's inks",
         KIT_CS_RGB,
         false,
         false,
         {rgb_blue, white_difference},
         {51, 153, 230, 255, 255}},
        {"Gray: red is its luminosity", KIT_CS_GRAY, true, false, {State(Rgb(1, 0, 0))}, {0, 0, 0, 179, 0}},
        {"RGB: a spot keeps its plate",
         KIT_CS_RGB,
         true,
         false,
         {State(Separation("PANTONE 185 C", 0.6)), State(Rgb(1, 0, 0), KIT_PAINT_OVERPRINT_FILL)},
         {0, 255, 255, 0, 153}},
        {"RGB: black by the job's black generation", KIT_CS_RGB, true, true, {State(Rgb(0, 0, 0))}, {0, 0, 0, 255, 0}},
    };
    for (const Case& c : cases) {
        RasterPage page(plates, 40, 40, 8);
        page.setup.transparency = 1;
        if (c.black_generation) page.setup.black_generation = page.setup.undercolor_removal = ramp.data();
        ASSERT_TRUE(page.Render(20, [&](kit_raster* r) {
            kit_group begin = Group(KIT_GROUP_BEGIN, c.isolated), end = Group(KIT_GROUP_END);
            begin.space = c.space;
            const kit_gstate opaque = State(Gray(1));
            ASSERT_EQ(kit_raster_group(r, &begin, &opaque), 0);
            for (const kit_gstate& gs : c.content) Fill(r, 0, 0, 40, 40, gs);
            ASSERT_EQ(kit_raster_group(r, &end, &opaque), 0);
        }));
        for (int p = 0; p < 5; ++p)
            EXPECT_NEAR(page.At(p, 30, 10), c.inks[p], 1) << c.what << ": " << plates[size_t(p)];
    }
    // Its converted result lies at its alpha over the backdrop and over paper.
    const RasterPage half = Paint([&](kit_raster* r) {
        kit_group begin = Group(KIT_GROUP_BEGIN, true), end = Group(KIT_GROUP_END);
        begin.space = KIT_CS_RGB;
        const kit_gstate opaque = State(Gray(1)), at_half = Transparent(Gray(1), 0.5f);
        ASSERT_EQ(kit_raster_group(r, &begin, &opaque), 0);
        Fill(r, 0, 0, 40, 40, State(Rgb(1, 0, 0)));
        ASSERT_EQ(kit_raster_group(r, &end, &at_half), 0);
    });
    EXPECT_NEAR(half.At(C, 10, 10), 64, 1);
    EXPECT_NEAR(half.At(M, 10, 10), 128, 1);
    EXPECT_NEAR(half.At(M, 30, 10), 128, 1);
    EXPECT_EQ(half.At(C, 30, 10), 0);
}

// A luminosity mask of 50 % gray over a black backdrop, and an alpha mask of
// a 50 % square: black under either inks half where the mask's content lies,
// and nothing (luminosity of black, alpha 0) elsewhere.
TEST(CompositeTest, LuminosityAndAlphaSoftMasks) {
    for (const bool luminosity : {true, false}) {
        const kit_gstate opaque = State(Gray(1));
        const RasterPage page = Paint([&](kit_raster* r) {
            kit_group begin = Group(KIT_SOFT_MASK_BEGIN), end = Group(KIT_SOFT_MASK_END);
            end.mask = 7;
            end.luminosity = luminosity;
            end.backdrop = 0;
            ASSERT_EQ(kit_raster_group(r, &begin, &opaque), 0);
            if (luminosity) Fill(r, 0, 0, 40, 20, State(Gray(0.5)));
            else Fill(r, 0, 0, 40, 20, Transparent(Gray(0), 0.5f));
            ASSERT_EQ(kit_raster_group(r, &end, &opaque), 0);
            Fill(r, 0, 0, 40, 40, Transparent(Cmyk(0, 0, 0, 1), 1, KIT_BLEND_NORMAL, 7));
        });
        EXPECT_NEAR(page.At(K, 30, 10), 128, 1) << luminosity;
        EXPECT_EQ(page.At(K, 30, 30), 0) << luminosity;
        EXPECT_NEAR(page.At(C, 10, 10), 64, 1) << luminosity;
        EXPECT_EQ(page.At(C, 10, 30), 128) << luminosity << ": the mask's content paints nothing";
    }
}

// Without transparency in its setup the engine paints opaque and ignores groups.
TEST(CompositeTest, APageWithoutTransparencyPaintsOpaque) {
    const RasterPage page = Paint(
        [&](kit_raster* r) {
            const kit_group begin = Group(KIT_GROUP_BEGIN, true, true);
            const kit_gstate gs = State(Gray(1));
            EXPECT_EQ(kit_raster_group(r, &begin, &gs), 0);
            Fill(r, 10, 10, 30, 30, State(Cmyk(0, 1, 0, 0)));
        },
        false);
    EXPECT_EQ(page.At(M, 15, 20), 255);
    EXPECT_EQ(page.At(C, 15, 20), 0);
}

// On 1-bit plates the composited inks are screened as any tint: a 50 % black
// over the whole page, painted in bands, inks about half its pixels.
TEST(CompositeTest, OneBitPlatesScreenTheCompositedInk) {
    RasterPage page(kPlates, 64, 64, 1);
    page.setup.transparency = 1;
    ASSERT_TRUE(page.Render(16, [&](kit_raster* r) { Fill(r, 0, 0, 64, 64, Transparent(Cmyk(0, 0, 0, 1), 0.5f)); }));
    EXPECT_NEAR(page.Coverage(K), 0.5, 0.05);
    EXPECT_EQ(page.Coverage(C), 0);
}
