#include "viewer/engine/QPMCoverageScaler.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "rescaler/scale.h"
#include "rescaler/scale_output.h"

namespace {

using scale_detail::Contributor;

// The set bits from bit a to bit b (exclusive), the high bit of each byte first, up to 56 at a
// time from one unaligned word; p is readable for 8 bytes past the byte of bit b - 1.
inline __attribute__((always_inline)) int CountBits(const std::uint8_t* p, std::int64_t a, std::int64_t b) {
    int n = 0;
    while (a < b) {
        const int take = int(std::min<std::int64_t>(b - a, 56));
        std::uint64_t word;
        std::memcpy(&word, p + (a >> 3), sizeof word);
        word = __builtin_bswap64(word) << (a & 7);
        n += __builtin_popcountll(word >> (64 - take));
        a += take;
    }
    return n;
}

int BitAt(const std::uint8_t* p, std::int64_t bit) { return (p[bit >> 3] >> (7 - (bit & 7))) & 1; }

// The contributors of one axis as the rescaler's scaler builds them when it is given the sizes:
// its scale is the float ratio of the sizes.
bool BuildAxis(const char* filter, int input, int output, scale_detail::WeightPool& pool,
               std::vector<Contributor>& contributors) {
    const std::unique_ptr<scale_filter, void (*)(scale_filter*)> f(scale_get_filter(filter), scale_filter_free);
    if (!f || input <= 0 || output <= 0) return false;
    const scale_detail::Axis axis{static_cast<float>(output) / static_cast<float>(input), input, output, 0.0};
    return scale_detail::BuildContributors(*f, false, axis, pool, contributors);
}

}  // namespace

bool QPMCoverageScaler::Init(const char* filter, int inputWidth, int inputHeight, int outputWidth, int outputHeight) {
    std::vector<Contributor> columns;
    m_columns.clear();
    m_exceptions.clear();
    if (!BuildAxis(filter, inputWidth, outputWidth, m_pool, columns) ||
        !BuildAxis(filter, inputHeight, outputHeight, m_pool, m_rows))
        return false;
    m_columns.reserve(columns.size());
    for (const Contributor& c : columns) {
        const std::int32_t* w = m_pool.At(c.weights);
        // The weight most samples of the window have.
        std::map<std::int32_t, int> counts;
        for (int k = 0; k < c.end - c.first; ++k) ++counts[w[k]];
        Column column;
        column.first = c.first;
        column.end = c.end;
        int most = 0;
        for (const auto& [weight, count] : counts)
            if (count > most) most = count, column.weight = weight;
        column.exceptions = std::uint32_t(m_exceptions.size());
        for (int k = 0; k < c.end - c.first; ++k)
            if (w[k] != column.weight) m_exceptions.push_back({c.first + k, w[k] - column.weight});
        column.exceptionsEnd = std::uint32_t(m_exceptions.size());
        m_columns.push_back(column);
    }
    return true;
}

QPMCoverageScaler::Window QPMCoverageScaler::RowWindow(int outputRow) const {
    const Contributor& c = m_rows[std::size_t(outputRow)];
    return {c.first, c.end, m_pool.At(c.weights)};
}

inline __attribute__((always_inline)) void QPMCoverageScaler::Filter(const std::uint8_t* row, std::int64_t firstBit,
                                                                     std::int32_t* out) const {
    const Exception* exceptions = m_exceptions.data();
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Column& col = m_columns[c];
        // A window of one sample (point sampling, enlargements) is one bit.
        std::int32_t sum = col.end - col.first == 1
                               ? col.weight * BitAt(row, firstBit + col.first)
                               : col.weight * CountBits(row, firstBit + col.first, firstBit + col.end);
        for (std::uint32_t e = col.exceptions; e < col.exceptionsEnd; ++e)
            sum += exceptions[e].difference * BitAt(row, firstBit + exceptions[e].sample);
        // The rescaler's step from 1-bit sums to its 8-bit scale: times 255, less 7 bits, no
        // negative lobes.
        out[c] = std::max((255 * sum) >> 7, 0);
    }
}

__attribute__((target("popcnt"))) void QPMCoverageScaler::FilterWithPopcnt(const std::uint8_t* row,
                                                                           std::int64_t firstBit,
                                                                           std::int32_t* out) const {
    Filter(row, firstBit, out);
}

void QPMCoverageScaler::FilterPlain(const std::uint8_t* row, std::int64_t firstBit, std::int32_t* out) const {
    Filter(row, firstBit, out);
}

void QPMCoverageScaler::FilterRow(const std::uint8_t* row, std::int64_t firstBit, std::int32_t* out) const {
    // Counting bits is most of the work: where the processor has an instruction for it, it is
    // used. Chosen here, not by the loader: a resolver that runs before the sanitizers' runtime
    // is set up would crash.
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    if (popcnt) FilterWithPopcnt(row, firstBit, out);
    else FilterPlain(row, firstBit, out);
}

std::uint8_t QPMCoverageScaler::Coverage(std::int64_t sum) {
    return static_cast<std::uint8_t>(scale_detail::OutputSample(sum, 1, 8));
}
