#pragma once
// The rows of one-dimensional CCITT fax data (K = 0, no end-of-line codes, rows
// not byte-aligned) read as their runs, not as bytes: a row of long runs is a
// few codes, where a decoder that makes every byte of the row costs its width.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <poppler/Object.h>
#include <poppler/Stream.h>

namespace kitpdf {

class FaxRuns {
  public:
    // Rows of `columns` pixels from the coded bytes of `coded` (borrowed).
    FaxRuns(Stream* coded, int columns);

    // The next row as the pixel after each of its runs, white first (so the
    // last is `columns`). False for anything but a row of plain run codes that
    // fills the row exactly: an end-of-line code, a bad code, data that ends.
    bool NextRow(std::vector<int>& ends);

  private:
    // The next `n` (<= 13) bits, zeros past the data's end.
    unsigned Peek(int n);
    bool Fill();

    Stream* m_coded;
    int m_columns;
    uint64_t m_bits = 0;  // the next m_count bits, high first
    int m_count = 0;
    bool m_ended = false;
    uint8_t m_buffer[4096];
    size_t m_next = 0, m_end = 0;
};

}  // namespace kitpdf
