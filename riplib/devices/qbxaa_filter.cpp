/*
 * Shrinks rows of supersampled pixels by a whole factor, with a plain mean or with tent weights
 * looked up in tables. The set-up fixes the window and offset and, for the tent, fills the tables;
 * the row filters and the size calculation then read them without changing them. The downsampler
 * sits on top: it gathers bands of any height, calls the row filter once a window is complete and
 * keeps the rows that later windows still need.
 */
#include "riplib/devices/qbxaa_filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "riplib/kit/api/kit_errors.h"

namespace {

constexpr int kTableSize = 1024;  // four pixels of 255 sum to at most 1020

// The table of the distances (a, b), one for (a, b) and (b, a).
const int32_t* table(const aa_filter& f, int a, int b) {
    // Tables are filled for a <= b alone, and the other slots stay zero, so an unswapped pair
    // would add nothing to the pixel.
    if (a > b) std::swap(a, b);
    return f.tables.data() + size_t(a * f.factor + b) * kTableSize;
}

// Colour bytes times alpha over `scale`; the alpha byte as it is.
void premultiply(uint8_t* pixel, int scale) {
    // Needs the filtered alpha in the fourth byte already. The division cuts off: colour 200 with
    // alpha 128 over 255 gives 100.
    for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(pixel[c] * pixel[3] / scale);
}

}  // namespace

int aa_filter_init(aa_filter* filter, int kind, int factor) {
    if (factor < 1 || (kind != AA_FILTER_BOX && kind != AA_FILTER_TRIANGLE)) return KIT_E_rangecheck;
    filter->kind = kind;
    filter->factor = factor;
    filter->tables.clear();
    if (kind == AA_FILTER_BOX) {
        filter->window = factor;
        filter->offset = 0;
        return 0;
    }
    filter->window = 2 * factor;
    // Factor 4 gives a window of 8 and an offset of 2; factor 3 gives 6 and 2.
    filter->offset = (factor + 1) / 2;
    filter->tables.assign(size_t(factor) * size_t(factor) * kTableSize, 0);
    const double f4 = 4.0 * std::pow(double(factor), 4);
    for (int a = 0; a < factor; ++a) {
        for (int b = a; b < factor; ++b) {
            // The weights over all (a, b) add up to 64, and each serves four pixels, which makes
            // 256 for the window. For factor 2, f4 is 64 and the weights are 4, 12, 12 and 36.
            const double w = 256.0 * (2 * a + 1) * (2 * b + 1) / f4;
            int32_t* t = filter->tables.data() + size_t(a * factor + b) * kTableSize;
            for (int s = 0; s < kTableSize; ++s) t[s] = int32_t(std::lround(s * w));
        }
    }
    return 0;
}

void aa_filter_rows(const aa_filter& filter, const uint8_t* in, int stride, int bytes, bool alpha, uint8_t* out,
                    int columns) {
    const int f = filter.factor;
    const int area = f * f;
    // Areas of 4 and 16 can be divided by shifting; other factors take the division. Both cut off:
    // 10 + 11 + 12 + 12 = 45 gives 11.
    const int shift = f == 2 ? 2 : f == 4 ? 4 : 0;
    for (int x = 0; x < columns; ++x) {
        for (int c = 0; c < bytes; ++c) {
            int sum = 0;
            for (int i = 0; i < f; ++i) {
                const uint8_t* row = in + size_t(i) * size_t(stride) + size_t(x * f) * size_t(bytes) + size_t(c);
                for (int j = 0; j < f; ++j) sum += row[size_t(j * bytes)];
            }
            out[size_t(x * bytes + c)] = uint8_t(shift != 0 ? sum >> shift : sum / area);
        }
        if (alpha) premultiply(out + size_t(x * bytes), 255);
    }
}

// The tent is symmetric, so the window is folded into quarters: four mirror pixels share one
// weight and one lookup. With factor 2, a = 0 and b = 1 take columns 1 and 2 of rows 0 and 3.
void aa_filter_rows_tri(const aa_filter& filter, const uint8_t* in, int stride, int bytes, bool alpha, uint8_t* out,
                        int columns) {
    const int f = filter.factor;
    const int last = 2 * f - 1;
    auto at = [&](int row, int column, int x, int c) {
        return int(in[size_t(row) * size_t(stride) + size_t(x * f + column) * size_t(bytes) + size_t(c)]);
    };
    for (int x = 0; x < columns; ++x) {
        for (int c = 0; c < bytes; ++c) {
            // Half of 256, so that the shift by 8 rounds to nearest.
            int32_t sum = 128;
            for (int a = 0; a < f; ++a) {
                for (int b = 0; b < f; ++b) {
                    const int four =
                        at(a, b, x, c) + at(a, last - b, x, c) + at(last - a, b, x, c) + at(last - a, last - b, x, c);
                    sum += table(filter, a, b)[four];
                }
            }
            // Table entries are rounded one by one, so the clamp keeps a total that drifts upward
            // from wrapping in the byte.
            out[size_t(x * bytes + c)] = uint8_t(std::min(sum >> 8, 255));
        }
        if (alpha) premultiply(out + size_t(x * bytes), 256);
    }
}

int aa_output_size(const aa_filter& filter, int input) {
    // The triangle loses pixels at the edges: 400 at factor 4 give (400 - 4) / 4 = 99, and the
    // last window covers pixels 392 to 399. The box gives 100.
    const int n = (input - 2 * filter.offset) / filter.factor;
    return n > 0 ? n : 0;
}

// The filter is kept by reference, so it must be initialised before and outlive this object.
aa_downsampler::aa_downsampler(const aa_filter& filter, int input_columns, int input_lines, int bytes, bool alpha)
    : m_filter(filter),
      m_inputColumns(input_columns),
      m_bytes(bytes),
      m_alpha(alpha),
      m_columns(aa_output_size(filter, input_columns)),
      m_lines(aa_output_size(filter, input_lines)) {}

// Triangle, factor 2, a first band of 5 rows: output row 0 uses rows 0 to 3, row 1 would need row
// 5 and waits, and rows 2 to 4 are kept. The return value is valid even when no row was completed
// and out is empty.
int aa_downsampler::Feed(const uint8_t* rows, int stride, int lines, std::vector<uint8_t>* out) {
    const size_t width = size_t(m_inputColumns) * size_t(m_bytes);
    for (int y = 0; y < lines; ++y) {
        const uint8_t* row = rows + size_t(y) * size_t(stride);
        m_held.insert(m_held.end(), row, row + width);
    }
    const int held = int(m_held.size() / (width == 0 ? 1 : width));
    const int first = m_nextOutput;
    out->clear();
    const int f = m_filter.factor;
    // Output row y filters input rows y * f to y * f + window - 1.
    while (m_nextOutput < m_lines && m_nextOutput * f + m_filter.window <= m_heldFirst + held) {
        out->resize(out->size() + size_t(output_stride()));
        const uint8_t* window = m_held.data() + size_t(m_nextOutput * f - m_heldFirst) * width;
        // Taken after the resize, which may move the buffer.
        uint8_t* target = out->data() + out->size() - size_t(output_stride());
        if (m_filter.kind == AA_FILTER_BOX)
            aa_filter_rows(m_filter, window, int(width), m_bytes, m_alpha, target, m_columns);
        else aa_filter_rows_tri(m_filter, window, int(width), m_bytes, m_alpha, target, m_columns);
        ++m_nextOutput;
    }
    // The rows no later output row needs go.
    const int keep_from = std::min(m_nextOutput * f, m_heldFirst + held);
    m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(size_t(keep_from - m_heldFirst) * width));
    // Has to follow the erase, because a window's place in m_held is computed from this row
    // number.
    m_heldFirst = keep_from;
    return first;
}
