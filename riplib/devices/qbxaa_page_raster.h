#pragma once
#include <cstdint>
#include <vector>

#include "riplib/devices/qbxaa_filter.h"

// The page as the anti-aliasing device filters it down. The filter's window
// reaches `offset` input pixels past its block, so the input is the page widened
// by the offset on every side (the kit renders from the page's first column, so
// the widening is the erase colour around the rendered page); with autobbox its
// edges are aligned to the supersampling grid.

// The input box {x0, x1, y0, y1} (device pixels, x1 and y1 exclusive) of a page of
// `columns` x `lines` pixels: widened when `widen` (roll pages that start at column
// 0), then aligned when `autobbox`.
void qbxaa_input_box(const aa_filter& filter, int columns, int lines, bool widen, bool autobbox, int box[4]);

class qbxaa_page_raster {
  public:
    // Pixels of `bytes` bytes; `fill` is the erase colour of every byte; with
    // `alpha` the fourth byte is alpha and the colours are premultiplied.
    qbxaa_page_raster(const aa_filter& filter, const int box[4], int columns, int lines, int bytes, bool alpha,
                      uint8_t fill);
    int output_columns() const { return m_sampler.output_columns(); }
    int output_lines() const { return m_sampler.output_lines(); }
    int output_stride() const { return m_sampler.output_stride(); }

    // Takes the band's `count` page lines from `first` on (`stride` bytes apart);
    // at the page's last band also the widening below it. The output rows it
    // completes, top first, output_stride() apart; their count in *rows.
    const uint8_t* Feed(const uint8_t* data, int stride, int first, int count, bool last, int* rows);

  private:
    void AddRow(const uint8_t* line);  // NULL: a row of the erase colour

    aa_downsampler m_sampler;
    int m_box[4];
    int m_columns, m_lines, m_bytes;
    uint8_t m_fill;
    int m_next;  // the next device line the sampler takes
    std::vector<uint8_t> m_input, m_output;
};
