/*
 * Checks the integer weights that the rescaler gives to the input samples under one output sample,
 * and the pool that lets outputs share equal runs of weights. Window looks up a filter by name and
 * computes a single output's window; a window is its first input index plus a run of weights. The
 * tests compare exact runs for a few filters, then hold all the listed filters to the same two
 * rules: the weights add up to kWeightOne and the window stays within the input.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <set>

#include "rescaler/scale_contributors.h"

namespace scale_detail {
namespace {

// Lets unique_ptr hand a filter back through scale_filter_free, also when an ASSERT leaves a test
// early.
struct FilterFree {
    void operator()(scale_filter* f) const { scale_filter_free(f); }
};
using FilterPtr = std::unique_ptr<scale_filter, FilterFree>;

// An unknown name fails the expectation but still returns null, and the callers dereference the
// result, so pass known names.
FilterPtr Filter(const char* name) {
    FilterPtr f(scale_get_filter(name));
    EXPECT_NE(f, nullptr) << name;
    return f;
}

WindowWeights Window(const char* name, double scale, int inSize, int output) {
    FilterPtr f = Filter(name);
    WindowWeights w;
    EXPECT_TRUE(ComputeWindowWeights(*f, std::string(name) == "ptbox", Axis{scale, inSize, 0, 0}, output, w));
    return w;
}

// Four box samples of 4095 each add up to 16380: with an even count one unit
// goes before the centre sample and two onto it; five of 3276 keep all three
// missing units on the centre.
TEST(ScaleContributors, TruncationRemainderGoesToTheCentre) {
    // At scale 0.25 one output covers four inputs. Both expected runs in this test add up to
    // 16383.
    const WindowWeights even = Window("box", 0.25, 16, 0);
    EXPECT_EQ(even.first, 0);
    EXPECT_EQ(even.weights, (std::vector<int32_t>{4095, 4096, 4097, 4095}));
    const WindowWeights odd = Window("box", 0.2f, 15, 0);
    EXPECT_EQ(odd.first, 0);
    EXPECT_EQ(odd.weights, (std::vector<int32_t>{3276, 3276, 3279, 3276, 3276}));
}

TEST(ScaleContributors, PointWeighsTheSampleUnderTheCentreFully) {
    for (double scale : {0.3, 1.0, 2.5, 7.0}) {
        for (int output = 0; output < 5; ++output) {
            const WindowWeights w = Window("point", scale, 20, output);
            // The output's centre is mapped back to the input and cut to an integer: output 2 at
            // scale 0.3 gives 2.5 / 0.3 = 8.33, so sample 8.
            EXPECT_EQ(w.first, static_cast<int>((output + 0.5) / scale)) << scale << " " << output;
            EXPECT_EQ(w.weights, std::vector<int32_t>{kWeightOne});
        }
    }
}

TEST(ScaleContributors, PtboxPicksThreeSamplesAThirdOfTheWindowApart) {
    const WindowWeights w = Window("ptbox", 0.1f, 30, 0);
    std::vector<int> picked;
    for (size_t k = 0; k < w.weights.size(); ++k) {
        // Zero weights stay in the run, so first + k is still the input index. The window spans
        // about ten samples, and the picks lie three apart.
        if (w.weights[k] != 0) picked.push_back(w.first + static_cast<int>(k));
    }
    EXPECT_EQ(picked, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(std::accumulate(w.weights.begin(), w.weights.end(), 0), kWeightOne);
}

// Every window of every filter, at reductions, enlargements and at both edges,
// weighs exactly one and stays inside the input.
TEST(ScaleContributors, EveryWindowWeighsOneAndStaysInside) {
    const char* names[] = {"box",      "ptbox",          "triangle",     "LWbox",   "point",    "bicubic",
                           "blackman", "blackmanbessel", "blackmansinc", "catrom",  "cubic",    "gaussian",
                           "hamming",  "hanning",        "hermite",      "lanczos", "mitchell", "quadratic"};
    struct Geometry {
        int in, out;
    };
    const Geometry geometries[] = {{1, 2}, {1, 1}, {2, 1}, {3, 10}, {10, 3}, {50, 4}, {7, 64}, {100, 99}};
    for (const char* name : names) {
        for (const Geometry& g : geometries) {
            FilterPtr f = Filter(name);
            // Divided as float and then widened, so the scale carries float rounding, as the 0.1f
            // and 0.2f above do.
            const double scale = static_cast<float>(g.out) / static_cast<float>(g.in);
            for (int output = 0; output < g.out; ++output) {
                WindowWeights w;
                ASSERT_TRUE(
                    ComputeWindowWeights(*f, std::string(name) == "ptbox", Axis{scale, g.in, g.out, 0}, output, w))
                    << name << " " << g.in << "->" << g.out << " output " << output;
                EXPECT_GE(w.first, 0);
                // The sum is one past the last sample, so it may equal the input size.
                EXPECT_LE(w.first + static_cast<int>(w.weights.size()), g.in);
                EXPECT_FALSE(w.weights.empty());
                // The 64-bit start value makes accumulate add in 64 bits.
                EXPECT_EQ(std::accumulate(w.weights.begin(), w.weights.end(), int64_t{0}), kWeightOne)
                    << name << " " << g.in << "->" << g.out << " output " << output;
            }
        }
    }
}

TEST(ScaleContributors, ACentreBeyondTheInputFails) {
    FilterPtr f = Filter("box");
    WindowWeights w;
    // Unshifted, output 0 at scale 1 has its centre at 0.5, inside the four samples; the 3.7 moves
    // it out, and the call must report failure.
    EXPECT_FALSE(ComputeWindowWeights(*f, false, Axis{1.0, 4, 4, 3.7}, 0, w));
}

// An integer ratio repeats one weight run; the pool keeps it once.
TEST(ScaleContributors, IdenticalWeightRunsAreStoredOnce) {
    FilterPtr f = Filter("triangle");
    WeightPool pool;
    std::vector<Contributor> contributors;
    ASSERT_TRUE(BuildContributors(*f, false, Axis{0.25, 400, 100, 0}, pool, contributors));
    std::set<uint32_t> runs;
    // Outputs that share a run hold the same value here, so the set's size is the number of
    // different runs. Away from the edges, centres 4 inputs apart (42, 46, ...) see the same
    // weights.
    for (const Contributor& c : contributors) runs.insert(c.weights);
    EXPECT_LE(runs.size(), 3u);  // the two edges and the interior
}

}  // namespace
}  // namespace scale_detail
