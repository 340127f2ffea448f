// The horizontal pass: one input row of one plane, packed or run-length,
// filtered into one row of output columns.
#pragma once

#include <cstdint>
#include <vector>

#include "rescaler/scale_contributors.h"

namespace scale_detail {

struct Run {
    int start = 0;
    int count = 0;
    const uint8_t* value = nullptr;  // plane j's value is value[j]
};

struct RunFormat {
    int countBytes = 0;
    int valueBytes = 0;
};

// Splits one run-length row that covers width samples into runs; returns the
// start of the next row, or null (with the text on stderr) at a run of 0.
const uint8_t* ParseRunRow(const uint8_t* row, int width, const RunFormat& format, std::vector<Run>& runs);

class HorizontalPass {
  public:
    // sampleBits and outputBits are per plane; boxRuns lets run-length rows be
    // integrated straight into the columns (box reduction, disjoint windows).
    void Init(std::vector<Contributor> columns, const WeightPool* pool, int inputWidth, int sampleBits, int sampleStep,
              int outputBits, bool boxRuns);

    // Packed samples of one plane from bit firstBit of row on.
    void FilterPacked(const uint8_t* row, int64_t firstBit, int32_t* out);
    void FilterRuns(const std::vector<Run>& runs, int plane, int32_t* out);

    const std::vector<Contributor>& Columns() const { return m_columns; }

  private:
    template <class SampleAt>
    void FilterSamples(SampleAt sampleAt, int32_t* out) const;
    void BuildRunPrefixes();
    void Finish(int32_t* out) const;

    std::vector<Contributor> m_columns;
    const WeightPool* m_pool = nullptr;
    int m_inputWidth = 0;
    int m_sampleBits = 0;
    int m_sampleStep = 0;
    int m_outputBits = 0;
    int m_usedFirst = 0;  // samples [m_usedFirst, m_usedEnd) feed some column
    int m_usedEnd = 0;
    bool m_boxRuns = false;
    std::vector<int32_t> m_samples;  // one unpacked row, by input column
    // Per column, the running sums of its weights, for integrating runs.
    std::vector<int32_t> m_prefix;
    std::vector<uint32_t> m_prefixAt;
};

}  // namespace scale_detail
