// The end of the vertical pass: accumulated sums become output samples and
// are packed into the caller's rows.
#pragma once

#include <cstdint>

namespace scale_detail {

// One accumulated sum as a sample of outputBits, from samples of inputBits.
int32_t OutputSample(int64_t sum, int inputBits, int outputBits);

// Writes width samples, step bits apart, from bit firstBit of base on. Whole
// bytes are stored big-endian; anything else is inserted bit by bit, keeping
// the other bits of the bytes it touches.
void PackSamples(const int64_t* sums, int width, int inputBits, int outputBits, uint8_t* base, int64_t firstBit,
                 int step);

}  // namespace scale_detail
