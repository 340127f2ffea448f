/*
 * Copies runs and blocks of packed 1-bit pixels between arbitrary bit positions. BitBlt1 either
 * moves a whole-byte block with one memcpy or sends row after row through CopyBits, which fills
 * the destination up to a byte boundary, then whole bytes, then the remaining bits. Source and
 * destination must not overlap, since memcpy moves the aligned parts.
 */
#include "printers/masks/BitBlt1.h"

#include <cstring>

namespace {

// Up to eight bits from bit position pos, top-aligned; reads the second byte only when the
// run reaches into it.
inline uint8_t FetchBits(const uint8_t* src, std::ptrdiff_t pos, int count) {
    // With pos 6 and count 4 the shift is 2, and the second byte supplies the last two bits. Bits
    // below the run may be leftovers, which the caller must mask off.
    const uint8_t* p = src + (pos >> 3);
    const int shift = static_cast<int>(pos & 7);
    unsigned value = static_cast<unsigned>(p[0]) << shift;
    if (shift + count > 8) value |= static_cast<unsigned>(p[1]) >> (8 - shift);
    return static_cast<uint8_t>(value);
}

}  // namespace

void CopyBits(uint8_t* dst, std::ptrdiff_t dstBit, const uint8_t* src, std::ptrdiff_t srcBit, std::ptrdiff_t count,
              bool invert) {
    if (count <= 0) return;
    uint8_t* out = dst + (dstBit >> 3);
    const int lead = static_cast<int>(dstBit & 7);
    std::ptrdiff_t pos = srcBit;
    const uint8_t flip = invert ? 0xFF : 0x00;

    if (lead != 0) {
        const int n = count < 8 - lead ? static_cast<int>(count) : 8 - lead;
        const uint8_t bits = static_cast<uint8_t>((FetchBits(src, pos, n) ^ flip) >> lead);
        // A run of 2 bits at lead 3 gives the mask 0x18, so the neighbours on both sides survive.
        const uint8_t mask = BitRange(lead, lead + n);
        *out = static_cast<uint8_t>((*out & ~mask) | (bits & mask));
        ++out;
        pos += n;
        count -= n;
    }
    if ((pos & 7) == 0 && !invert) {
        const std::ptrdiff_t whole = count >> 3;
        std::memcpy(out, src + (pos >> 3), static_cast<size_t>(whole));
        out += whole;
        pos += whole * 8;
        count -= whole * 8;
    } else {
        for (; count >= 8; count -= 8, pos += 8) *out++ = static_cast<uint8_t>(FetchBits(src, pos, 8) ^ flip);
    }
    if (count > 0) {
        const int n = static_cast<int>(count);
        const uint8_t mask = BitRange(0, n);
        *out = static_cast<uint8_t>((*out & ~mask) | ((FetchBits(src, pos, n) ^ flip) & mask));
    }
}

bool BitBlt1(uint8_t* dst, int dstBit, int dstStride, const uint8_t* src, int srcBit, int srcStride, int width,
             int rows, bool invert) {
    if (width < 8) return false;
    if (dstBit == 0 && srcBit == 0 && !invert && dstStride == srcStride && dstStride % 8 == 0 && dstStride >= width) {
        std::memcpy(dst, src, static_cast<size_t>(dstStride / 8) * static_cast<size_t>(rows > 0 ? rows : 0));
        return true;
    }
    // Row offsets are widened before multiplying, because the bit positions of a large block can
    // pass the int range.
    for (int i = 0; i < rows; ++i)
        CopyBits(dst, dstBit + static_cast<std::ptrdiff_t>(i) * dstStride, src,
                 srcBit + static_cast<std::ptrdiff_t>(i) * srcStride, width, invert);
    return true;
}
