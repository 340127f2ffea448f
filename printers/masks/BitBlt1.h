#pragma once
#include <cstddef>
#include <cstdint>

// 1-bit rows are packed eight pixels to a byte, most significant bit first: bit 7 of a row's
// first byte is its leftmost pixel. Positions and strides below are counted in bits.

// The mask of bits [from, to) of a byte, bit 0 being the most significant; 0 <= from <= to <= 8.
inline uint8_t BitRange(int from, int to) { return static_cast<uint8_t>((0xFFu >> from) & ~(0xFFu >> to)); }

// Copies count bits (any count from 0) from srcBit bits after src to dstBit bits after dst,
// optionally inverted; destination bits outside the run keep their value. Reads and writes
// only the bytes that hold the run. Bit offsets may be any non-negative value.
void CopyBits(uint8_t* dst, std::ptrdiff_t dstBit, const uint8_t* src, std::ptrdiff_t srcBit, std::ptrdiff_t count,
              bool invert);

// Copies a block of width bits by rows rows; row i starts i * stride bits after the first row,
// whose start lies srcBit / dstBit (0 to 7) bits into src / dst. Bits outside the block keep
// their value, except that byte-aligned blocks without inversion whose strides are equal whole
// bytes are copied as whole rows (the bits after the block up to the stride included).
// A width under 8 bits copies nothing and answers false.
bool BitBlt1(uint8_t* dst, int dstBit, int dstStride, const uint8_t* src, int srcBit, int srcStride, int width,
             int rows, bool invert);
