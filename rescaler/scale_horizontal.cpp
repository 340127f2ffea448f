/*
 * Reduces one input row of one plane to one weighted sum per output column. Init must come first:
 * it takes over the columns and keeps a pointer to the weight pool, which has to outlive the
 * object. Packed rows go straight to FilterPacked; run-length rows are split once by ParseRunRow,
 * and FilterRuns then takes the same runs for each plane. Both routes end in Finish, which sets
 * the scale the vertical pass expects. Unpacked samples share one scratch row that is overwritten
 * by each call, so an object serves one call at a time.
 */
#include "rescaler/scale_horizontal.h"

#include <algorithm>
#include <cstdio>

namespace scale_detail {
namespace {

// Reads bits (at most 16) most significant bit first, touching only the bytes
// that hold them.
int32_t ReadBits(const uint8_t* base, int64_t bit, int bits) {
    const uint8_t* p = base + (bit >> 3);
    // For bit 13 and 4 bits, the field starts 5 bits into byte 1: needed is 9, two bytes are read
    // and the word is shifted right by 7. At 16 bits needed is at most 23, so three bytes fit the
    // word.
    const int needed = static_cast<int>(bit & 7) + bits;
    const int bytes = (needed + 7) / 8;
    uint32_t word = 0;
    for (int k = 0; k < bytes; ++k) word = (word << 8) | p[k];
    return static_cast<int32_t>((word >> (bytes * 8 - needed)) & ((1u << bits) - 1));
}

}  // namespace

const uint8_t* ParseRunRow(const uint8_t* row, int width, const RunFormat& format, std::vector<Run>& runs) {
    runs.clear();
    int covered = 0;
    while (covered < width) {
        uint32_t count = 0;
        for (int k = 0; k < format.countBytes; ++k) count = (count << 8) | row[k];
        if (count == 0) {
            std::fprintf(stderr, "ERROR: run=%d\n", 0);
            return nullptr;
        }
        // A last run that overshoots the width is cut at the edge.
        const int taken = static_cast<int>(std::min<uint32_t>(count, static_cast<uint32_t>(width - covered)));
        // The run points into the row instead of copying the value, so the input must stay in
        // place until every plane has been filtered. Runs come out in order and without gaps,
        // which FilterRuns relies on.
        runs.push_back(Run{covered, taken, row + format.countBytes});
        row += format.countBytes + format.valueBytes;
        covered += taken;
    }
    return row;
}

void HorizontalPass::Init(std::vector<Contributor> columns, const WeightPool* pool, int inputWidth, int sampleBits,
                          int sampleStep, int outputBits, bool boxRuns) {
    m_columns = std::move(columns);
    m_pool = pool;
    m_inputWidth = inputWidth;
    m_sampleBits = sampleBits;
    m_sampleStep = sampleStep;
    m_outputBits = outputBits;
    // Starts as an empty, inverted range that each column widens; samples outside the result are
    // neither unpacked nor read.
    m_usedFirst = inputWidth;
    m_usedEnd = 0;
    for (const Contributor& c : m_columns) {
        m_usedFirst = std::min(m_usedFirst, c.first);
        m_usedEnd = std::max(m_usedEnd, c.end);
    }
    m_boxRuns = boxRuns;
    m_samples.assign(inputWidth, 0);
    if (m_boxRuns) BuildRunPrefixes();
}

// Stores one entry more than there are weights, so that any stretch is a difference of two
// entries. Weights 5461, 5461, 5461 give 0, 5461, 10922, 16383, and the last two samples together
// weigh 16383 - 5461 = 10922.
void HorizontalPass::BuildRunPrefixes() {
    m_prefixAt.resize(m_columns.size());
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const Contributor& col = m_columns[c];
        const int32_t* w = m_pool->At(col.weights);
        m_prefixAt[c] = static_cast<uint32_t>(m_prefix.size());
        int32_t sum = 0;
        m_prefix.push_back(0);
        for (int k = 0; k < col.end - col.first; ++k) m_prefix.push_back(sum += w[k]);
    }
}

template <class SampleAt>
void HorizontalPass::FilterSamples(SampleAt sampleAt, int32_t* out) const {
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const Contributor& col = m_columns[c];
        const int32_t* w = m_pool->At(col.weights);
        int32_t sum = 0;
        for (int j = col.first; j < col.end; ++j) sum += w[j - col.first] * sampleAt(j);
        out[c] = sum;
    }
}

// Brings the weighted sums to the scale of the vertical pass; negative lobes
// are cut here.
void HorizontalPass::Finish(int32_t* out) const {
    const int b = m_sampleBits;
    const int d = m_outputBits;
    const size_t width = m_columns.size();
    if (b < d) {
        // Stretches the input range to the output range before shifting, to keep precision: 1 bit
        // to 8 gives a factor of 255 and a shift of 7, leaving 14 + b = 15 bits. OutputSample
        // undoes exactly this scale, so the two must change together.
        const int32_t factor = static_cast<int32_t>(((1u << d) - 1) / ((1u << b) - 1));
        for (size_t c = 0; c < width; ++c) out[c] = std::max((factor * out[c]) >> (d - b), 0);
    } else {
        // Leaves 14 bits for samples of up to 14 bits, and b bits for wider ones. A full 8-bit
        // sample, 255 * 16383, becomes 16318.
        const int shift = std::min(b, 14);
        for (size_t c = 0; c < width; ++c) out[c] = std::max(out[c] >> shift, 0);
    }
}

void HorizontalPass::FilterPacked(const uint8_t* row, int64_t firstBit, int32_t* out) {
    if (m_sampleBits == 8 && m_sampleStep % 8 == 0 && firstBit % 8 == 0) {
        // Whole bytes are filtered where they lie.
        const uint8_t* bytes = row + firstBit / 8;
        const int64_t stride = m_sampleStep / 8;
        FilterSamples([&](int j) { return static_cast<int32_t>(bytes[j * stride]); }, out);
        Finish(out);
        return;
    }
    if (m_sampleBits == 1 && m_sampleStep == 1) {
        // The viewer's ink planes, one bit per sample: the most common input.
        int64_t bit = firstBit + m_usedFirst;
        for (int j = m_usedFirst; j < m_usedEnd; ++j, ++bit) m_samples[j] = (row[bit >> 3] >> (7 - (bit & 7))) & 1;
    } else {
        for (int j = m_usedFirst; j < m_usedEnd; ++j) {
            // Samples are stored under their input column, not packed from 0, so FilterSamples can
            // index them like the whole bytes above.
            m_samples[j] = ReadBits(row, firstBit + static_cast<int64_t>(j) * m_sampleStep, m_sampleBits);
        }
    }
    FilterSamples([&](int j) { return m_samples[j]; }, out);
    Finish(out);
}

void HorizontalPass::FilterRuns(const std::vector<Run>& runs, int plane, int32_t* out) {
    const auto mask = static_cast<int32_t>((1u << m_sampleBits) - 1);
    if (m_boxRuns) {
        // Disjoint box windows: each run adds its value times the weights it
        // covers, read off the running sums, so a long run costs one step per column.
        std::fill(out, out + m_columns.size(), 0);
        // Only moves forward: runs and windows are both in ascending order, so a column that ends
        // before this run gets nothing from later ones.
        size_t c = 0;
        for (const Run& run : runs) {
            const int32_t value = run.value[plane] & mask;
            const int runEnd = run.start + run.count;
            while (c < m_columns.size() && m_columns[c].end <= run.start) ++c;
            // Scans with k and leaves c alone, because the last column reached may continue into
            // the next run.
            for (size_t k = c; k < m_columns.size() && m_columns[k].first < runEnd; ++k) {
                const Contributor& col = m_columns[k];
                const int lo = std::max(run.start, col.first) - col.first;
                const int hi = std::min(runEnd, col.end) - col.first;
                // For a column over samples 4 to 7 and a run starting at 6 and reaching past it,
                // lo is 2 and hi is 4: the weights of samples 6 and 7.
                if (lo < hi) out[k] += value * (m_prefix[m_prefixAt[k] + hi] - m_prefix[m_prefixAt[k] + lo]);
            }
        }
    } else {
        for (const Run& run : runs) {
            const int32_t value = run.value[plane] & mask;
            const int from = std::max(run.start, m_usedFirst);
            const int to = std::min(run.start + run.count, m_usedEnd);
            if (from < to) std::fill(m_samples.begin() + from, m_samples.begin() + to, value);
        }
        FilterSamples([&](int j) { return m_samples[j]; }, out);
    }
    Finish(out);
}

}  // namespace scale_detail
