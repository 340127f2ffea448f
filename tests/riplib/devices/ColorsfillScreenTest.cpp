// Colors-fill screening of an image's area: error diffusion with noise into the
// 1-bit band, its state carried from band to band.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "riplib/devices/colorsfill_screen.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_objects.h"

namespace {

constexpr int kColumns = 128;  // two words a line

// A band of the page's contone values and its bits.
struct Band {
    std::vector<uint8_t> contone;
    std::vector<uint8_t> bits;
    int first_line, lines;

    Band(const std::vector<uint8_t>& page, int first, int count)
        : contone(page.begin() + first * kColumns, page.begin() + (first + count) * kColumns),
          bits(size_t(count) * kColumns / 8),
          first_line(first),
          lines(count) {}

    colorsfill_band View(uint64_t mask = 0) {
        return {contone.data(), kColumns, bits.data(), kColumns / 8, mask, first_line, lines, kColumns};
    }
};

// The area: whole lines of the given columns.
kit_shape* Area(int lines, int x0 = 0, int x1 = kColumns) {
    kit_shape* shape = kit_shape_new(lines);
    for (int y = 0; y < lines; ++y) shape->spans[y] = {y, x0, x1};
    return shape;
}

int Ones(const std::vector<uint8_t>& bits) {
    int count = 0;
    for (uint8_t b : bits) count += std::popcount(b);
    return count;
}

class ColorsfillScreen : public ::testing::Test {
  protected:
    void SetUp() override { record.noise = noise.data(); }
    void TearDown() override { qbxband_free_colorsfill(&record); }

    // Screens the page in bands of `height` lines: the bits of the whole page.
    std::vector<uint8_t> Screen(const std::vector<uint8_t>& page, int lines, int height, kit_shape* area) {
        std::vector<uint8_t> out;
        for (int first = 0; first < lines; first += height) {
            Band band(page, first, std::min(height, lines - first));
            EXPECT_EQ(colorsfill_screen(band.View(), area, &record), 0);
            out.insert(out.end(), band.bits.begin(), band.bits.end());
        }
        return out;
    }

    qbxband_record record{};
    std::vector<int32_t> noise = std::vector<int32_t>(QBXBAND_NOISE_ENTRIES, 0);
};

TEST_F(ColorsfillScreen, UniformMidGrayWithoutNoiseSetsAboutHalfTheBits) {
    const int lines = 64;
    kit_shape* area = Area(lines);
    const std::vector<uint8_t> page(size_t(lines) * kColumns, 128);
    const std::vector<uint8_t> bits = Screen(page, lines, lines, area);
    EXPECT_NEAR(Ones(bits), lines * kColumns / 2, lines * kColumns / 100);
    // The same input gives the same bits.
    qbxband_free_colorsfill(&record);
    EXPECT_EQ(Screen(page, lines, lines, area), bits);
    kit_destroy(&area->header);
}

TEST_F(ColorsfillScreen, FlatInkAndPaperAndTheMask) {
    kit_shape* area = Area(8);
    EXPECT_EQ(Ones(Screen(std::vector<uint8_t>(8 * kColumns, 255), 8, 8, area)), 8 * kColumns);
    qbxband_free_colorsfill(&record);
    EXPECT_EQ(Ones(Screen(std::vector<uint8_t>(8 * kColumns, 0), 8, 8, area)), 0);
    // The mask inverts the plate's bits.
    qbxband_free_colorsfill(&record);
    Band band(std::vector<uint8_t>(8 * kColumns, 0), 0, 8);
    EXPECT_EQ(colorsfill_screen(band.View(~uint64_t(0)), area, &record), 0);
    EXPECT_EQ(Ones(band.bits), 8 * kColumns);
    kit_destroy(&area->header);
}

// Values 125 to 130 get no noise; others do.
TEST_F(ColorsfillScreen, NoiseSparesValuesNearMidGray) {
    for (int32_t& n : noise) n = 255;  // noise alone inks every pixel it reaches
    kit_shape* area = Area(4);
    for (int v : {124, 125, 128, 130, 131}) {
        SCOPED_TRACE(v);
        qbxband_free_colorsfill(&record);
        const int ones = Ones(Screen(std::vector<uint8_t>(4 * kColumns, uint8_t(v)), 4, 4, area));
        if (v >= 125 && v <= 130) EXPECT_LT(ones, 4 * kColumns * 3 / 4);
        else EXPECT_EQ(ones, 4 * kColumns);
    }
    kit_destroy(&area->header);
}

// The image's diffusion goes on across the band boundary: bands of 5 lines give
// the bits of one band of all lines; the bits outside the area stay.
TEST_F(ColorsfillScreen, TwoBandsGiveTheBitsOfOneTallBand) {
    const int lines = 23;
    std::vector<uint8_t> page(size_t(lines) * kColumns);
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t((i * 37 + i / kColumns * 11) % 256);
    kit_shape* area = Area(lines, 10, 100);
    const std::vector<uint8_t> tall = Screen(page, lines, lines, area);
    qbxband_free_colorsfill(&record);
    EXPECT_EQ(Screen(page, lines, 5, area), tall);
    for (int y = 0; y < lines; ++y) {
        for (int x : {0, 9, 100, 127}) EXPECT_EQ(tall[size_t(y) * kColumns / 8 + size_t(x / 8)] >> (x % 8) & 1, 0);
    }
    kit_destroy(&area->header);
}

// Each image has its own entry; the array grows past five images.
TEST_F(ColorsfillScreen, EachImageGetsItsOwnEntry) {
    kit_shape* area = Area(2);
    for (int image = 0; image < 7; ++image) {
        Band band(std::vector<uint8_t>(2 * kColumns, 100), 0, 2);
        ASSERT_EQ(colorsfill_screen(band.View(), area, &record), 0);
        ++record.cf_index;
    }
    EXPECT_EQ(record.cf_count, 10);
    for (int i = 0; i < 7; ++i) EXPECT_NE(record.cf_entries[i], nullptr);
    EXPECT_EQ(record.cf_entries[7], nullptr);
    kit_destroy(&area->header);
}

}  // namespace
