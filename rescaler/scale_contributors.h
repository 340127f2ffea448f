// Contributors: which input samples make up each output sample, with their
// 14-bit weights, for one axis. Built once when a scaler is created.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "rescaler/scale.h"

namespace scale_detail {

// Every contributor's weights add up to this (1.0 in 14-bit fixed point).
constexpr int32_t kWeightOne = 16383;

struct Contributor {
    int first = 0;         // first input sample
    int end = 0;           // one past the last
    uint32_t weights = 0;  // index of the weight run in the pool
};

// One array of weights in which identical runs are stored once: integer
// ratios repeat the same few runs over and over.
class WeightPool {
  public:
    uint32_t Store(const std::vector<int32_t>& run);
    const int32_t* At(uint32_t index) const { return m_values.data() + index; }
    // The dedup index is only needed while contributors are being built.
    void DropIndex() { m_index.clear(); }

  private:
    std::vector<int32_t> m_values;
    std::map<std::vector<int32_t>, uint32_t> m_index;
};

struct Axis {
    double scale = 0;  // output samples per input sample
    int inputSize = 0;
    int outputSize = 0;
    double origin = 0;  // added to every centre, in input samples
};

// Fills contributors with one entry per output sample. "ptbox" picks three
// samples per window; the filter's multiplier is refitted per window when the
// filter is fitted. False when a centre lies beyond the input.
bool BuildContributors(scale_filter& filter, bool ptbox, const Axis& axis, WeightPool& pool,
                       std::vector<Contributor>& contributors);

// The weights of one output sample before they are stored.
struct WindowWeights {
    int first = 0;
    std::vector<int32_t> weights;
};
// Exposed for the tests of the weight rules.
bool ComputeWindowWeights(scale_filter& filter, bool ptbox, const Axis& axis, int output, WindowWeights& window);

}  // namespace scale_detail
