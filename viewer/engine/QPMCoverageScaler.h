#pragma once

#include <cstdint>
#include <vector>

#include "rescaler/scale_contributors.h"

// The rescaler's scaling of a 1-bit plane to 8-bit coverage, value for value: its filter windows
// and 14-bit weights, its horizontal then vertical sums and its rounding. Unlike the rescaler's
// streaming scaler it can make any output row on its own from the rows of its window, so that
// bands of a tile are made at the same time; and it counts a window's set bits a word at a time
// where the rescaler weighs bit by bit.
class QPMCoverageScaler {
  public:
    // The input rows that make up one output row, with their weights.
    struct Window {
        int first = 0, end = 0;  // input rows, end exclusive
        const std::int32_t* weights = nullptr;
    };

    // False when the rescaler knows no such filter or an output centre lies outside the input.
    bool Init(const char* filter, int inputWidth, int inputHeight, int outputWidth, int outputHeight);

    Window RowWindow(int outputRow) const;
    int OutputWidth() const { return int(m_columns.size()); }

    // One input row, its samples from bit firstBit on (the high bit of a byte first), summed
    // into the output columns at the vertical pass's scale. The row is read in words: it must be
    // readable for kRowSlack bytes past its last sample.
    static constexpr int kRowSlack = 8;
    void FilterRow(const std::uint8_t* row, std::int64_t firstBit, std::int32_t* out) const;
    // The coverage of an output sample from the vertical sum of its filtered rows.
    static std::uint8_t Coverage(std::int64_t sum);

  private:
    // A column's weights as one weight for every sample of its window plus the differences of
    // the samples that weigh otherwise (a box has one or two, at its centre).
    struct Column {
        int first = 0, end = 0;
        std::int32_t weight = 0;
        std::uint32_t exceptions = 0, exceptionsEnd = 0;
    };
    struct Exception {
        int sample;
        std::int32_t difference;
    };

    // FilterRow's work, built with and without the processor's bit count instruction.
    void Filter(const std::uint8_t* row, std::int64_t firstBit, std::int32_t* out) const;
    void FilterWithPopcnt(const std::uint8_t* row, std::int64_t firstBit, std::int32_t* out) const;
    void FilterPlain(const std::uint8_t* row, std::int64_t firstBit, std::int32_t* out) const;

    scale_detail::WeightPool m_pool;
    std::vector<scale_detail::Contributor> m_rows;
    std::vector<Column> m_columns;
    std::vector<Exception> m_exceptions;
};
