#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/screen/kit_screen.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Band screening: each line compares its ink values with a row of thresholds
// taken from the brick rows repeated across the page.

namespace {

// The bits of each brick row for each ink value, for runs of one value: the
// row repeated until it ends on a word, so that a line's words all lie at one
// shift in it, and the 64 bits past it. Where that table would grow past
// kMaxBitBytes the row is kept once, and each word's place found on its own;
// where even that would, runs compare (cells of tens of thousands of pixels).
constexpr size_t kMaxBitBytes = 4u << 20;

void build_bits(kit_screen* screen) {
    const size_t width = size_t(screen->width), height = size_t(screen->height);
    const auto bytes = [height](size_t words) { return height * 256 * words * 8; };
    size_t period = 64 / std::gcd(width, size_t(64)) * width / 64;
    if (bytes(period + 1) > kMaxBitBytes) period = 0;
    const size_t words = period != 0 ? period + 1 : (width + 63) / 64 + 1;
    // Tried once: without the table (too large, or no memory) runs compare.
    screen->bit_words = -1;
    if (bytes(words) > kMaxBitBytes) return;
    auto* bits = static_cast<uint64_t*>(kit_alloc(bytes(words)));
    if (bits == nullptr) return;
    for (size_t r = 0; r < height; ++r) {
        const uint8_t* row = screen->thresholds + r * width;
        for (size_t w = 0, x = 0; w < words; ++w) {
            // The word's pixels by threshold; a pixel takes ink at every value above its own.
            uint64_t at[256] = {};
            for (size_t i = 0; i < 64; ++i, x = x + 1 < width ? x + 1 : 0) at[row[x]] |= uint64_t(1) << i;
            uint64_t word = 0;
            for (size_t v = 0; v < 256; ++v) {
                bits[(r * 256 + v) * words + w] = word;
                word |= at[v];
            }
        }
    }
    screen->bits = bits;
    screen->bit_words = int(words);
    screen->bit_period = int(period);
}

// Repeats each brick row to a period and 64 thresholds on, so that any 64
// pixels of a line read their thresholds from one place in it. The rows of a
// brick take a few hundred bytes, and stay in the cache however wide the page.
bool repeat_rows(kit_screen* screen) {
    if (screen->rows != nullptr) return true;
    const size_t width = size_t(screen->width), length = width + 64;
    auto* rows = static_cast<uint8_t*>(kit_alloc(length * size_t(screen->height)));
    if (rows == nullptr) return false;
    for (size_t r = 0; r < size_t(screen->height); ++r) {
        const uint8_t* brick = screen->thresholds + r * width;
        for (size_t x = 0; x < length; ++x) rows[r * length + x] = brick[x % width];
    }
    screen->rows = rows;
    screen->row_length = int(length);
    return true;
}

// The place of column x in the line's brick row: (phase + x) mod width, by a
// multiplication (Lemire's fast remainder, exact for 32-bit operands).
inline uint32_t place(const kit_screen_line* line, uint32_t x) {
    const uint64_t low = line->inverse * (uint32_t(line->phase) + x);
    return uint32_t((static_cast<unsigned __int128>(low) * uint32_t(line->width)) >> 64);
}
// The place 64 columns on from `at`.
inline uint32_t next_word(const kit_screen_line* line, uint32_t at) {
    at += uint32_t(line->step);
    return at >= uint32_t(line->width) ? at - uint32_t(line->width) : at;
}

// 64 pixels: bit i set when ink[i * step] > threshold[i]; `step` 1 reads 64
// ink values, 0 one value for all of them.
inline uint64_t compare_word(const uint8_t* ink, int step, const uint8_t* threshold) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(char(*ink));
    uint64_t word = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = step != 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(ink + 16 * k)) : one;
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(threshold + 16 * k));
        // ink > threshold exactly when the saturated difference is not zero.
        const __m128i none = _mm_cmpeq_epi8(_mm_subs_epu8(v, t), zero);
        word |= uint64_t(uint16_t(~_mm_movemask_epi8(none))) << (16 * k);
    }
    return word;
#else
    uint64_t word = 0;
    for (int i = 0; i < 64; ++i) word |= uint64_t(ink[i * step] > threshold[i]) << i;
    return word;
#endif
}
inline uint64_t screen_word(const uint8_t* ink, const uint8_t* threshold) { return compare_word(ink, 1, threshold); }
inline uint64_t run_word(uint8_t ink, const uint8_t* threshold) { return compare_word(&ink, 0, threshold); }

// Pixels a <= i < b (0 <= a < b <= 64) of 64-bit word `w` of a line take the
// bits of `word`. On a line of whole words the word is read and written whole;
// else only its bytes from pixel a to pixel b are.
inline void put_bits(uint8_t* line, int w, int a, int b, uint64_t word, bool whole) {
    uint8_t* at = line + 8 * size_t(w);
    if (a == 0 && b == 64) {
        std::memcpy(at, &word, 8);
        return;
    }
    const uint64_t mask = (b == 64 ? ~uint64_t(0) : (uint64_t(1) << b) - 1) & ~((uint64_t(1) << a) - 1);
    if (whole) {
        uint64_t kept;
        std::memcpy(&kept, at, 8);  // little-endian: pixel 0 in bit 0 of byte 0
        kept = (kept & ~mask) | (word & mask);
        std::memcpy(at, &kept, 8);
        return;
    }
    for (int i = a / 8; i <= (b - 1) / 8; ++i) {
        const auto keep = uint8_t(~(mask >> (8 * i))), put = uint8_t((word & mask) >> (8 * i));
        at[i] = uint8_t((at[i] & keep) | put);
    }
}

// What page line y is screened against.
kit_screen_line line_of(const kit_screen* screen, long y) {
    const long width = screen->width, height = screen->height;
    // Each brick row down moves the bricks `shift` pixels to the right.
    const long row = ((y % height) + height) % height;
    const long bricks = (y - row) / height;
    long offset = (-(bricks % width) * screen->shift) % width;
    if (offset < 0) offset += width;
    kit_screen_line line{};
    line.thresholds = screen->rows + size_t(row) * size_t(screen->row_length);
    line.bits = screen->bits != nullptr ? screen->bits + size_t(row) * 256 * size_t(screen->bit_words) : nullptr;
    line.phase = int(offset);
    line.width = screen->width;
    line.words = screen->bit_words;
    line.period = screen->bit_period;
    line.step = int(64 % width);
    line.inverse = UINT64_MAX / uint64_t(width) + 1;
    return line;
}

// Calls put(w, a, b) for the pixels a <= i < b of each 64-bit word w that
// pixels x0 <= x < x1 fall in.
template <class Put>
void for_each_word(int x0, int x1, Put&& put) {
    if (x1 <= x0) return;
    const int first = x0 / 64, last = (x1 - 1) / 64;
    for (int w = first; w <= last; ++w) put(w, w == first ? x0 - 64 * w : 0, w == last ? x1 - 64 * w : 64);
}

}  // namespace

int kit_screen_prepare(kit_screen* screen) {
    if (!repeat_rows(screen)) return KIT_E_VMerror;
    if (screen->bit_words == 0) build_bits(screen);
    return 0;
}

kit_screen_line kit_screen_line_of(const kit_screen* screen, int y) { return line_of(screen, y); }

// Pixels x0 <= x < x1 take the bits of the words `next` gives, one for each
// 64-bit word of the line from the one pixel x0 is in: the words between the
// first and the last are stored whole.
template <class Next>
inline void put_run(uint8_t* line, int x0, int x1, bool whole_words, Next&& next) {
    const int first = x0 / 64, last = (x1 - 1) / 64;
    if (first == last) {
        put_bits(line, first, x0 - 64 * first, x1 - 64 * first, next(), whole_words);
        return;
    }
    put_bits(line, first, x0 - 64 * first, 64, next(), whole_words);
    for (int w = first + 1; w < last; ++w) {
        const uint64_t word = next();
        std::memcpy(line + 8 * size_t(w), &word, 8);
    }
    put_bits(line, last, 0, x1 - 64 * last, next(), whole_words);
}

namespace {

// Pixels of word w of a line where `mask` is set take the bits of `word`. On
// a line of whole words the word is read and written whole; else only the
// bytes the mask reaches are.
inline void put_masked(uint8_t* line, int w, uint64_t mask, uint64_t word, bool whole) {
    uint8_t* at = line + 8 * size_t(w);
    if (whole) {
        uint64_t kept;
        std::memcpy(&kept, at, 8);  // little-endian: pixel 0 in bit 0 of byte 0
        kept ^= (kept ^ word) & mask;
        std::memcpy(at, &kept, 8);
        return;
    }
    for (int i = 0; i < 8; ++i) {
        const auto m = uint8_t(mask >> (8 * i));
        if (m != 0) at[i] = uint8_t(at[i] ^ ((at[i] ^ uint8_t(word >> (8 * i))) & m));
    }
}

inline void put_word(uint8_t* line, int w, uint64_t word) { std::memcpy(line + 8 * size_t(w), &word, 8); }

}  // namespace

void kit_screen_run(const kit_screen_line* screen, uint8_t ink, int x0, int x1, uint8_t* line, bool whole_words) {
    if (x1 <= x0) return;
    const int first = x0 / 64, last = (x1 - 1) / 64;
    // The run's pixels in its first and in its last word.
    const uint64_t head = ~uint64_t(0) << (x0 % 64), tail = ~uint64_t(0) >> (63 - (x1 - 1) % 64);
    // No threshold lies below 0 or reaches 255.
    if (ink == 0 || ink == 255) {
        if (whole_words) {
            kit_screen_solid(ink != 0, x0, x1, line);
            return;
        }
        const uint64_t word = ink == 0 ? 0 : ~uint64_t(0);
        if (first == last) {
            put_masked(line, first, head & tail, word, whole_words);
            return;
        }
        put_masked(line, first, head, word, whole_words);
        if (last - first > 8) {
            std::memset(line + 8 * size_t(first + 1), ink, 8 * size_t(last - first - 1));
        } else {
            for (int w = first + 1; w < last; ++w) put_word(line, w, word);
        }
        put_masked(line, last, tail, word, whole_words);
        return;
    }
    uint32_t at = place(screen, uint32_t(first * 64));
    if (screen->bits == nullptr) {
        put_run(line, x0, x1, whole_words, [&] {
            const uint64_t word = run_word(ink, screen->thresholds + at);
            at = next_word(screen, at);
            return word;
        });
        return;
    }
    // The row's bits for the value, read from each word's place in the brick:
    // the 64 bits from bit `at` on.
    const uint64_t* bits = screen->bits + size_t(ink) * size_t(screen->words);
    const auto word_at = [&] {
        const uint32_t q = at / 64, s = at % 64;
        const uint64_t word = (bits[q] >> s) | ((bits[q + 1] << 1) << (63 - s));
        at = next_word(screen, at);
        return word;
    };
    if (first == last) {
        put_masked(line, first, head & tail, word_at(), whole_words);
        return;
    }
    if (screen->period == 0) {
        put_masked(line, first, head, word_at(), whole_words);
        for (int w = first + 1; w < last; ++w) put_word(line, w, word_at());
        put_masked(line, last, tail, word_at(), whole_words);
        return;
    }
    // The row repeated to whole words: the words lie 64 bits apart in it, all
    // at one shift, wrapping at its end (a place in the row is one in the
    // repeated row as well).
    const uint32_t shift = at % 64, end = uint32_t(screen->period);
    uint32_t q = at / 64;
    const auto word = [bits, shift](uint32_t i) { return (bits[i] >> shift) | ((bits[i + 1] << 1) << (63 - shift)); };
    put_masked(line, first, head, word(q), whole_words);
    if (++q == end) q = 0;
    for (int w = first + 1; w < last;) {
        const int n = std::min(last - w, int(end - q));
        int i = 0;
#if defined(__SSE2__)
        const __m128i right = _mm_cvtsi32_si128(int(shift)), left = _mm_cvtsi32_si128(int(64 - shift));
        for (; i + 2 <= n; i += 2) {
            // Shifted left by 64 a word is 0, as the shift of none wants.
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + q + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits + q + i + 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + 8 * size_t(w + i)),
                             _mm_or_si128(_mm_srl_epi64(low, right), _mm_sll_epi64(high, left)));
        }
#endif
        for (; i < n; ++i) put_word(line, w + i, word(q + uint32_t(i)));
        w += n;
        q += uint32_t(n);
        if (q == end) q = 0;
    }
    put_masked(line, last, tail, word(q), whole_words);
}

void kit_screen_span(const kit_screen_line* screen, const uint8_t* ink, int x0, int x1, uint8_t* line,
                     bool whole_words) {
    if (x1 <= x0) return;
    uint32_t at = place(screen, uint32_t(x0 / 64 * 64));
    for_each_word(x0, x1, [&](int w, int a, int b) {
        const uint8_t* from = ink + (64 * w + a - x0);
        const uint8_t* thresholds = screen->thresholds + at;
        at = next_word(screen, at);
        if (a == 0 && b == 64) {
            put_bits(line, w, a, b, screen_word(from, thresholds), true);
            return;
        }
        // A word the span covers in part: the pixels outside it are put back as they were.
        uint8_t values[64] = {};
        std::memcpy(values + a, from, size_t(b - a));
        put_bits(line, w, a, b, screen_word(values, thresholds), whole_words);
    });
}

int kit_screen_lines(kit_screen* screen, const uint8_t* contone, size_t contone_stride, int columns, int first_line,
                     int lines, uint8_t* out, size_t out_stride) {
    if (columns <= 0 || lines <= 0) return 0;
    if (!repeat_rows(screen)) return KIT_E_VMerror;
    const int words = columns / 64;
    const int tail = columns - words * 64;
    for (int l = 0; l < lines; ++l) {
        const kit_screen_line row = line_of(screen, long(first_line) + l);
        const uint8_t* ink = contone + size_t(l) * contone_stride;
        uint8_t* line = out + size_t(l) * out_stride;
        uint32_t at = uint32_t(row.phase);
        for (int w = 0; w < words; ++w) {
            const uint64_t word = screen_word(ink + 64 * w, row.thresholds + at);
            std::memcpy(line + 8 * w, &word, 8);  // little-endian: pixel 0 in bit 0 of byte 0
            at = next_word(&row, at);
        }
        if (tail > 0) {
            uint64_t word = 0;
            for (int i = 0; i < tail; ++i) word |= uint64_t(ink[64 * words + i] > row.thresholds[at + i]) << i;
            std::memcpy(line + 8 * words, &word, size_t((tail + 7) / 8));
        }
    }
    return 0;
}
