#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Halftone screens: AM threshold arrays built at device resolution from a
// frequency, an angle and a spot function, and the screening of 8-bit ink planes
// into 1-bit plates.
//
// Device space is the band space of the raster engine: x to the right from the
// left page edge, y down from the top (line 0 at the top). Angles are those of
// PostScript: degrees counter-clockwise with y up, so a screen of 45 degrees has
// its rows rising to the right on the page.

// A screen as the job set it for one colorant.
struct kit_screen_spec {
    double frequency;  // lines per inch; 0 or less takes the program's default
    double angle;      // degrees
    const char* spot;  // a dot shape of the screening page ("Ellipse", ...), or NULL
    // A spot function given as samples (the job's own procedure): sample_size x
    // sample_size values row by row over [-1, 1] x [-1, 1], at cell centres
    // (row r is y = (2r + 1) / size - 1). Used when `spot` is NULL or unknown.
    const double* samples;
    int sample_size;
};

// The nine dot shapes of the screening page, in its order.
extern const char* const kit_screen_dot_shapes[9];

// The value of a named spot function at (x, y) in [-1, 1]; false for an unknown name.
bool kit_screen_spot_value(const char* name, double x, double y, double* value);

// A threshold array for one plate: one halftone cell as a brick of `width` x
// `height` pixels that tiles the page, each row of bricks shifted `shift` pixels
// to the right of the one above. A pixel (x, y) gets ink when its 8-bit ink value
// is above its threshold; the tiling is anchored at the page origin, so bands
// screen alike wherever they start.
struct kit_screen {
    int width, height, shift;
    uint8_t* thresholds;      // width * height, row by row
    double frequency, angle;  // what the cell came out as (rational tangents)
    int cell[2];              // the cell's side vector in device pixels (x right, y down)
    // The brick's rows, each repeated to a period and 64 thresholds on (so any
    // 64 pixels of a line read their thresholds from one place), built when
    // the screen is made ready or by the first screening.
    uint8_t* rows;
    int row_length;
    // Built when the screen is made ready, unless too large (`bit_words` -1):
    // per brick row and ink value the bits of the row for that value,
    // `bit_words` words: the row repeated to a whole number of words
    // (`bit_period` of them) where that fits, else once (`bit_period` 0),
    // and a word on.
    uint64_t* bits;
    int bit_words, bit_period;
};

// Builds the threshold array; NULL with *error set (KIT_E_VMerror, KIT_E_rangecheck
// for a resolution or frequency the array cannot be built for).
kit_screen* kit_screen_new(const kit_screen_spec* spec, double xres, double yres, int* error);
void kit_screen_free(kit_screen* screen);

// Makes the screen ready, so that screening changes nothing in it (bands
// screened on several threads share a screen). 0, or KIT_E_VMerror.
int kit_screen_prepare(kit_screen* screen);
// Screens `lines` lines of an 8-bit ink plane (0 no ink .. 255 full ink) whose
// first line is page line `first_line` into 1-bit lines: pixel x is bit (x mod 64)
// of the little-endian 64-bit word x / 64 (LSB first), a set bit is ink. The
// output lines hold (columns + 7) / 8 bytes at least; bits past `columns` up to
// the next byte are cleared. 0, or KIT_E_VMerror.
int kit_screen_lines(kit_screen* screen, const uint8_t* contone, size_t contone_stride, int columns, int first_line,
                     int lines, uint8_t* out, size_t out_stride);

// Screening as a page is painted, one run of a line at a time. What a page line
// is screened against: its brick row's thresholds (of a screen made ready,
// kit_screen_prepare) and bits by ink value, and where column 0 falls in it.
struct kit_screen_line {
    const uint8_t* thresholds;  // the brick row, a period and 64 on
    const uint64_t* bits;       // NULL: compared with the thresholds
    int phase;                  // column 0's place in the brick row
    int width, words;           // the brick's width, the words of its bits per value
    int period;                 // the words the bits repeat after (0: the row once, not whole words)
    int step;                   // 64 mod width: how far the place moves from word to word
    uint64_t inverse;           // 2^64 / width rounded up, for places without a division
};
// Reading a line's thresholds changes nothing in the screen.
kit_screen_line kit_screen_line_of(const kit_screen* screen, int y);
// Pixels x0 <= x < x1 of a 1-bit line (laid out as kit_screen_lines writes
// them) take the bits of one ink value, or of the ink values from `ink` on
// (ink[0] for pixel x0); the line's other bits and its bytes past pixel x1 are
// kept. The same bits as kit_screen_lines gives. With `whole_words` the line
// holds whole 64-bit words up to the one pixel x1 - 1 is in, and the words a
// run touches in part are read and written whole (else only their bytes from
// pixel x0 to pixel x1).
void kit_screen_run(const kit_screen_line* screen, uint8_t ink, int x0, int x1, uint8_t* line,
                    bool whole_words = false);
void kit_screen_span(const kit_screen_line* screen, const uint8_t* ink, int x0, int x1, uint8_t* line,
                     bool whole_words = false);
// No ink (false) or full ink (true) for pixels 0 <= x0 <= x < x1 of a line of
// whole words, as kit_screen_run puts ink values 0 and 255, which every
// threshold screens alike: inline, as most runs of a page are of these.
[[gnu::always_inline]] inline void kit_screen_solid(bool ink, int x0, int x1, uint8_t* line) {
    if (x1 <= x0) return;
    const int first = x0 / 64, last = (x1 - 1) / 64;
    // The run's pixels in its first and in its last word.
    const uint64_t head = ~uint64_t(0) << (x0 % 64), tail = ~uint64_t(0) >> (63 - (x1 - 1) % 64);
    const uint64_t word = ink ? ~uint64_t(0) : 0;
    const auto put = [line, word](int w, uint64_t mask) {
        uint64_t kept;
        std::memcpy(&kept, line + 8 * size_t(w), 8);  // little-endian: pixel 0 in bit 0 of byte 0
        kept ^= (kept ^ word) & mask;
        std::memcpy(line + 8 * size_t(w), &kept, 8);
    };
    if (first == last) {
        put(first, head & tail);
        return;
    }
    put(first, head);
    if (last - first > 8) {
        std::memset(line + 8 * size_t(first + 1), ink ? 0xFF : 0, 8 * size_t(last - first - 1));
    } else {
        for (int w = first + 1; w < last; ++w) std::memcpy(line + 8 * size_t(w), &word, 8);
    }
    put(last, tail);
}

// The screens of a page, one per colorant, with "Default" for every other
// colorant. Colorants the job set no screen for (and no "Default") get the
// program's default screening: Cyan 50 lpi 108, Magenta 50 lpi 162, Yellow
// 50 lpi 90, Black 50 lpi 45, others 50 lpi 45, all Ellipse; Red, Green and Blue
// take the screens of Cyan, Magenta and Yellow.
struct kit_screen_set;
kit_screen_set* kit_screen_set_new(double xres, double yres);
// The resolution the screens are built for: the device's, which may differ from
// what the job asked for. Screens built for another resolution are dropped.
void kit_screen_set_resolution(kit_screen_set* set, double xres, double yres);
void kit_screen_set_free(kit_screen_set* set);
// Sets the screen of a colorant ("Default" for the others); replaces an earlier
// one (a screen found for it before is gone with it).
int kit_screen_set_add(kit_screen_set* set, const char* colorant, const kit_screen_spec* spec);
// The screen of a colorant, built on first use and kept by the set; NULL with
// *error set when it cannot be built.
kit_screen* kit_screen_set_find(kit_screen_set* set, const char* colorant, int* error);
