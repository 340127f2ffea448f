/*
 * Drives the scaler through whole images and checks pixel values, the number and timing of output
 * rows, derived sizes and refused input. Gray and OneBit describe the geometry, Ramp or Bits
 * supply samples, and Scale does a complete run where only the pixels matter. Tests that look at
 * row timing, reuse a scaler or break the row order create one themselves, call Drive or
 * scale_rows, and free it. A scaler carries state from call to call: rows must arrive in sequence,
 * and row 0 begins a new image once the previous one has ended.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "rescaler/scale.h"
#include "tests/rescaler/ScaleHarness.h"

namespace scale_test {
namespace {

// The constant-image test runs each of these names, so a name the scaler does not know makes that
// test fail.
const char* const kFilterNames[] = {"box",      "ptbox",          "triangle",     "LWbox",   "point",    "bicubic",
                                    "blackman", "blackmanbessel", "blackmansinc", "catrom",  "cubic",    "gaussian",
                                    "hamming",  "hanning",        "hermite",      "lanczos", "mitchell", "quadratic"};

Geometry Gray(int inW, int inH, int outW, int outH, const char* filter = "box") {
    Geometry g;
    g.inWidth = inW;
    g.inHeight = inH;
    g.outWidth = outW;
    g.outHeight = outH;
    g.filter = filter;
    return g;
}

Geometry OneBit(int inW, int inH, int outW, int outH, const char* filter) {
    // Only the input becomes 1-bit; output keeps the default of 8 bits per sample, which is why
    // the expected values are coverage levels and not bits.
    Geometry g = Gray(inW, inH, outW, outH, filter);
    g.inBits = 1;
    g.inStep = 1;
    return g;
}

std::vector<uint8_t> Ramp(int count, int start, int step) {
    std::vector<uint8_t> v(count);
    // Values wrap at 256: with start 3 and step 7, sample 36 is 255 and sample 37 is 6.
    for (int i = 0; i < count; ++i) v[i] = static_cast<uint8_t>(start + i * step);
    return v;
}

TEST(Scale, BoxFourToTwoAveragesAndEmitsEachRowOnceItsInputIsIn) {
    const Geometry g = Gray(4, 4, 2, 2);
    const std::vector<uint8_t> in = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    scaler* s = Create(g);
    ASSERT_NE(s, nullptr);
    const Result r = Drive(s, g, Packed(in, g));
    scale_free(s);
    ASSERT_TRUE(r.ok);
    // Each output pixel is the mean of a 2 by 2 block: (10 + 20 + 50 + 60) / 4 = 35 for the first,
    // (110 + 120 + 150 + 160) / 4 = 135 for the last.
    EXPECT_EQ(r.pixels, (std::vector<uint8_t>{35, 55, 115, 135}));
    EXPECT_EQ(r.firstRows, (std::vector<int>{0, 1}));
    // Input row 1 completes output row 0 and input row 3 completes output row 1, so nothing is
    // left for the flush.
    EXPECT_EQ(r.flushed, 0);
}

// Whatever the geometry and however the rows are grouped, every requested
// output row comes out exactly once, the same each time, and never more at
// once than the scaler announced for one input row.
TEST(Scale, TotalOutputEqualsTheRequestedRowsForAnyGrouping) {
    struct Case {
        int inH, outH;
        const char* filter;
    };
    const Case cases[] = {{4, 2, "box"},      {10, 3, "box"},     {3, 10, "box"},      {7, 7, "point"},
                          {9, 4, "triangle"}, {5, 17, "catrom"},  {31, 6, "lanczos"},  {30, 3, "ptbox"},
                          {8, 5, "mitchell"}, {6, 13, "bicubic"}, {13, 2, "gaussian"}, {2, 9, "quadratic"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.inH) + " to " + std::to_string(c.outH));
        const Geometry g = Gray(5, c.inH, 3, c.outH, c.filter);
        const std::vector<uint8_t> in = Ramp(5 * c.inH, 3, 7);
        std::vector<uint8_t> reference;
        // Single rows must come first, as that pass sets the reference the other groupings are
        // compared with.
        for (int group : {1, 3, c.inH}) {
            scaler* s = Create(g);
            ASSERT_NE(s, nullptr);
            const float perRow = scale_output_rows_per_input_row(s);
            const Result r = Drive(s, g, Packed(in, g), Feed{group});
            scale_free(s);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.rows, c.outH);
            EXPECT_EQ(r.flushed, 0);
            if (group == 1) {
                // The announced figure is for one input row, so it bounds a call only when rows go
                // in singly. It may be a fraction, and rounding up allows for the row that
                // straddles: 3.33 would permit 4.
                EXPECT_LE(r.mostPerCall, std::ceil(perRow));
                reference = r.pixels;
            } else {
                EXPECT_EQ(r.pixels, reference);
            }
        }
    }
}

TEST(Scale, FlushEmitsTheRowStillInProgressAndEndsTheImage) {
    const Geometry g = Gray(2, 4, 1, 2);
    const std::vector<uint8_t> in(8, 200);
    scaler* s = Create(g);
    ASSERT_NE(s, nullptr);
    // Only three of the four rows go in. Rows 0 and 1 finish output row 0; row 2 covers part of
    // output row 1, which stays open until the flush.
    const Result r = Drive(s, g, Packed(in, g), Feed{1, 3});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.flushed, 1);
    EXPECT_EQ(r.firstRows, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.pixels[0], 200);
    EXPECT_GT(r.pixels[1], 0);  // row 2 is in, row 3 never came

    // After the flush only row 0 may follow: it starts the image again.
    unsigned char* out = nullptr;
    int first = -1, count = -1;
    testing::internal::CaptureStderr();
    // Row 3 would have been next before the flush, but is now refused with a message. The refusal
    // must not spoil the scaler either, since the same one then runs a full image from row 0.
    EXPECT_EQ(scale_rows(s, in.data(), 0, 3, 1, &out, 0, &first, &count), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    const Result again = Drive(s, g, Packed(in, g));
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.rows, 2);
    EXPECT_EQ(again.flushed, 0);
    EXPECT_EQ(again.pixels, (std::vector<uint8_t>{200, 200}));
    scale_free(s);
}

TEST(Scale, OneBitSamplesBecomeEightBitCoverage) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<std::string> rows;
        std::vector<uint8_t> expected;
    };
    // A fully covered pixel is 254, so one with half its samples set is 127. In "columns" each
    // output pixel spans a 0 and a 1 side by side, in "rows" one above the other, and in "checks"
    // two of each.
    const Case cases[] = {
        // Every step truncates: a set sample under "point" is 254, not 255.
        {"point", OneBit(3, 1, 3, 1, "point"), {"101"}, {254, 0, 254}},
        {"columns", OneBit(4, 2, 2, 1, "box"), {"0101", "0101"}, {127, 127}},
        {"rows", OneBit(2, 4, 1, 2, "box"), {"00", "11", "00", "11"}, {127, 127}},
        {"checks", OneBit(4, 4, 2, 2, "box"), {"0101", "1010", "0101", "1010"}, {127, 127, 127, 127}},
        {"solid", OneBit(4, 4, 2, 2, "box"), {"1111", "1111", "0000", "0000"}, {254, 254, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scale(c.g, Bits(c.rows)), c.expected);
    }
}

// 1-bit rows read from a bit offset, as the viewer does for a partial tile.
TEST(Scale, PackedInputIsReadFromTheBitOffset) {
    const Geometry g = OneBit(4, 1, 4, 1, "point");
    // With one plane the third value of Feed is a bit offset: skipping 3 bits of 0001011 leaves
    // 1011, hence 254, 0, 254, 254.
    EXPECT_EQ(Scale(g, Bits({"0001011"}), Feed{1, -1, 3}), (std::vector<uint8_t>{254, 0, 254, 254}));
}

TEST(Scale, PointReproducesEightBitValuesExactly) {
    for (int value : {0, 1, 100, 128, 254, 255}) {
        SCOPED_TRACE(value);
        // One enlargement, one reduction and one copy at equal size. Unlike set 1-bit samples,
        // which end at 254, an 8-bit 255 has to come back as 255.
        for (const Geometry& g : {Gray(3, 2, 7, 5, "point"), Gray(8, 6, 3, 2, "point"), Gray(4, 4, 4, 4, "point")}) {
            const auto in = std::vector<uint8_t>(g.inWidth * g.inHeight, static_cast<uint8_t>(value));
            EXPECT_EQ(Scale(g, in), std::vector<uint8_t>(g.outWidth * g.outHeight, static_cast<uint8_t>(value)));
        }
    }
}

TEST(Scale, PointTakesTheSampleUnderEachOutputCentre) {
    for (int outW : {3, 5, 7, 16}) {
        SCOPED_TRACE(outW);
        const Geometry g = Gray(7, 1, outW, 1, "point");
        const std::vector<uint8_t> in = Ramp(7, 10, 20);
        const std::vector<uint8_t> out = Scale(g, in);
        // The ratio is rounded to float before it is widened, like the float scales in Geometry; a
        // double ratio could put a centre that falls near a sample border on its other side.
        const double scale = static_cast<double>(static_cast<float>(outW) / 7.0f);
        for (int c = 0; c < outW; ++c) {
            // For 3 columns out of 7 the ratio is about 0.43, so column 0 has its centre at 0.5 /
            // 0.43 = 1.17 and takes sample 1, which is 30. The limit of 6 keeps the index within
            // the row.
            const int under = std::min(static_cast<int>((c + 0.5) / scale), 6);
            EXPECT_EQ(out[c], in[under]) << "column " << c;
        }
    }
}

TEST(Scale, EveryFilterKeepsAConstantImageConstant) {
    const Geometry geometries[] = {Gray(17, 13, 7, 5), Gray(5, 4, 13, 11), Gray(40, 30, 4, 3), Gray(9, 9, 9, 9),
                                   Gray(6, 3, 5, 7)};
    for (const char* name : kFilterNames) {
        // The geometry is copied in each pass because its filter is overwritten. The sizes cover
        // reduction, enlargement, equal size and a mix of both directions.
        for (Geometry g : geometries) {
            g.filter = name;
            // 0 and 255 sit at the ends of the range, where a weight sum slightly off 1 or a
            // rounding step would show as a changed or wrapped value.
            for (int value : {0, 1, 77, 255}) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(g.inWidth) + "x" + std::to_string(g.inHeight) +
                             " to " + std::to_string(g.outWidth) + "x" + std::to_string(g.outHeight) + " value " +
                             std::to_string(value));
                const auto in = std::vector<uint8_t>(g.inWidth * g.inHeight, static_cast<uint8_t>(value));
                EXPECT_EQ(Scale(g, in), std::vector<uint8_t>(g.outWidth * g.outHeight, static_cast<uint8_t>(value)));
            }
        }
    }
}

TEST(Scale, PtboxIsTheBoxAtHalfAndAveragesThreeSamplesAtATenth) {
    // The largest sample is 29 * 8 = 232, so nothing wraps. All rows are alike, so filtering
    // vertically leaves the values as they are and the expectations depend on the columns alone.
    const std::vector<uint8_t> row = Ramp(30, 0, 8);
    std::vector<uint8_t> square;
    for (int r = 0; r < 30; ++r) square.insert(square.end(), row.begin(), row.end());

    Geometry half = Gray(30, 30, 15, 15, "ptbox");
    const std::vector<uint8_t> ptboxHalf = Scale(half, square);
    half.filter = "box";
    EXPECT_EQ(ptboxHalf, Scale(half, square));

    // Windows of ten samples; ptbox takes the ones a third apart around the
    // centre (1, 4, 7 for the first), where the box would average all ten.
    const std::vector<uint8_t> tenth = Scale(Gray(30, 30, 3, 3, "ptbox"), square);
    // Samples 1, 4 and 7 are 8, 32 and 56, with mean 32; all ten samples, 0 to 72, average 36.
    EXPECT_EQ(tenth[0], (8 + 32 + 56) / 3);
    EXPECT_NE(tenth[0], Scale(Gray(30, 30, 3, 3, "box"), square)[0]);
    // Index 3 is the first pixel of the second output row, which must match as the input rows are
    // identical.
    EXPECT_EQ(tenth[3], tenth[0]);
}

TEST(Scale, BoxEnlargementByFourRepeatsEverySample) {
    const Geometry g = Gray(3, 2, 12, 8);
    const std::vector<uint8_t> in = {1, 2, 3, 4, 5, 6};
    scaler* s = Create(g);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(scale_output_rows_per_input_row(s), 4.0f);
    const Result r = Drive(s, g, Packed(in, g));
    scale_free(s);
    ASSERT_TRUE(r.ok);
    for (int y = 0; y < 8; ++y) {
        // Integer division maps each 4 by 4 block to one sample: x = 9, y = 5 gives index 1 * 3 +
        // 2 = 5, the value 6.
        for (int x = 0; x < 12; ++x) EXPECT_EQ(r.pixels[y * 12 + x], in[(y / 4) * 3 + x / 4]) << x << "," << y;
    }
    EXPECT_EQ(r.mostPerCall, 4);
}

TEST(Scale, SizesFollowFromScalesAndScalesFromSizes) {
    struct Case {
        int inW, inH, outW, outH;
        float xs, ys;
        int wantInH, wantOutW, wantOutH;
    };
    // A 0 stands for a value not given. Row by row: scales 0.5 and 0.4 follow from the sizes; 10 *
    // 0.25 = 2.5 becomes 3 and the 99s are ignored; 6 / 0.5 gives 12 input rows; the y scale 4 /
    // 10 also sets the width to 4.
    const Case cases[] = {
        {10, 10, 5, 4, 0, 0, 10, 5, 4},           // both from the sizes
        {10, 10, 99, 99, 0.25f, 0.5f, 10, 3, 5},  // a given scale decides the size
        {10, 0, 0, 6, 0.5f, 0.5f, 12, 5, 6},      // input height from output and scale
        {10, 10, 0, 4, 0, 0, 10, 4, 4},           // missing x scale takes the y scale
    };
    for (const Case& c : cases) {
        Geometry g = Gray(c.inW, c.inH, c.outW, c.outH);
        g.xScale = c.xs;
        g.yScale = c.ys;
        scaler* s = Create(g);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(scale_input_height(s), c.wantInH);
        EXPECT_EQ(scale_output_width(s), c.wantOutW);
        EXPECT_EQ(scale_output_height(s), c.wantOutH);
        scale_free(s);
    }
}

TEST(Scale, CreationFailsCleanly) {
    struct Case {
        const char* name;
        Geometry g;
    };
    Geometry noScale = Gray(4, 4, 0, 0);
    Geometry wide = Gray(4, 4, 2, 2);
    // The step grows with the sample size, so the samples do not overlap and the width of 17 bits
    // is what gets refused.
    wide.inBits = wide.inStep = 17;
    Geometry noPlanes = Gray(4, 4, 2, 2);
    noPlanes.planes = 0;
    const Case cases[] = {{"unknown filter", Gray(4, 4, 2, 2, "sharpest")},
                          {"empty filter name", Gray(4, 4, 2, 2, "")},
                          {"output size and scale 0", noScale},
                          {"samples wider than 16 bits", wide},
                          {"no planes", noPlanes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        // A refused geometry yields null, so there is nothing to free, and a message must appear
        // on stderr.
        EXPECT_EQ(Create(c.g), nullptr);
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_EQ(scale_get_filter("Box"), nullptr);  // names are compared exactly
}

// The contone use: three components interleaved in one row, each filtered
// on its own (plane step 8 bits in and out).
TEST(Scale, InterleavedComponentsAreScaledPlaneByPlane) {
    Geometry g = Gray(4, 2, 2, 1);
    g.inStep = 24;
    g.outStep = 24;
    g.planes = 3;
    std::vector<uint8_t> in;
    // The outer components are constant and the middle one runs from 0 to 70, so a mix-up between
    // planes would show at once.
    for (int i = 0; i < 8; ++i) in.insert(in.end(), {static_cast<uint8_t>(100), static_cast<uint8_t>(i * 10), 7});
    const std::vector<uint8_t> out = Scale(g, in, Feed{1, -1, 8, 8});
    // The middle component averages (0 + 10 + 40 + 50) / 4 = 25 and (20 + 30 + 60 + 70) / 4 = 45.
    EXPECT_EQ(out, (std::vector<uint8_t>{100, 25, 7, 100, 45, 7}));
}

// The viewer's whole-image use: 1-bit planes in consecutive buffers, a plane
// distance apart, into one byte per plane of each output pixel.
TEST(Scale, SeparatePlanesLandInTheirBytesOfEachPixel) {
    Geometry g = OneBit(8, 2, 4, 1, "box");
    g.planes = 2;
    g.outStep = 16;
    std::vector<uint8_t> strip = Bits({"11110000", "11110000"});  // plane 0
    const std::vector<uint8_t> plane1 = Bits({"00001111", "00001111"});
    strip.insert(strip.end(), plane1.begin(), plane1.end());
    // Each plane is two rows of one byte, so plane 1 begins 2 * 8 = 16 bits after plane 0; both
    // rows go in with one call. The last value puts the planes 8 bits apart in the output.
    const std::vector<uint8_t> out = Scale(g, strip, Feed{2, -1, 2 * 8, 8});
    // Plane 0 scales to 254, 254, 0, 0 and plane 1 to 0, 0, 254, 254; the bytes then alternate
    // between the two.
    EXPECT_EQ(out, (std::vector<uint8_t>{254, 0, 254, 0, 0, 254, 0, 254}));
}

TEST(Scale, OwnOutputBufferWhenTheCallerPassesNone) {
    const Geometry g = Gray(4, 4, 2, 2);
    const std::vector<uint8_t> in(16, 90);
    scaler* s = Create(g);
    ASSERT_NE(s, nullptr);
    // Also when the caller advances the pointer it was given and hands it back:
    // the scaler recognises its own buffer and writes within it.
    for (bool handBack : {false, true}) {
        std::vector<uint8_t> collected;
        unsigned char* out = nullptr;
        for (int row = 0; row < 4; ++row) {
            // The first pass asks for the scaler's buffer at every call by passing null; the
            // second does so only for row 0 and afterwards passes the advanced pointer.
            if (!handBack) out = nullptr;
            int first = -1, count = -1;
            ASSERT_EQ(scale_rows(s, in.data() + row * 4, 0, row, 1, &out, 0, &first, &count), 1);
            if (count > 0) {
                ASSERT_NE(out, nullptr);
                collected.insert(collected.end(), out, out + count * 2);
                // An output row is 2 bytes, so this moves just past the rows already collected.
                // The second pass needs no flush before it, as the first image was complete.
                out += count * 2;
            }
        }
        EXPECT_EQ(collected, std::vector<uint8_t>(4, 90)) << handBack;
    }
    scale_free(s);
}

TEST(Scale, RowsOutOfOrderFail) {
    const Geometry g = Gray(2, 4, 1, 2);
    const std::vector<uint8_t> in(8, 1);
    scaler* s = Create(g);
    ASSERT_NE(s, nullptr);
    unsigned char* out = nullptr;
    int first = 0, count = 0;
    ASSERT_EQ(scale_rows(s, in.data(), 0, 0, 1, &out, 0, &first, &count), 1);
    testing::internal::CaptureStderr();
    // Row 1 is skipped. The call must fail with a message instead of averaging row 2 into the
    // output row that is still open.
    EXPECT_EQ(scale_rows(s, in.data(), 0, 2, 1, &out, 0, &first, &count), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    scale_free(s);
}

// Samples that are not whole bytes go in bit by bit and leave the other bits
// of the bytes they share alone.
TEST(Scale, SubByteOutputKeepsTheBitsAroundIt) {
    Geometry g = Gray(2, 1, 2, 1, "point");
    g.outBits = 4;
    g.outStep = 8;
    scaler* s = Create(g);
    ASSERT_NE(s, nullptr);
    const std::vector<uint8_t> in = {255, 0x88};
    std::vector<uint8_t> out(2, 0xA5);
    unsigned char* p = out.data();
    int first = 0, count = 0;
    // With a single plane the seventh argument is a bit offset, so each 4-bit sample goes into the
    // low half of its byte.
    ASSERT_EQ(scale_rows(s, in.data(), 0, 0, 1, &p, 4, &first, &count), 1);
    scale_free(s);
    EXPECT_EQ(count, 1);
    // 255 reduces to F and 0x88 to 8, while the high half A of the fill byte 0xA5 stays.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xAF, 0xA8}));
}

}  // namespace
}  // namespace scale_test
