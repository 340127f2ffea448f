/*
 * Checks a block copy between bitmaps that start at arbitrary bit offsets against a plain loop
 * that copies one bit at a time. Offsets and strides are counted in bits, and the leftmost pixel
 * is the highest bit of a byte. Random blocks cover the mix of offsets, strides and inversion, and
 * two fixed cases pin down the narrowest width and the treatment of the bits behind a row.
 */
#include "printers/masks/BitBlt1.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Position 10 lies in byte 1 and is shifted down by 5, which matches the mask 0x20 that SetBit
// forms for it.
bool Bit(const std::vector<uint8_t>& v, long pos) { return (v[pos >> 3] >> (7 - (pos & 7))) & 1; }
void SetBit(std::vector<uint8_t>& v, long pos, bool on) {
    const uint8_t m = static_cast<uint8_t>(0x80 >> (pos & 7));
    v[pos >> 3] = static_cast<uint8_t>(on ? v[pos >> 3] | m : v[pos >> 3] & ~m);
}

TEST(BitBlt1, AgreesWithBitByBitCopyOnRandomBlocks) {
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        // Starts at 8 because narrower blocks are refused; the range is 8 to 97.
        const int width = 8 + static_cast<int>(random() % 90);
        const int rows = 1 + static_cast<int>(random() % 6);
        const int srcBit = static_cast<int>(random() % 8), dstBit = static_cast<int>(random() % 8);
        const bool invert = random() % 3 == 0;
        // Strides in bits: sometimes whole bytes, sometimes not, sometimes equal.
        const int srcStride = srcBit + width + static_cast<int>(random() % 20) + (random() % 2 ? 0 : 8 - (width % 8));
        const int dstStride = random() % 4 == 0 ? srcStride : dstBit + width + static_cast<int>(random() % 20);
        // Adding 15 leaves at least 8 bits beyond rows x stride, enough for a last row that begins
        // up to 7 bits in. For 100 bits that is 14 bytes, or 112 bits.
        std::vector<uint8_t> src((srcStride * rows + 15) / 8), dst((dstStride * rows + 15) / 8);
        for (auto& b : src) b = static_cast<uint8_t>(random());
        for (auto& b : dst) b = static_cast<uint8_t>(random());
        std::vector<uint8_t> expected = dst;
        // With both offsets 0, no inversion and equal strides of whole bytes, the copy takes rows
        // at full stride, so the padding behind width is overwritten too. Otherwise those bits
        // must stay.
        const bool wholeRows = srcBit == 0 && dstBit == 0 && !invert && srcStride == dstStride && srcStride % 8 == 0;
        for (int i = 0; i < rows; ++i) {
            const int span = wholeRows ? srcStride : width;
            // Comparing with invert flips the bit when invert is true and passes it through when
            // it is false.
            for (int j = 0; j < span; ++j)
                SetBit(expected, dstBit + static_cast<long>(i) * dstStride + j,
                       Bit(src, srcBit + static_cast<long>(i) * srcStride + j) != invert);
        }
        ASSERT_TRUE(BitBlt1(dst.data(), dstBit, dstStride, src.data(), srcBit, srcStride, width, rows, invert));
        ASSERT_EQ(dst, expected) << "round " << round << " width " << width << " offsets " << srcBit << "/" << dstBit
                                 << " strides " << srcStride << "/" << dstStride;
    }
}

TEST(BitBlt1, RefusesBlocksNarrowerThanAByte) {
    uint8_t src[2] = {0xFF, 0xFF}, dst[2] = {0, 0};
    EXPECT_FALSE(BitBlt1(dst, 0, 16, src, 0, 16, 7, 1, false));
    EXPECT_EQ(dst[0], 0);
}

TEST(BitBlt1, TwelveBitRowsKeepTheDestinationTailUnlessRowsAreEqualBytes) {
    const uint8_t src[8] = {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89};
    uint8_t narrow[4] = {0x00, 0x0F, 0x00, 0x0A};
    ASSERT_TRUE(BitBlt1(narrow, 0, 16, src, 0, 32, 12, 2, false));
    // Row 0 takes AB C from the source and keeps the F of its own tail, giving AB CF. Row 1 starts
    // 32 bits further, at 23 45, and keeps A.
    const uint8_t keptTail[4] = {0xAB, 0xCF, 0x23, 0x4A};
    EXPECT_EQ(std::vector<uint8_t>(narrow, narrow + 4), std::vector<uint8_t>(keptTail, keptTail + 4));

    uint8_t same[4] = {0x00, 0x0F, 0x00, 0x0A};
    // Both strides are now 16, so whole rows are copied and the tails F and A give way to the
    // source's D and 1.
    ASSERT_TRUE(BitBlt1(same, 0, 16, src, 0, 16, 12, 2, false));
    EXPECT_EQ(std::vector<uint8_t>(same, same + 4), std::vector<uint8_t>(src, src + 4));
}

}  // namespace
