/*
 * Turns the vertical pass's sums into samples: PackSamples passes each one through OutputSample,
 * which removes the fixed-point scale left by both passes and clamps to the output range, then
 * stores it bytewise or bit by bit.
 */
#include "rescaler/scale_output.h"

#include <algorithm>

namespace scale_detail {

int32_t OutputSample(int64_t sum, int inputBits, int outputBits) {
    const int b = inputBits;
    const int d = outputBits;
    int64_t value;
    if (b < d) {
        value = sum >> (28 - (d - b));
    } else if (d <= 14) {
        // Drops to d + 14 bits, then rounds to nearest. For 8 bits in and out, 16318 * 16383
        // shifted by 6 is 4177153; adding 8191 and shifting by 14 gives 255.
        value = ((sum >> (std::max(b, 14) - d)) + 8191) >> 14;
    } else {
        value = sum >> std::min(b, 14);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, (int64_t{1} << d) - 1));
}

void PackSamples(const int64_t* sums, int width, int inputBits, int outputBits, uint8_t* base, int64_t firstBit,
                 int step) {
    if (step % 8 == 0 && outputBits % 8 == 0 && firstBit % 8 == 0) {
        const int bytes = outputBits / 8;
        uint8_t* p = base + firstBit / 8;
        for (int c = 0; c < width; ++c, p += step / 8) {
            const auto value = static_cast<uint32_t>(OutputSample(sums[c], inputBits, outputBits));
            for (int k = 0; k < bytes; ++k) p[k] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - k)));
        }
        return;
    }
    int64_t bit = firstBit;
    for (int c = 0; c < width; ++c, bit += step) {
        const auto value = static_cast<uint32_t>(OutputSample(sums[c], inputBits, outputBits));
        for (int k = 0; k < outputBits; ++k) {
            const int64_t at = bit + k;
            const auto mask = static_cast<uint8_t>(0x80u >> (at & 7));
            if ((value >> (outputBits - 1 - k)) & 1u) {
                base[at >> 3] |= mask;
            } else {
                // Zeros are written too, so the row needs no clearing beforehand and neighbouring
                // planes keep their bits.
                base[at >> 3] &= static_cast<uint8_t>(~mask);
            }
        }
    }
}

}  // namespace scale_detail
