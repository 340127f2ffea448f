/*
 * Checks what the raster engine leaves on the plates when colours are painted: knockout,
 * overprint, separations and their alternates, black generation, alpha and halftoned tints. Most
 * tests let RasterPage run the bands and read pixels well inside and outside the painted shape
 * through At, or the inked share through Coverage. The chunky pixel tests and the single
 * separation test hand the engine their own memory instead, begin and end the band themselves, and
 * look at the bytes after kit_raster_end_band. Expected 8-bit values are the ink fraction times
 * 255, rounded; RGB pages hold light, so there full ink reads 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "tests/riplib/kit/raster/RasterPage.h"

using namespace raster_test;

namespace {

// Plate numbers for At and for a band's separation. They index kPlates and Expect::plates too, so
// the three must keep one order.
enum { C, M, Y, K, SPOT };
const std::vector<std::string> kPlates = {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 185 C"};

// One row of expected ink, in the order of the enum above.
struct Expect {
    int plates[5];  // 8-bit ink in the middle of the object
};

// A 50 % CMYK background with a colour painted over its middle, on 8-bit plates.
RasterPage PaintOver(const kit_gstate& top, bool rgb_page = false) {
    // At 8 bits a plate value is the ink itself, with no screen in the way, so a single pixel is
    // enough to test.
    RasterPage page(rgb_page ? std::vector<std::string>{"Red", "Green", "Blue"} : kPlates, 40, 40, 8,
                    rgb_page ? KIT_MODEL_RGB : KIT_MODEL_CMYK);
    // The background is given in the page's own model, so one half reads 128 on the process plates
    // of either kind of page.
    const kit_gstate background = State(rgb_page ? Rgb(0.5, 0.5, 0.5) : Cmyk(0.5, 0.5, 0.5, 0.5));
    // EXPECT and not ASSERT here: gtest's ASSERT macros return without a value, and this function
    // has to return the page.
    EXPECT_TRUE(page.Render(40, [&](kit_raster* r) {
        Path all = Rect(0, 0, 40, 40), middle = Rect(10, 10, 30, 30);
        EXPECT_EQ(kit_raster_fill(r, all.get(), 0, &background), 0);
        EXPECT_EQ(kit_raster_fill(r, middle.get(), 0, &top), 0);
    }));
    return page;
}

// One half in 8 bits: 0.5 * 255 = 127.5, rounded up.
constexpr int kHalf = 128;

}  // namespace

// Knockout and overprint per plate: which plates a colour paints, and with what.
TEST(PlateColourTest, KnockoutOverprintAndOverprintMode) {
    struct Case {
        const char* what;
        kit_gstate state;
        Expect expect;
    };
    // The mode bit counts only together with the overprint bit; the case with KIT_PAINT_OPM alone
    // expects a plain knockout.
    const uint32_t op = KIT_PAINT_OVERPRINT_FILL, opm = KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OPM;
    // The background has 128 on the process plates and nothing on the spot, so 128 in a row means
    // the plate was left alone and 0 that it was knocked out. The other numbers are tints: 0.2
    // gives 51, 0.7 gives 178.5 and so 179, 0.1 gives 26, and gray 0.3 is 0.7 of black, again 179.
    const Case cases[] = {
        {"spot knocks out the process plates", State(Separation("PANTONE 185 C", 1)), {{0, 0, 0, 0, 255}}},
        {"spot with overprint keeps them",
         State(Separation("PANTONE 185 C", 1), op),
         {{kHalf, kHalf, kHalf, kHalf, 255}}},
        {"a stroke's overprint is not the fill's",
         State(Separation("PANTONE 185 C", 1), KIT_PAINT_OVERPRINT_STROKE),
         {{0, 0, 0, 0, 255}}},
        {"CMYK knocks out the spot", State(Cmyk(1, 0, 0, 0)), {{255, 0, 0, 0, 0}}},
        {"CMYK with overprint paints all process plates", State(Cmyk(1, 0, 0, 0), op), {{255, 0, 0, 0, 0}}},
        {"OPM 1 leaves zero components alone", State(Cmyk(1, 0, 0.2, 0), opm), {{255, kHalf, 51, kHalf, 0}}},
        {"OPM without overprint knocks out", State(Cmyk(1, 0, 0, 0), KIT_PAINT_OPM), {{255, 0, 0, 0, 0}}},
        {"a colorant not on the page goes through its alternate",
         State(Separation("Reflex Blue", 1, 1, 0.7, 0, 0.1)),
         {{255, 179, 0, 26, 0}}},
        {"a process name as Separation paints its plate", State(Separation("Magenta", 0.4)), {{0, 102, 0, 0, 0}}},
        {"None never marks", State(Separation("None", 1)), {{kHalf, kHalf, kHalf, kHalf, 0}}},
        {"All marks every plate", State(Separation("All", 1)), {{255, 255, 255, 255, 255}}},
        {"gray is black ink", State(Gray(0.3)), {{0, 0, 0, 179, 0}}},
        {"RGB: c = 1 - r, no black generation", State(Rgb(0.5, 0.25, 0.75)), {{kHalf, 191, 64, 0, 0}}},
        {"erase paints no ink even under overprint",
         [] {
             // The lambda needs no capture for op, as it is a constant known at compile time. Full
             // ink in the colour shows that the erase flag wins over it: the plates must read 0,
             // neither 255 nor the background's 128.
             kit_gstate gs = State(Cmyk(1, 1, 1, 1), op);
             gs.colour.erase = 1;
             return gs;
         }(),
         {{0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        RasterPage page = PaintOver(c.state);
        // A tolerance of one level leaves room for rounding of values such as 127.5.
        for (int p = 0; p < 5; ++p) EXPECT_NEAR(page.At(p, 20, 20), c.expect.plates[p], 1) << c.what << ", plate " << p;
        // Outside the object the background stays.
        EXPECT_NEAR(page.At(C, 5, 5), kHalf, 1) << c.what;
        EXPECT_EQ(page.At(SPOT, 5, 5), 0) << c.what;
    }
}

TEST(PlateColourTest, DeviceNOnPageColorantsOrThroughItsAlternate) {
    // The colour points at this space and does not hold it, so the space has to stay alive while
    // the colour is used, and a change to its colorants shows in the next state made from the same
    // colour.
    kit_colour_space space{};
    space.word = KIT_CS_DEVICEN | KIT_CS_CMYK;
    space.ncolorants = 2;
    space.colorants[0] = kit_name("PANTONE 185 C");
    space.colorants[1] = kit_name("Black");
    space.profile = -1;
    kit_colour colour = Cmyk(0, 0.5, 0, 0.25);  // the alternate's value
    colour.space = space.word;
    colour.cs = &space;
    colour.ntints = 2;
    // Tints are 16-bit, with 65535 for full ink: 32768 / 65535 * 255 is just above 127.5 and gives
    // 128.
    colour.tints[0] = 65535;
    colour.tints[1] = 32768;
    RasterPage on_page = PaintOver(State(colour));
    EXPECT_EQ(on_page.At(SPOT, 20, 20), 255);
    EXPECT_EQ(on_page.At(K, 20, 20), 128);
    // Magenta was 128 in the background. It is 0 here because the colour has no overprint and so
    // knocks out the plates it doesn't name.
    EXPECT_EQ(on_page.At(M, 20, 20), 0);

    // One name the page lacks sends the whole colour through the alternate, even though Black is
    // still a plate: black is now the alternate's 0.25, or 64, and not the tint's 128.
    space.colorants[0] = kit_name("Not On The Page");
    RasterPage alternate = PaintOver(State(colour));
    EXPECT_EQ(alternate.At(SPOT, 20, 20), 0);
    EXPECT_EQ(alternate.At(M, 20, 20), 128);
    EXPECT_EQ(alternate.At(K, 20, 20), 64);
}

TEST(PlateColourTest, ForcedBlackOverprintAndIgnoredOverprint) {
    RasterPage page(kPlates, 20, 20, 8);
    // No black in the background, so the black read later on the left comes from the black fill
    // alone.
    const kit_gstate background = State(Cmyk(0.5, 0.5, 0.5, 0));
    // This state carries no overprint flag, so only the page's black_overprint can keep the cyan
    // under it.
    const kit_gstate black = State(Cmyk(0, 0, 0, 1));
    const kit_gstate spot = State(Separation("PANTONE 185 C", 1), KIT_PAINT_OVERPRINT_FILL);
    auto draw = [&](kit_raster* r) {
        Path all = Rect(0, 0, 20, 20), left = Rect(0, 0, 10, 20), right = Rect(10, 0, 20, 20);
        kit_raster_fill(r, all.get(), 0, &background);
        kit_raster_fill(r, left.get(), 0, &black);
        kit_raster_fill(r, right.get(), 0, &spot);
    };
    // The same drawing is rendered twice, and only the setup differs between the two.
    page.setup.black_overprint = 1;
    ASSERT_TRUE(page.Render(20, draw));
    EXPECT_EQ(page.At(C, 5, 5), 128);  // black overprints
    EXPECT_EQ(page.At(K, 5, 5), 255);
    EXPECT_EQ(page.At(C, 15, 5), 128);  // the spot's own overprint still holds

    page.setup.black_overprint = 0;
    page.setup.ignore_overprint = 1;
    ASSERT_TRUE(page.Render(20, draw));
    EXPECT_EQ(page.At(C, 5, 5), 0);
    EXPECT_EQ(page.At(C, 15, 5), 0);  // CMYKOverprint false: everything knocks out
    EXPECT_EQ(page.At(SPOT, 15, 5), 255);
}

// 8-bit RGB pages hold light on their process planes: white is 255.
TEST(PlateColourTest, RgbPagesHoldLight) {
    RasterPage page = PaintOver(State(Cmyk(1, 0, 0, 0)), true);
    EXPECT_EQ(page.At(0, 20, 20), 0);  // cyan ink: no red light
    EXPECT_EQ(page.At(1, 20, 20), 255);
    EXPECT_EQ(page.At(2, 20, 20), 255);
    EXPECT_EQ(page.At(0, 5, 5), 128);

    // Nothing is drawn, so this 255 is the bare paper and not the result of a fill.
    RasterPage white(std::vector<std::string>{"Red", "Green", "Blue"}, 8, 8, 8, KIT_MODEL_RGB);
    ASSERT_TRUE(white.Render(8, [](kit_raster*) {}));
    EXPECT_EQ(white.At(1, 3, 3), 255);
}

// An engine of the model painting 8-bit chunky pixels of four samples into one
// band of 4 lines x 10 columns (its bytes 0xA5 until the band begins).
struct ChunkyBand {
    // Four lines of 40 bytes, 10 pixels of four samples each. The plane points into this memory
    // and the band at the plane, so the members must stay in this order, and the struct must be
    // used where it was made, not copied.
    std::vector<uint8_t> memory = std::vector<uint8_t>(40 * 4, 0xA5);
    kit_plane plane{memory.data(), 40, memory.size(), 0};
    kit_band band = BandOf(&plane, 1, 0, 3, 4, 10);
    kit_raster* r = nullptr;
    explicit ChunkyBand(int model, bool transparency = false) {
        // Static, so that the pointer put into the setup stays valid after the constructor
        // returns. Its one entry is null: the page has no named colorants.
        static const kit_nameobj* none[1] = {nullptr};
        kit_raster_setup setup{};
        setup.colour_model = model;
        setup.colorants = none;
        setup.bits = 8;
        setup.composite = 1;
        setup.samples = 4;
        setup.columns = 10;
        setup.xres = setup.yres = 300;
        setup.transparency = transparency;
        int error = 0;
        r = kit_raster_new(&setup, &error);
        // A constructor can't return an error, so a failure leaves r null, which the tests check
        // first. Setting it to null after the free also keeps the destructor from freeing the
        // raster twice.
        if (r != nullptr && kit_raster_begin_band(r, &band) != 0) {
            kit_raster_free(r);
            r = nullptr;
        }
    }
    ~ChunkyBand() { kit_raster_free(r); }
};

TEST(PlateColourTest, CompositeContoneChunkyPixels) {
    ChunkyBand b(KIT_MODEL_CMYK);
    ASSERT_NE(b.r, nullptr);
    const kit_gstate gs = State(Separation("PANTONE 185 C", 1, 0.2, 0.4, 0.6, 0.8));  // not a page colorant
    Path left = Rect(0, 0, 5, 4);
    ASSERT_EQ(kit_raster_fill(b.r, left.get(), 0, &gs), 0);
    ASSERT_EQ(kit_raster_end_band(b.r), 0);
    // The alternate's 0.2, 0.4, 0.6 and 0.8 times 255 are whole numbers, so the bytes can be
    // compared exactly.
    const uint8_t inked[4] = {51, 102, 153, 204}, clear[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&b.memory[40 + 4 * 2], inked, 4));
    EXPECT_EQ(0, std::memcmp(&b.memory[40 + 4 * 7], clear, 4));
}

// RGB pixels of four samples carry alpha in the fourth: 255 where a fill or an
// image paints, 0 on the paper.
TEST(PlateColourTest, FourSampleRgbPixelsCarryAlpha) {
    ChunkyBand b(KIT_MODEL_RGB);
    ASSERT_NE(b.r, nullptr);
    kit_raster* r = b.r;
    const kit_gstate red = State(Rgb(1, 0, 0));
    Path left = Rect(0, 0, 3, 4);
    ASSERT_EQ(kit_raster_fill(r, left.get(), 0, &red), 0);
    kit_image image{};
    image.kind = KIT_IMAGE_SAMPLED;
    image.width = image.height = 1;
    image.bits = 8;
    image.ncomponents = 1;
    image.space = KIT_CS_GRAY;
    image.decode[1] = 1;
    // Scales the single image pixel to 2 x 4 and moves it to x = 8, so it covers columns 8 and 9
    // on the band's four lines.
    image.matrix = {2, 0, 0, 4, 8, 0};
    ASSERT_EQ(DrawImage(r, image, {128}, State(Gray(0))), 0);
    ASSERT_EQ(kit_raster_end_band(r), 0);
    auto pixel = [&](int x) { return std::vector<int>(b.memory.begin() + 40 + 4 * x, b.memory.begin() + 44 + 4 * x); };
    EXPECT_EQ(pixel(1), (std::vector<int>{255, 0, 0, 255}));
    // Column 3 is the first one past the fill: white paper, yet with alpha 0, so white alone
    // doesn't tell paper from paint.
    EXPECT_EQ(pixel(3), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(pixel(9)[3], 255);
    EXPECT_EQ(pixel(9)[0], 128);
}

// On a page with transparency the alpha is what the objects cover: a fill of
// constant alpha one half gives half.
TEST(PlateColourTest, FourSampleRgbAlphaOfACompositedPage) {
    ChunkyBand b(KIT_MODEL_RGB, true);
    ASSERT_NE(b.r, nullptr);
    kit_gstate half = State(Rgb(1, 0, 0));
    half.transparency = {1, 0.5f, 0.5f, KIT_BLEND_NORMAL, 0};
    Path left = Rect(0, 0, 3, 4);
    ASSERT_EQ(kit_raster_fill(b.r, left.get(), 0, &half), 0);
    ASSERT_EQ(kit_raster_end_band(b.r), 0);
    EXPECT_NEAR(b.memory[40 + 4 * 1 + 3], 128, 1);
    // Green is 0 in the red and 255 in the paper, so half of each gives 127.5. The colour is
    // stored already mixed with white, beside its alpha.
    EXPECT_NEAR(b.memory[40 + 4 * 1 + 1], 128, 1);  // half red over white
    EXPECT_EQ(b.memory[40 + 4 * 5 + 3], 0);
}

// Halftoned tints give their ink within 3 points on every plate of a 1-bit page
// screened with the program's default screens.
TEST(PlateColourTest, HalftonedTintsOnEveryPlate) {
    for (double tint : {0.1, 0.5, 0.9}) {
        RasterPage page(kPlates, 300, 300, 1);
        // This fill has to come first: it has no overprint and would knock the spot out. The spot
        // overprints, so the process tints stay under it.
        const kit_gstate process = State(Cmyk(tint, tint, tint, tint));
        const kit_gstate spot = State(Separation("PANTONE 185 C", tint), KIT_PAINT_OVERPRINT_FILL);
        ASSERT_TRUE(page.Render(64, [&](kit_raster* r) {
            Path all = Rect(0, 0, 300, 300);
            kit_raster_fill(r, all.get(), 0, &process);
            kit_raster_fill(r, all.get(), 0, &spot);
        }));
        for (int p = 0; p < 5; ++p) EXPECT_NEAR(page.Coverage(p), tint, 0.03) << "plate " << p << " tint " << tint;
    }
}

// A separation rendered on its own (the per-plate writers) holds just that plate.
TEST(PlateColourTest, OneSeparationAtATime) {
    RasterPage page(kPlates, 16, 4, 8);
    int error = 0;
    kit_raster* r = kit_raster_new(&page.setup, &error);
    ASSERT_NE(r, nullptr);
    // The bytes start as 0xA5, so a 0 outside the fill shows that the engine cleared the plate.
    std::vector<uint8_t> memory(16 * 4, 0xA5);
    kit_plane plane{memory.data(), 16, memory.size(), 4};
    // The band asks for the spot plate alone, so one plane of 16 bytes a line is enough for a page
    // of five plates.
    kit_band band = BandOf(&plane, 1, 0, 3, 4, 16, SPOT);
    ASSERT_EQ(kit_raster_begin_band(r, &band), 0);
    const kit_gstate gs = State(Separation("PANTONE 185 C", 0.5));
    Path all = Rect(0, 0, 8, 4);
    ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &gs), 0);
    ASSERT_EQ(kit_raster_end_band(r), 0);
    EXPECT_EQ(memory[2], 128);
    EXPECT_EQ(memory[12], 0);
    // The plates are numbered 0 to 4, so 9 must be refused when the band begins. The earlier band
    // has been ended by then.
    band.separation = 9;
    EXPECT_EQ(kit_raster_begin_band(r, &band), KIT_E_rangecheck);
    kit_raster_free(r);
}

// The job's black generation and under-colour removal act on RGB colours (on
// min(c, m, y) of c = 1 - r and so on), and on nothing else: CMYK and gray keep
// their own black.
TEST(PlateColourTest, BlackGenerationAndUndercolourRemovalOfTheJob) {
    struct Case {
        const char* what;
        float generation, removal;  // curves f(x) = factor * x
        kit_gstate state;
        Expect expect;
    };
    // Rgb(0.2, 0.4, 0.6) is c 0.8, m 0.6, y 0.4, with a minimum of 0.4. In the first case black is
    // 0.5 * 0.4 = 0.2, or 51, and 0.2 comes off the others: 0.6, 0.4, 0.2, or 153, 102, 51. In the
    // second, black is 0.4, or 102, and removing -0.1 raises them to 0.9, 0.7, 0.5, or 230, 179,
    // 128.
    const Case cases[] = {
        {"half to black, half taken off", 0.5f, 0.5f, State(Rgb(0.2, 0.4, 0.6)), {{153, 102, 51, 51, 0}}},
        {"a negative removal adds to c, m and y", 1.0f, -0.25f, State(Rgb(0.2, 0.4, 0.6)), {{230, 179, 128, 102, 0}}},
        {"CMYK keeps its black", 1.0f, 1.0f, State(Cmyk(0.5, 0.5, 0.5, 0.2)), {{128, 128, 128, 51, 0}}},
        {"gray is black ink alone", 1.0f, 1.0f, State(Gray(0.3)), {{0, 0, 0, 179, 0}}},
    };
    for (const Case& c : cases) {
        // Each curve is a table of 256 values over 0 to 1; a minimum of 0.4 falls on entry 102.
        // The setup holds bare pointers to these vectors, so they must outlive the render.
        std::vector<float> generation(256), removal(256);
        for (int i = 0; i < 256; ++i) {
            generation[size_t(i)] = c.generation * float(i) / 255;
            removal[size_t(i)] = c.removal * float(i) / 255;
        }
        RasterPage page(kPlates, 40, 40, 8);
        page.setup.black_generation = generation.data();
        page.setup.undercolor_removal = removal.data();
        ASSERT_TRUE(page.Render(40, [&](kit_raster* r) {
            Path middle = Rect(10, 10, 30, 30);
            EXPECT_EQ(kit_raster_fill(r, middle.get(), 0, &c.state), 0);
        }));
        for (int p = 0; p < 5; ++p) EXPECT_NEAR(page.At(p, 20, 20), c.expect.plates[p], 1) << c.what << ", plate " << p;
    }
}
