/*
 * Checks a repeating bit pattern that is laid over a rectangle of a bitmap: a 0 in the pattern
 * clears the pixel and a 1 leaves it as it was. SetBits stores the pattern, then Apply may be
 * called many times and keeps a widened copy for runs wider than the pattern. A new SetBits drops
 * that copy. Strides passed in are counted in bits, while GetStride answers in bytes.
 */
#include "printers/masks/MaskBitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

bool Bit(const uint8_t* v, long pos) { return (v[pos >> 3] >> (7 - (pos & 7))) & 1; }
void ClearBit(std::vector<uint8_t>& v, long pos) {
    v[pos >> 3] = static_cast<uint8_t>(v[pos >> 3] & ~(0x80 >> (pos & 7)));
}
// Brings negative positions into range as well: Mod(-5, 3) takes -2, adds 3 and gives 1, where %
// alone would leave -2.
int Mod(long v, int m) { return static_cast<int>(((v % m) + m) % m); }

// A pattern of w x h bits with rows of stride bytes, from a seed.
std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t n) {
    // The generator is the caller's and advances with each byte, so the order of calls decides the
    // data of later rounds.
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(random());
    return v;
}

TEST(MaskBitmap, ApplyAgreesWithBitByBitAndOnRandomRuns) {
    std::mt19937 random(99);
    MaskBitmap mask;
    for (int round = 0; round < 4000; ++round) {
        // One pattern serves 40 rounds, so copies widened for one run are used again by runs of
        // other widths.
        if (round % 40 == 0) {
            const int w = 8 + static_cast<int>(random() % 41), h = 1 + static_cast<int>(random() % 5);
            const int srcStride = (w + 7) / 8;
            std::vector<uint8_t> src = RandomBytes(random, static_cast<size_t>(srcStride * h));
            ASSERT_TRUE(mask.SetBits(src.data(), 0, srcStride * 8, w, h, false));
        }
        const int w = mask.GetWidth(), h = mask.GetHeight();
        // Runs narrower than the pattern that still pass its end, wider ones and odd starts.
        const int width = static_cast<int>(random() % (round % 2 ? 3 * w : w + 1));
        // width may be 0, in which case Apply must still succeed and change nothing.
        const int rows = 1 + static_cast<int>(random() % 7);
        const int dstBit = static_cast<int>(random() % 16);
        // Negative starts are included, from -60 across and -5 down, since the pattern extends in
        // all directions.
        const int patternX = static_cast<int>(random() % 200) - 60, patternY = static_cast<int>(random() % 20) - 5;
        const int strideBytes = (dstBit + width + 7) / 8 + 1 + static_cast<int>(random() % 3);
        // The buffer ends where the last row does, so that reading or writing past it is caught.
        std::vector<uint8_t> dst = RandomBytes(random, static_cast<size_t>(strideBytes * rows));
        std::vector<uint8_t> expected = dst;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < width; ++j) {
                // The phase counts from the rectangle's own corner: its first pixel shows pattern
                // column patternX, whatever dstBit is.
                const int pr = Mod(patternY + i, h), pc = Mod(static_cast<long>(patternX) + j, w);
                if (!Bit(mask.GetBits() + pr * mask.GetStride(), pc))
                    ClearBit(expected, static_cast<long>(i) * strideBytes * 8 + dstBit + j);
            }
        ASSERT_TRUE(mask.Apply(dst.data(), dstBit, strideBytes * 8, patternX, patternY, width, rows));
        ASSERT_EQ(dst, expected) << "round " << round << " pattern " << w << "x" << h << " dstBit " << dstBit
                                 << " patternX " << patternX << " width " << width;
    }
}

TEST(MaskBitmap, WidenedCopyGrowsForWiderRuns) {
    const uint8_t pattern[2] = {0xF0, 0x0F};
    MaskBitmap mask;
    ASSERT_TRUE(mask.SetBits(pattern, 0, 16, 16, 1, false));
    std::vector<uint8_t> row(16, 0xFF);
    ASSERT_TRUE(mask.Apply(row.data(), 0, 128, 0, 0, 40, 1));
    // Three repeats of 16 bits would cover the 40 asked for, but the copy holds four, 64 bits. A
    // run of 100 bits then makes it grow to 128.
    EXPECT_EQ(mask.GetWidenedWidth(), 64);
    EXPECT_EQ(row[0], 0xF0);
    EXPECT_EQ(row[4], 0xF0);
    // 40 bits end after byte 4, so byte 5 must be untouched.
    EXPECT_EQ(row[5], 0xFF);
    ASSERT_TRUE(mask.Apply(row.data(), 0, 128, 0, 0, 100, 1));
    EXPECT_EQ(mask.GetWidenedWidth(), 128);
}

TEST(MaskBitmap, RefusesStridesThatAreNotWholeBytesAndNarrowPatterns) {
    // An all-zero pattern would clear whatever it touches, so bytes still at 0xFF show that a
    // refused call wrote nothing.
    const uint8_t pattern[2] = {0x00, 0x00};
    MaskBitmap mask;
    EXPECT_FALSE(mask.SetBits(pattern, 0, 16, 7, 1, false));
    uint8_t dst[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(mask.Apply(dst, 0, 16, 0, 0, 16, 2)) << "an empty mask applies nothing";
    ASSERT_TRUE(mask.SetBits(pattern, 0, 16, 16, 1, false));
    // A stride of 12 bits is not a whole number of bytes.
    EXPECT_FALSE(mask.Apply(dst, 0, 12, 0, 0, 16, 2));
    EXPECT_EQ(dst[0], 0xFF);
    EXPECT_EQ(dst[3], 0xFF);
}

TEST(MaskBitmap, PatternRowsRepeatDownTheRectangle) {
    // Row r of the pattern keeps only bit r.
    const uint8_t pattern[3] = {0x80, 0x40, 0x20};
    MaskBitmap mask;
    ASSERT_TRUE(mask.SetBits(pattern, 0, 8, 8, 3, false));
    std::vector<uint8_t> dst(7, 0xFF);
    ASSERT_TRUE(mask.Apply(dst.data(), 0, 8, 0, 0, 8, 7));
    // Row 6 uses pattern row 6 mod 3 = 0, hence 0x80 at the end.
    EXPECT_EQ(dst, (std::vector<uint8_t>{0x80, 0x40, 0x20, 0x80, 0x40, 0x20, 0x80}));
}

TEST(MaskBitmap, SetBitsCopiesInvertsAndDropsDerivedCopies) {
    const uint8_t src[4] = {0x0F, 0xF0, 0xAA, 0x55};
    MaskBitmap mask;
    // Starting at bit 4, row 0 reads F and F, inverted 00; row 1 reads A and 5, inverted 5A. The
    // stored rows are packed to one byte.
    ASSERT_TRUE(mask.SetBits(src, 4, 16, 8, 2, true));
    EXPECT_EQ(mask.GetStride(), 1);
    EXPECT_EQ(mask.GetBits()[0], 0x00);
    EXPECT_EQ(mask.GetBits()[1], 0x5A);
    std::vector<uint8_t> row(8, 0xFF);
    ASSERT_TRUE(mask.Apply(row.data(), 0, 64, 0, 0, 40, 1));
    EXPECT_GT(mask.GetWidenedWidth(), 0);
    ASSERT_TRUE(mask.SetBits(src, 0, 16, 16, 2, false));
    // The widened copy belonged to the old pattern; keeping it would apply stale bits.
    EXPECT_EQ(mask.GetWidenedWidth(), 0);
    mask.Clear();
    EXPECT_EQ(mask.GetBits(), nullptr);
}

}  // namespace
