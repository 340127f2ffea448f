#include "rescaler/scale_contributors.h"

#include <algorithm>
#include <cmath>

namespace scale_detail {
namespace {

// "ptbox" gives each of its three samples a third of the unit weight.
constexpr double kPtboxThird = 5461;
int32_t ToWeight(double value) { return std::isfinite(value) ? static_cast<int32_t>(std::trunc(value)) : 0; }

double KernelAt(const scale_filter& filter, double argument) {
    const double value = filter.kernel(argument);
    return std::isfinite(value) ? value : 0.0;
}

void TrimZeros(WindowWeights& window) {
    auto& w = window.weights;
    const auto lead = std::find_if(w.begin(), w.end(), [](int32_t v) { return v != 0; });
    window.first += static_cast<int>(lead - w.begin());
    w.erase(w.begin(), lead);
    while (!w.empty() && w.back() == 0) w.pop_back();
}

// Gives the units lost to truncation (and the weight of negative lobes) to the
// samples around the centre, so that the weights add up to exactly one.
void AddRemainder(WindowWeights& window, bool ptbox, int centre) {
    auto& w = window.weights;
    int64_t sum = 0;
    for (int32_t v : w) sum += v;
    if (sum == 0) {
        window.first = centre;
        w.assign(1, kWeightOne);
        return;
    }
    const int count = static_cast<int>(w.size());
    const auto remainder = static_cast<int32_t>(kWeightOne - sum);
    const int c = std::clamp(centre - window.first, 0, count - 1);
    if (ptbox) {
        // The three picked samples may leave the centre empty: use the nearest
        // weighted sample, looking below before above.
        for (int step = 0; step < count; ++step) {
            if (c - step >= 0 && w[c - step] != 0) {
                w[c - step] += remainder;
                return;
            }
            if (c + step < count && w[c + step] != 0) {
                w[c + step] += remainder;
                return;
            }
        }
        return;
    }
    if (count % 2 == 1 || c == 0) {
        w[c] += remainder;
        return;
    }
    const int32_t half = remainder / 2;
    w[c - 1] += half;
    w[c] += remainder - half;
}

}  // namespace

uint32_t WeightPool::Store(const std::vector<int32_t>& run) {
    const auto known = m_index.find(run);
    if (known != m_index.end()) return known->second;
    const auto at = static_cast<uint32_t>(m_values.size());
    m_values.insert(m_values.end(), run.begin(), run.end());
    m_index.emplace(run, at);
    return at;
}

bool ComputeWindowWeights(scale_filter& filter, bool ptbox, const Axis& axis, int output, WindowWeights& window) {
    const double s = axis.scale;
    const int n = axis.inputSize;
    const double t = (output + 0.5) / s + axis.origin;
    if (!(t <= n)) return false;

    const double v = filter.support / s;
    const double left = std::max(t - v, 0.0);
    double right = t + v;
    if (right >= n) right = n - 1;

    const int first = std::clamp(static_cast<int>(std::trunc(left)), 0, n);
    const int end = std::clamp(static_cast<int>(std::trunc(right + 1)), first, n);

    double multiplier = 1.0;
    if (filter.fitted) {
        // A fitted kernel is stretched so that the window's edges fall on its
        // ends. A window cut short by the bottom of the input would leave almost
        // nothing to fit to and throw its samples far out onto the kernel's
        // unbounded tails; its own samples therefore always stay within reach.
        double reach = std::max(s * (right + 0.5 - t), std::fabs(std::trunc(s * (left + 0.5 - t))));
        if (end > first) {
            reach = std::max({reach, std::fabs(s * (first + 0.5 - t)), std::fabs(s * (end - 0.5 - t))});
        }
        if (reach > 0) multiplier = 1.0 / reach;
    }
    filter.multiplier = static_cast<float>(multiplier);
    const double stretch = static_cast<double>(filter.multiplier) * s;
    // Under the centre; also the sample taken when a window weighs nothing.
    const int centre = std::clamp(static_cast<int>(std::trunc(t)), 0, n - 1);
    const auto argument = [&](int j) { return stretch * (j + 0.5 - t); };

    window.first = first;
    window.weights.assign(end - first, 0);
    if (ptbox) {
        // Three samples, a third of the window apart; those that coincide (or
        // meet at the input's edge) count once.
        const int gap = (end - first) / 3;
        if (end > first) {
            for (int offset : {-gap, 0, gap}) {
                const int j = std::clamp(static_cast<int>(std::trunc(t)) + offset, first, end - 1);
                window.weights[j - first] = ToWeight(kPtboxThird * KernelAt(filter, argument(j)));
            }
        }
        AddRemainder(window, true, centre);
        TrimZeros(window);
        return true;
    }

    double positive = 0;
    double negative = 0;
    for (int j = first; j < end; ++j) {
        const double k = KernelAt(filter, argument(j));
        (k > 0 ? positive : negative) += std::fabs(k);
    }
    // Enlarging with a sinc-like kernel can land the window's samples on the
    // kernel's zeros and negative lobes; normalising what little is positive
    // would multiply sample differences a thousandfold. Such a window takes the
    // sample under its centre, as one that weighs nothing does.
    if (negative < positive) {
        const double factor = kWeightOne / positive;
        for (int j = first; j < end; ++j) window.weights[j - first] = ToWeight(factor * KernelAt(filter, argument(j)));
    }
    TrimZeros(window);
    AddRemainder(window, false, centre);
    return true;
}

bool BuildContributors(scale_filter& filter, bool ptbox, const Axis& axis, WeightPool& pool,
                       std::vector<Contributor>& contributors) {
    contributors.assign(axis.outputSize, Contributor{});
    WindowWeights window;
    for (int i = 0; i < axis.outputSize; ++i) {
        if (!ComputeWindowWeights(filter, ptbox, axis, i, window)) return false;
        Contributor& c = contributors[i];
        c.first = window.first;
        c.end = window.first + static_cast<int>(window.weights.size());
        c.weights = pool.Store(window.weights);
    }
    return true;
}

}  // namespace scale_detail
