// The palette quantiser: the median-cut cases and the nearest-colour lookup.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "riplib/devices/quant.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"

namespace {

struct Rgb {
    int r, g, b;
};

struct Quantised {
    int rc = 0;
    std::vector<uint8_t> indices;
    quant_palette palette{};
    // An 8-bit value v widened to 16 bits as v * 257 comes back exactly by this division: 65535 /
    // 257 is 255.
    Rgb colour(int index) const {  // back in 8-bit units
        return {palette.red[index] / 257, palette.green[index] / 257, palette.blue[index] / 257};
    }
};

// Packs the pixels four bytes apiece, the fourth a filler of 0x5A that must not affect the result.
// The height is the pixel count divided by `width`, so `width` must be non-zero and divide the
// count evenly.
Quantised Quantise(const std::vector<Rgb>& pixels, int width, int ncolors) {
    std::vector<uint8_t> bytes;
    for (const Rgb& p : pixels) bytes.insert(bytes.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b), 0x5A});
    Quantised q;
    // Prefilled with 238, so an index the quantiser leaves unwritten shows up in the comparisons
    // with small palettes.
    q.indices.assign(pixels.size(), 0xEE);
    q.rc = quant_median_cut(bytes.data(), q.indices.data(), width, int(pixels.size()) / width, ncolors, &q.palette);
    return q;
}

int Distance(Rgb a, Rgb b) { return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b); }

TEST(QuantTest, OneColourAllowedGivesWhiteOnly) {
    Quantised q = Quantise({{10, 20, 30}, {200, 0, 0}, {0, 0, 0}, {255, 255, 255}}, 2, 1);
    ASSERT_EQ(q.rc, 0);
    EXPECT_EQ(q.palette.red[0], 65535);
    EXPECT_EQ(q.palette.green[0], 65535);
    EXPECT_EQ(q.palette.blue[0], 65535);
    EXPECT_EQ(q.indices, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Cells are 8 units wide: 100 / 8 is 12, giving 96; 150 gives 144 and 203 gives 200. The palette
// holds these times 257. Sixteen colours are allowed but a single box exists, so the entries from
// 2 on stay zero.
TEST(QuantTest, OneColourPageIsWhitePlusTheBoxCentre) {
    Quantised q = Quantise(std::vector<Rgb>(12, {100, 150, 203}), 4, 16);
    ASSERT_EQ(q.rc, 0);
    // Box centres in 8-bit units: the cell index times 8.
    EXPECT_EQ(q.palette.red[1], 96 * 257);
    EXPECT_EQ(q.palette.green[1], 144 * 257);
    EXPECT_EQ(q.palette.blue[1], 200 * 257);
    EXPECT_EQ(q.indices, std::vector<uint8_t>(12, 1));
    for (int i = 2; i < QUANT_PALETTE_ENTRIES; ++i) EXPECT_EQ(q.palette.red[i], 0) << i;
}

// White takes entry 0, which leaves two of the three colours for the two reds. 250 falls in cell
// 31 and comes back as 248.
TEST(QuantTest, EqualCountsOnTheRedAxisSplitBetweenThem) {
    Quantised q = Quantise({{0, 40, 40}, {250, 40, 40}, {0, 40, 40}, {250, 40, 40}}, 2, 3);
    ASSERT_EQ(q.rc, 0);
    // The new box (the lower slices) goes to the head of the list: entry 1.
    EXPECT_EQ(q.colour(1).r, 0);
    EXPECT_EQ(q.colour(2).r, 248);
    EXPECT_EQ(q.colour(1).g, 40);
    EXPECT_EQ(q.indices, (std::vector<uint8_t>{1, 2, 1, 2}));
}

TEST(QuantTest, GradientMapsEveryCellToItsNearestPaletteColour) {
    const int width = 256, height = 128;
    std::vector<Rgb> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back({x, 2 * y, (x + 2 * y) / 2});
    const int ncolors = 16;
    Quantised q = Quantise(pixels, width, ncolors);
    ASSERT_EQ(q.rc, 0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_LT(q.indices[i], ncolors);
        // The lookup works on the cell's corner in 8-bit units.
        const Rgb cell{pixels[i].r / 8 * 8, pixels[i].g / 8 * 8, pixels[i].b / 8 * 8};
        // Distances are compared instead of indices, so that either of two equally near entries is
        // accepted.
        int best = INT_MAX;
        for (int e = 0; e < ncolors; ++e) best = std::min(best, Distance(cell, q.colour(e)));
        ASSERT_EQ(Distance(cell, q.colour(q.indices[i])), best) << "pixel " << i;
    }
}

// Requests of 255, 256 and 1000 must all yield indices below QUANT_MAX_COLORS, while entry 255
// still holds something other than black.
TEST(QuantTest, PaletteSizeIsCappedToItsEntries) {
    std::vector<Rgb> pixels;
    // A fixed seed repeats the same pixels on each run with the same C library.
    std::srand(7);
    for (int i = 0; i < 64 * 64; ++i) pixels.push_back({std::rand() % 256, std::rand() % 256, std::rand() % 256});
    for (int ncolors : {255, 256, 1000}) {
        SCOPED_TRACE(ncolors);
        Quantised q = Quantise(pixels, 64, ncolors);
        ASSERT_EQ(q.rc, 0);
        for (uint8_t index : q.indices) ASSERT_LT(index, QUANT_MAX_COLORS);
        EXPECT_NE(q.palette.red[255] | q.palette.green[255] | q.palette.blue[255], 0);
    }
}

TEST(QuantTest, OutOfKitMemoryIsVMerrorAndFreesWhatItHad) {
    // Counted before the failure is armed and compared after the call, so a block kept on the
    // error path shows as a difference.
    const size_t before = kit_alloc_live_blocks();
    kit_alloc_fail_at(2);
    Quantised q = Quantise({{1, 2, 3}}, 1, 4);
    kit_alloc_fail_at(0);
    EXPECT_EQ(q.rc, KIT_E_VMerror);
    EXPECT_EQ(kit_alloc_live_blocks(), before);
}

}  // namespace
