#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_sanitizer.h"
#include "tests/riplib/kit/raster/RasterPage.h"

using namespace raster_test;

namespace {

enum { C, M, Y, K, GOLD };
const std::vector<std::string> kPlates = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};

// Colour spaces of the kind the page front end makes, with their own
// conversions: "Silver" (not a page colorant) is magenta in process, and an
// Indexed space of two entries, cyan and yellow.
void silver_to_process(const kit_colour_space*, const float* c, kit_colour* out) {
    out->cmyk[0] = out->cmyk[2] = out->cmyk[3] = 0xFFFF;
    out->cmyk[1] = uint16_t(0xFFFF - c[0] * 0xFFFF);
}
void indexed_to_process(const kit_colour_space*, const float* c, kit_colour* out) {
    out->cmyk[0] = out->cmyk[1] = out->cmyk[2] = out->cmyk[3] = 0xFFFF;
    out->cmyk[c[0] < 0.5f ? 0 : 2] = 0;
}
kit_colour_space g_gold{
    KIT_CS_SEPARATION | KIT_CS_CMYK, 1, {kit_name("Gold")}, nullptr, -1, nullptr, nullptr, nullptr, 0};
kit_colour_space g_silver{
    KIT_CS_SEPARATION | KIT_CS_CMYK, 1, {kit_name("Silver")}, nullptr, -1, silver_to_process, nullptr};
kit_colour_space g_indexed{KIT_CS_INDEXED | KIT_CS_CMYK, 0, {}, nullptr, -1, indexed_to_process, nullptr, nullptr, 0};

// A w x h image of the space over the 20 x 20 pixels at (10, 10), sample (0, 0)
// top left, Decode [0 1] per component (index values for Indexed).
kit_image Image(int w, int h, uint32_t space, int ncomponents, int bits, kit_colour_space* cs = nullptr) {
    return SampledImage(w, h, space, ncomponents, bits, {20.0 / w, 0, 0, 20.0 / h, 10, 10}, cs);
}

// A 1 x 1 image under a 2 x 1 mask of the given alphas.
kit_image Masked(uint32_t space, int mask_kind, const uint8_t* alphas) {
    static kit_image masks[2];
    kit_image& mask = masks[mask_kind == KIT_IMAGE_SOFT_MASK];
    mask = {};
    mask.kind = KIT_IMAGE_MASK;
    mask.width = 2;
    mask.height = 1;
    mask.bits = 8;
    mask.ncomponents = 1;
    mask.matrix = {10, 0, 0, 20, 10, 10};
    mask.mask_samples = alphas;
    kit_image image = Image(1, 1, space, 1, 8);
    image.mask_kind = mask_kind;
    image.mask = &mask;
    return image;
}
const uint8_t kHalfAndFull[] = {128, 255};
const uint8_t kNoneAndFull[] = {0, 255};

struct Ink {
    int plate, x, y, value;
};

struct Case {
    const char* name;
    std::function<kit_image()> image;
    std::vector<uint8_t> samples;
    kit_gstate gs;
    std::vector<Ink> inks;
};

// Below every image: 50 % black and 50 % gold over the whole page.
const kit_gstate kBackgroundK = State(Cmyk(0, 0, 0, 0.5));
const kit_gstate kBackgroundGold = State(Separation("Gold", 0.5), KIT_PAINT_OVERPRINT_FILL);

const kit_gstate kPlain = State(Cmyk(0, 0, 0, 1));
const kit_gstate kOverprint = State(Cmyk(0, 0, 0, 1), KIT_PAINT_OVERPRINT_FILL);
const kit_gstate kOverprintOpm = State(Cmyk(0, 0, 0, 1), KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OPM);

// Left half at (15, 20), right half at (25, 20); top half (20, 15), bottom (20, 25); outside (5, 5).
const Case kCases[] = {
    {"CmykSamplesIntoTheirPlatesKnockingOutTheRest",
     [] { return Image(2, 1, KIT_CS_CMYK, 4, 8); },
     {255, 0, 0, 0, 0, 128, 0, 64},
     kPlain,
     {{C, 15, 20, 255},
      {M, 15, 20, 0},
      {K, 15, 20, 0},
      {GOLD, 15, 20, 0},
      {M, 25, 20, 128},
      {K, 25, 20, 64},
      {C, 25, 20, 0},
      {K, 5, 5, 128},
      {GOLD, 5, 5, 128}}},
    {"OverprintLeavesTheColorantsTheSpaceLacks",
     [] { return Image(1, 1, KIT_CS_CMYK, 4, 8); },
     {255, 0, 0, 0},
     kOverprint,
     {{C, 20, 20, 255}, {K, 20, 20, 0}, {GOLD, 20, 20, 128}}},
    {"OverprintModeOneLeavesZeroComponents",
     [] { return Image(1, 1, KIT_CS_CMYK, 4, 8); },
     {255, 0, 0, 0},
     kOverprintOpm,
     {{C, 20, 20, 255}, {K, 20, 20, 128}, {GOLD, 20, 20, 128}}},
    {"OneBitGrayThroughAnInvertingDecode",
     [] {
         kit_image image = Image(2, 1, KIT_CS_GRAY, 1, 1);
         image.decode[0] = 1;
         image.decode[1] = 0;
         return image;
     },
     {0x40},
     kPlain,
     {{K, 15, 20, 0}, {K, 25, 20, 255}}},
    {"TwoBitGray",
     [] { return Image(4, 1, KIT_CS_GRAY, 1, 2); },
     {0x1B},
     kPlain,
     {{K, 11, 20, 255}, {K, 16, 20, 170}, {K, 21, 20, 85}, {K, 26, 20, 0}}},
    {"FourBitGray", [] { return Image(2, 1, KIT_CS_GRAY, 1, 4); }, {0x0F}, kPlain, {{K, 15, 20, 255}, {K, 25, 20, 0}}},
    {"SixteenBitGrayReadAtItsFullDepth",
     [] { return Image(2, 1, KIT_CS_GRAY, 1, 16); },
     {0x80, 0x00, 0x00, 0x7F},
     kPlain,
     {{K, 15, 20, 127}, {K, 25, 20, 255}}},
    {"SeparationOfAPageColorantInksItsPlate",
     [] { return Image(2, 1, KIT_CS_SEPARATION | KIT_CS_CMYK, 1, 8, &g_gold); },
     {255, 64},
     kPlain,
     {{GOLD, 15, 20, 255}, {GOLD, 25, 20, 64}, {K, 15, 20, 0}}},
    {"SeparationThePageLacksGoesThroughItsOwnConversion",
     [] { return Image(1, 1, KIT_CS_SEPARATION | KIT_CS_CMYK, 1, 8, &g_silver); },
     {255},
     kPlain,
     {{M, 20, 20, 255}, {K, 20, 20, 0}, {GOLD, 20, 20, 0}}},
    {"IndexedSamplesAreIndices",
     [] { return Image(2, 1, KIT_CS_INDEXED | KIT_CS_CMYK, 1, 1, &g_indexed); },
     {0x40},
     kPlain,
     {{C, 15, 20, 255}, {Y, 15, 20, 0}, {Y, 25, 20, 255}, {C, 25, 20, 0}}},
    {"StencilMaskPaintsTheColourWhereItsPolarityIs",
     [] {
         kit_image image = Image(2, 1, 0, 0, 1);
         image.kind = KIT_IMAGE_STENCIL;
         image.polarity = 1;
         return image;
     },
     {0x40},
     State(Separation("Gold", 1)),
     {{GOLD, 25, 20, 255}, {K, 25, 20, 0}, {GOLD, 15, 20, 128}, {K, 15, 20, 128}}},
    {"ColourKeyedSamplesAreNotPainted",
     [] {
         kit_image image = Image(2, 1, KIT_CS_GRAY, 1, 8);
         image.mask_kind = KIT_IMAGE_COLOUR_KEY;
         image.key[0] = 0;
         image.key[1] = 10;
         return image;
     },
     {5, 128},
     kPlain,
     {{K, 15, 20, 128}, {GOLD, 15, 20, 128}, {K, 25, 20, 127}, {GOLD, 25, 20, 0}}},
    // White samples: half alpha leaves half of what lies below on every plate.
    {"SoftMaskBlendsEachPlateByItsAlphaOverWhatIsBelow",
     [] { return Masked(KIT_CS_GRAY, KIT_IMAGE_SOFT_MASK, kHalfAndFull); },
     {255},
     kPlain,
     {{K, 15, 20, 64}, {GOLD, 15, 20, 64}, {K, 25, 20, 0}, {GOLD, 25, 20, 0}}},
    {"ExplicitMaskLeavesWhatItMasks",
     [] { return Masked(KIT_CS_GRAY, KIT_IMAGE_EXPLICIT_MASK, kNoneAndFull); },
     {0},
     kPlain,
     {{K, 15, 20, 128}, {GOLD, 15, 20, 128}, {K, 25, 20, 255}, {GOLD, 25, 20, 0}}},
};

class RasterImageTest : public ::testing::TestWithParam<Case> {};

TEST_P(RasterImageTest, PlatesUnderTheImage) {
    const Case& c = GetParam();
    RasterPage page(kPlates, 40, 40, 8);
    // In bands of 7 lines: an image across bands paints each of them.
    ASSERT_TRUE(page.Render(7, [&](kit_raster* r) {
        Path all = Rect(0, 0, 40, 40);
        ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBackgroundK), 0);
        ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBackgroundGold), 0);
        ASSERT_EQ(DrawImage(r, c.image(), c.samples, c.gs), 0);
    }));
    for (const Ink& ink : c.inks)
        EXPECT_NEAR(page.At(ink.plate, ink.x, ink.y), ink.value, 1)
            << kPlates[size_t(ink.plate)] << " at " << ink.x << ", " << ink.y;
}

INSTANTIATE_TEST_SUITE_P(Images, RasterImageTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// A row whose rows multiply past what a record's length can count is refused,
// never read past its samples (and one whose indices pass the largest int): 536903681 samples of 64 bytes in each of
// 536838145 rows wrap to 64 bytes.
TEST(RasterImageRowsTest, RowsTooLargeToCountAreRefused) {
    RasterPage page({"Black"}, 20, 20, 8);
    ASSERT_TRUE(page.Render(20, [](kit_raster* r) {
        const kit_image image = Image(1, 1, KIT_CS_GRAY, 1, 8);
        const kit_gstate gs = State(Gray(0));
        ASSERT_EQ(kit_raster_image_begin(r, &image, &gs), 0);
        const uint8_t samples[64] = {};
        kit_image_row row = kit_image_rows_of(image, 0, 1, samples);
        row.ncomponents = 32;
        row.bits = 16;
        row.width = (1 << 29) + (1 << 15) + 1;
        row.nrows = (1 << 29) - (1 << 15) + 1;
        row.length = int(sizeof samples);
        row.matrix = {1, 0, 0, 1, 0, 0};
        EXPECT_EQ(kit_raster_image_row(r, &row), KIT_E_rangecheck);
        // Rows whose indices run past the largest int.
        row = kit_image_rows_of(image, INT_MAX, 1, samples);
        EXPECT_EQ(kit_raster_image_row(r, &row), KIT_E_rangecheck);
        EXPECT_EQ(kit_raster_image_end(r), 0);
    }));
    EXPECT_EQ(page.Coverage(0), 0);
}

namespace {

// The process's resident bytes.
size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

}  // namespace

// An engine keeps a band's image rows from page to page, but not those far
// larger than the last page's largest: after a page of 8 MB of rows in its
// band and a page of a small image, its memory of those rows is given back.
TEST(RasterImageRowsTest, AnEngineGivesBackRowsFarLargerThanItsLastPageHeld) {
#ifdef TESS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer holds freed memory back on purpose";
#endif
    RasterPage page({"Black"}, 400, 100, 8);
    int error = 0;
    kit_raster* r = kit_raster_new(&page.setup, &error);
    ASSERT_NE(r, nullptr);
    std::vector<uint8_t> memory(400 * 100);
    kit_plane plane{memory.data(), 400, memory.size(), 1};
    const kit_band band = BandOf(&plane, 1, 0, 99, 100, 400);
    const auto paint_page = [&](const kit_image& image, const std::vector<uint8_t>& samples) {
        ASSERT_EQ(kit_raster_reset(r, &page.setup), 0);
        ASSERT_EQ(kit_raster_begin_band(r, &band), 0);
        EXPECT_EQ(DrawImage(r, image, samples, State(Gray(0))), 0);
        ASSERT_EQ(kit_raster_end_band(r), 0);
    };
    const std::vector<uint8_t> large(size_t(2000) * 4000, 0x80), small(20 * 20, 0x80);
    paint_page(SampledImage(2000, 4000, KIT_CS_GRAY, 1, 8, {400.0 / 2000, 0, 0, 100.0 / 4000, 0, 0}), large);
    const size_t after_large = ResidentBytes();
    paint_page(SampledImage(20, 20, KIT_CS_GRAY, 1, 8, {20, 0, 0, 5, 0, 0}), small);
    ASSERT_EQ(kit_raster_reset(r, &page.setup), 0);
    EXPECT_LT(ResidentBytes() + (size_t(6) << 20), after_large);
    kit_raster_free(r);
}

namespace {

// Each device pixel takes the sample under its centre however the image lies:
// upright at fractional scales, mirrored either way, turned, skewed, shrunk
// below a pixel per sample and stretched over the whole page. Every pixel
// whose centre lies clear of a sample's edge is checked against the sample the
// test finds there itself.
TEST(RasterImageGeometryTest, EveryPixelTakesTheSampleUnderItsCentre) {
    constexpr int kW = 9, kH = 7, kSize = 60;
    std::vector<uint8_t> samples;
    for (int row = 0; row < kH; ++row)
        for (int col = 0; col < kW; ++col) samples.push_back(uint8_t((col * 29 + row * 53) % 256));
    const kit_matrix kMatrices[] = {
        {3.7, 0, 0, 2.3, 4.2, 3.1},       // upright
        {-3.7, 0, 0, 2.3, 50.5, 3.1},     // mirrored left to right
        {3.7, 0, 0, -2.3, 4.2, 40.6},     // upside down
        {0, 4.1, -5.3, 0, 55.1, 2.2},     // a quarter turn
        {4.9, 1.3, -0.8, 5.1, 8.3, 1.9},  // turned a little
        {0.43, 0, 0, 0.37, 20.1, 30.2},   // several samples to a pixel
        {50, 0, 0, 8.1, 0, 0},            // one sample over most of the page
    };
    for (const kit_matrix& m : kMatrices) {
        SCOPED_TRACE(::testing::Message() << m.a << " " << m.b << " " << m.c << " " << m.d);
        const std::vector<std::string> black = {"Black"};
        RasterPage page(black, kSize, kSize, 8);
        const kit_image image = SampledImage(kW, kH, KIT_CS_GRAY, 1, 8, m);
        ASSERT_TRUE(page.Render(7, [&](kit_raster* r) { ASSERT_EQ(DrawImage(r, image, samples, kPlain), 0); }));
        const double det = m.a * m.d - m.b * m.c;
        int checked = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double px = x + 0.5 - m.tx, py = y + 0.5 - m.ty;
                const double u = (m.d * px - m.c * py) / det, v = (-m.b * px + m.a * py) / det;
                const auto clear = [](double t) { return std::fabs(t - std::round(t)) > 1e-3; };
                if (!clear(u) || !clear(v)) continue;
                const bool inside = u > 0 && u < kW && v > 0 && v < kH;
                const int want = inside ? 255 - samples[size_t(int(v)) * kW + size_t(int(u))] : 0;
                ASSERT_NEAR(page.At(0, x, y), want, 1) << "at " << x << ", " << y;
                ++checked;
            }
        }
        EXPECT_GT(checked, kSize * kSize / 2);
    }
}

}  // namespace

namespace {

// An upright image paints its lines from spans of one sample each, and lines
// that take the same sample row again keep the values of the line before. The
// same image turned by a hair paints every line afresh: both pages agree bit
// for bit, over a background the image leaves in places (overprint, a colour
// key), inside clips of one and of several runs a line, mirrored either way,
// in bands that end inside sample rows and in one band, on screened and
// unscreened pages.
struct UprightCase {
    const char* name;
    kit_gstate gs;
    bool keyed;
    enum { kNoClip, kTwoRunsALine, kGapOfLines } clip;
    double sx, sy;  // the image's size in pixels, negative to mirror it
};

const UprightCase kUprightCases[] = {
    {"Plain", kPlain, false, UprightCase::kNoClip, 43.3, 31.7},
    {"OverprintModeOneLeavesZeroComponents", kOverprintOpm, false, UprightCase::kNoClip, 43.3, 31.7},
    {"OverprintLeavesTheColorantsTheSpaceLacks", kOverprint, false, UprightCase::kNoClip, 43.3, 31.7},
    {"ColourKeyHidesSamples", kPlain, true, UprightCase::kNoClip, 43.3, 31.7},
    {"InsideAClipOfTwoRunsALine", kPlain, false, UprightCase::kTwoRunsALine, 43.3, 31.7},
    // Lines 11 and 12 lie inside the image's second sample row.
    {"InsideAClipWithAGapOfLines", kPlain, false, UprightCase::kGapOfLines, 43.3, 31.7},
    {"MirroredBothWays", kOverprintOpm, true, UprightCase::kNoClip, -43.3, -31.7},
};

std::vector<uint8_t> Planes(const UprightCase& c, int bits, bool late, int band_lines, double hair) {
    constexpr int kW = 7, kH = 5;
    std::vector<uint8_t> samples;
    for (int row = 0; row < kH; ++row) {
        for (int col = 0; col < kW; ++col) {
            // Zero components on some samples (left by overprint mode 1), key-hidden ones on others.
            for (int k = 0; k < 4; ++k)
                samples.push_back(
                    uint8_t((col * 37 + row * 59 + k * 83) % 5 == 0 ? 0 : (col * 41 + row * 23 + k * 67) % 256));
        }
    }
    const double x0 = c.sx > 0 ? 3.37 : 3.37 - c.sx, y0 = c.sy > 0 ? 2.61 : 2.61 - c.sy;
    kit_image image = SampledImage(kW, kH, KIT_CS_CMYK, 4, 8, {c.sx / kW, hair, 0, c.sy / kH, x0, y0});
    if (c.keyed) {
        image.mask_kind = KIT_IMAGE_COLOUR_KEY;
        for (int k = 0; k < 4; ++k) image.key[2 * k + 1] = 120;  // every component at most 120
    }
    RasterPage page(kPlates, 50, 40, bits);
    page.setup.contone_planes = late ? 1 : 0;
    EXPECT_TRUE(page.Render(band_lines, [&](kit_raster* r) {
        Path all = Rect(0, 0, 50, 40);
        ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBackgroundK), 0);
        ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBackgroundGold), 0);
        Path clip = c.clip == UprightCase::kTwoRunsALine ? Rect(1.5, 0, 20.5, 40) : Rect(0, 0, 50, 10.8);
        if (c.clip == UprightCase::kTwoRunsALine)
            clip.Move(24.5, 0).Line(41.2, 0).Line(41.2, 40).Line(24.5, 40).Close();
        if (c.clip == UprightCase::kGapOfLines) clip.Move(0, 13.2).Line(50, 13.2).Line(50, 40).Line(0, 40).Close();
        if (c.clip != UprightCase::kNoClip) {
            ASSERT_EQ(kit_raster_clip_push(r, clip.get(), 0), 0);
        }
        ASSERT_EQ(DrawImage(r, image, samples, c.gs), 0);
        if (c.clip != UprightCase::kNoClip) kit_raster_clip_pop(r);
    }));
    std::vector<uint8_t> all;
    for (int p = 0; p < int(kPlates.size()); ++p) all.insert(all.end(), page.Plane(p).begin(), page.Plane(p).end());
    return all;
}

class UprightImageTest : public ::testing::TestWithParam<UprightCase> {};

TEST_P(UprightImageTest, LinesOfOneSampleRowPaintWhatTurnedLinesPaint) {
    const UprightCase& c = GetParam();
    // Bands of 4 lines end inside sample rows; one band holds the page.
    for (const auto& [bits, late] : {std::pair{1, false}, std::pair{1, true}, std::pair{8, false}}) {
        for (int band_lines : {4, 40}) {
            SCOPED_TRACE(::testing::Message()
                         << bits << "-bit" << (late ? " screened late" : "") << ", bands of " << band_lines);
            const std::vector<uint8_t> upright = Planes(c, bits, late, band_lines, 0);
            EXPECT_EQ(upright, Planes(c, bits, late, band_lines, 1e-9));
            // The comparison sees a line painted from the wrong samples.
            if (band_lines == 4 && !late) {
                EXPECT_NE(upright, Planes(c, bits, late, band_lines, 0.5));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, UprightImageTest, ::testing::ValuesIn(kUprightCases),
                         [](const ::testing::TestParamInfo<UprightCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// DeviceCMYK samples resolve through a table per component where the page's
// rules look at each component alone. The same samples in a CMYK space with a
// conversion of its own (the device conversion) resolve colour by colour:
// both paint the same plates, under knockout, overprint, overprint mode 1,
// forced black overprint (which looks at all of them), a colour key, an
// inverted Decode and fewer bits, on a page with a spot plate and without
// some of the process plates.
void device_cmyk(const kit_colour_space*, const float* c, kit_colour* out) {
    for (int i = 0; i < 4; ++i)
        out->cmyk[i] = uint16_t(0xFFFF - uint16_t(std::clamp(double(c[i]), 0.0, 1.0) * 65535 + 0.5));
}
kit_colour_space g_converted{KIT_CS_CMYK, 0, {}, nullptr, -1, device_cmyk, nullptr, nullptr, 0};

struct ComponentCase {
    const char* name;
    std::vector<std::string> plates;
    kit_gstate gs;
    int bits;
    bool black_overprint, keyed, inverted;
};

const std::vector<std::string> kSomeProcessPlates = {"Cyan", "Black", "Gold"};
const ComponentCase kComponentCases[] = {
    {"Knockout", kPlates, kPlain, 8, false, false, false},
    {"Overprint", kPlates, kOverprint, 8, false, false, false},
    {"OverprintModeOne", kPlates, kOverprintOpm, 8, false, false, false},
    {"ForcedBlackOverprint", kPlates, kPlain, 8, true, false, false},
    {"ColourKey", kPlates, kOverprintOpm, 8, false, true, false},
    {"InvertedDecodeOfFourBits", kPlates, kOverprintOpm, 4, false, false, true},
    {"SomeProcessPlates", kSomeProcessPlates, kOverprintOpm, 8, false, false, false},
};

class ComponentColourTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(ComponentColourTest, DeviceSamplesPaintWhatTheirConversionPaints) {
    const ComponentCase& c = GetParam();
    constexpr int kW = 24, kH = 10;
    // Components of c.bits packed four to a pixel: zero now and then, and every
    // seventh pixel pure black.
    const unsigned top = (1u << c.bits) - 1;
    std::vector<uint8_t> samples(size_t(kW * kH * 4 * c.bits / 8));
    for (uint32_t i = 0, seed = 7; i < kW * kH * 4; ++i) {
        seed = seed * 1103515245 + 12345;
        const unsigned pixel = i / 4, k = i % 4;
        unsigned v = (seed >> 16) & top;
        if (i % 9 == 0) v = 0;
        if (pixel % 7 == 0) v = k == 3 ? top : 0;
        const unsigned bit = i * unsigned(c.bits);
        samples[bit / 8] = uint8_t(samples[bit / 8] | v << (8 - c.bits - bit % 8));
    }
    for (int bits : {1, 8}) {
        std::vector<std::vector<uint8_t>> planes[2];
        for (int converted = 0; converted < 2; ++converted) {
            kit_image image = SampledImage(kW, kH, KIT_CS_CMYK, 4, c.bits, {kW * 1.5, 0, 0, kH * 2.5, 2, 3},
                                           converted != 0 ? &g_converted : nullptr);
            if (c.inverted) {
                for (int k = 0; k < 4; ++k) std::swap(image.decode[2 * k], image.decode[2 * k + 1]);
            }
            if (c.keyed) {
                image.mask_kind = KIT_IMAGE_COLOUR_KEY;
                for (int k = 0; k < 4; ++k) image.key[2 * k + 1] = 150;
            }
            RasterPage page(c.plates, 40, 30, bits);
            page.setup.black_overprint = c.black_overprint ? 1 : 0;
            ASSERT_TRUE(page.Render(7, [&](kit_raster* r) {
                Path all = Rect(0, 0, 40, 30);
                ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBackgroundK), 0);
                ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBackgroundGold), 0);
                ASSERT_EQ(DrawImage(r, image, samples, c.gs), 0);
            }));
            for (int p = 0; p < int(c.plates.size()); ++p) planes[converted].push_back(page.Plane(p));
        }
        for (size_t p = 0; p < c.plates.size(); ++p)
            EXPECT_EQ(planes[0][p], planes[1][p]) << c.plates[p] << " on a " << bits << "-bit page";
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ComponentColourTest, ::testing::ValuesIn(kComponentCases),
                         [](const ::testing::TestParamInfo<ComponentCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
