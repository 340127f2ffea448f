#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/screen/kit_screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Band screening: each line compares its ink values with a row of thresholds
// taken from the brick rows repeated across the page.

namespace {

// Repeats each brick row to at least columns + width thresholds, so that a line
// reads its thresholds from one offset without wrapping.
bool repeat_rows(kit_screen* screen, int columns) {
    const int width = screen->width;
    const int needed = ((columns + width - 1) / width + 1) * width;
    if (screen->rows != nullptr && screen->row_length >= needed) return true;
    auto* rows = static_cast<uint8_t*>(kit_alloc(size_t(needed) * size_t(screen->height)));
    if (rows == nullptr) return false;
    for (int r = 0; r < screen->height; ++r) {
        uint8_t* row = rows + size_t(r) * size_t(needed);
        for (int x = 0; x < needed; x += width)
            std::memcpy(row + x, screen->thresholds + size_t(r) * width, size_t(width));
    }
    kit_free(screen->rows);
    screen->rows = rows;
    screen->row_length = needed;
    return true;
}

// 64 pixels: bit i set when ink[i] > threshold[i].
inline uint64_t screen_word(const uint8_t* ink, const uint8_t* threshold) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t word = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + 16 * k));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(threshold + 16 * k));
        // ink > threshold exactly when the saturated difference is not zero.
        const __m128i none = _mm_cmpeq_epi8(_mm_subs_epu8(v, t), zero);
        word |= uint64_t(uint16_t(~_mm_movemask_epi8(none))) << (16 * k);
    }
    return word;
#else
    uint64_t word = 0;
    for (int i = 0; i < 64; ++i) word |= uint64_t(ink[i] > threshold[i]) << i;
    return word;
#endif
}

}  // namespace

int kit_screen_prepare(kit_screen* screen, int columns) {
    return columns <= 0 || repeat_rows(screen, columns) ? 0 : KIT_E_VMerror;
}

int kit_screen_lines(kit_screen* screen, const uint8_t* contone, size_t contone_stride, int columns, int first_line,
                     int lines, uint8_t* out, size_t out_stride) {
    if (columns <= 0 || lines <= 0) return 0;
    if (!repeat_rows(screen, columns)) return KIT_E_VMerror;
    const long width = screen->width, height = screen->height;
    const int words = columns / 64;
    const int tail = columns - words * 64;
    for (int l = 0; l < lines; ++l) {
        const long y = long(first_line) + l;
        // Each brick row down moves the bricks `shift` pixels to the right.
        const long row = ((y % height) + height) % height;
        const long bricks = (y - row) / height;
        long offset = (-(bricks % width) * screen->shift) % width;
        if (offset < 0) offset += width;
        const uint8_t* thresholds = screen->rows + size_t(row) * size_t(screen->row_length) + size_t(offset);
        const uint8_t* ink = contone + size_t(l) * contone_stride;
        uint8_t* line = out + size_t(l) * out_stride;
        for (int w = 0; w < words; ++w) {
            const uint64_t word = screen_word(ink + 64 * w, thresholds + 64 * w);
            std::memcpy(line + 8 * w, &word, 8);  // little-endian: pixel 0 in bit 0 of byte 0
        }
        if (tail > 0) {
            uint64_t word = 0;
            for (int i = 0; i < tail; ++i) word |= uint64_t(ink[64 * words + i] > thresholds[64 * words + i]) << i;
            std::memcpy(line + 8 * words, &word, size_t((tail + 7) / 8));
        }
    }
    return 0;
}
