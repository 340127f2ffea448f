#pragma once
#include <cstdint>
#include <vector>

// The down-sampling of the anti-aliasing band device: a page rendered at f times
// the output resolution is filtered down to it, with a box (the mean of each
// f x f block) or a triangle (tent weights over a 2f x 2f window) filter.

enum { AA_FILTER_BOX = 0, AA_FILTER_TRIANGLE = 1 };

struct aa_filter {
    int kind = AA_FILTER_BOX;
    int factor = 0;
    int window = 0;  // input pixels per output pixel along each axis: f (box), 2f (triangle)
    int offset = 0;  // input pixels the window reaches past its block: 0 (box), (f + 1) / 2 (triangle)
    // Triangle: for each pair of distances (a, b) from the window's edges, a
    // table of the pre-scaled weight of every sum of four mirror pixels (0..1020).
    std::vector<int32_t> tables;
};

// 0, or KIT_E_rangecheck for a factor below 1 (or a kind the device does not know).
int aa_filter_init(aa_filter* filter, int kind, int factor);

// The output pixels of `columns` output columns from the `window` input rows at
// `in` (`stride` bytes apart), input pixel x * f + i feeding output pixel x.
// Pixels of `bytes` (1 or 4) bytes; with `alpha` (RGB pages of four bytes) the
// fourth byte is alpha and the colour bytes are multiplied by the filtered alpha.
void aa_filter_rows(const aa_filter& filter, const uint8_t* in, int stride, int bytes, bool alpha, uint8_t* out,
                    int columns);
void aa_filter_rows_tri(const aa_filter& filter, const uint8_t* in, int stride, int bytes, bool alpha, uint8_t* out,
                        int columns);

// The output size of a page of input pixels: (n - 2 x offset) / f, at least 0.
int aa_output_size(const aa_filter& filter, int input);

// The rows of a page arrive in bands of any height, top down; an output row is
// filtered as soon as its window's rows are in, the rows it shares with the next
// band being kept until that band comes.
class aa_downsampler {
  public:
    aa_downsampler(const aa_filter& filter, int input_columns, int input_lines, int bytes, bool alpha);
    int output_columns() const { return m_columns; }
    int output_lines() const { return m_lines; }
    int output_stride() const { return m_columns * m_bytes; }
    // Takes the band's `lines` input rows; the output rows it completes go into
    // `out` (output_stride() apart, cleared first). Returns the first of them.
    int Feed(const uint8_t* rows, int stride, int lines, std::vector<uint8_t>* out);

  private:
    const aa_filter& m_filter;
    int m_inputColumns, m_bytes;
    bool m_alpha;
    int m_columns, m_lines;
    std::vector<uint8_t> m_held;  // input rows from m_heldFirst on, packed
    int m_heldFirst = 0;
    int m_nextOutput = 0;
};
