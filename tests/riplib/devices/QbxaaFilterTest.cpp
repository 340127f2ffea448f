// The anti-aliasing device's down-sampling: box and triangle filters, alpha, and
// bands of any height.
#include <gtest/gtest.h>

#include <vector>

#include "riplib/devices/qbxaa_filter.h"
#include "riplib/kit/api/kit_errors.h"

namespace {

// The factor is the step between output pixels, so 1 is the smallest accepted value; zero and
// negative factors return a range error.
TEST(QbxaaFilter, FactorBelowOneIsRefused) {
    aa_filter filter;
    for (int factor : {0, -2}) EXPECT_EQ(aa_filter_init(&filter, AA_FILTER_TRIANGLE, factor), KIT_E_rangecheck);
    EXPECT_EQ(aa_filter_init(&filter, AA_FILTER_BOX, 1), 0);
}

// For factor 3 the box window is as wide as the factor and starts on the pixel, while the triangle
// is twice as wide, with an offset of (3 + 1) / 2 = 2.
TEST(QbxaaFilter, WindowsAndOffsets) {
    aa_filter box, triangle;
    ASSERT_EQ(aa_filter_init(&box, AA_FILTER_BOX, 3), 0);
    ASSERT_EQ(aa_filter_init(&triangle, AA_FILTER_TRIANGLE, 3), 0);
    EXPECT_EQ(box.window, 3);
    EXPECT_EQ(box.offset, 0);
    EXPECT_EQ(triangle.window, 6);
    EXPECT_EQ(triangle.offset, 2);
    EXPECT_EQ(aa_output_size(box, 100), 33);
    // Only whole windows count: the 32nd starts at 31 * 3 = 93 and ends at 98, and a 33rd would
    // need 102 samples. With 3 samples no window of 6 fits, so the size is 0.
    EXPECT_EQ(aa_output_size(triangle, 100), 32);
    EXPECT_EQ(aa_output_size(triangle, 3), 0);
}

// Factor 2: each output pixel is the mean of its four input pixels.
TEST(QbxaaFilter, BoxOfTwoIsTheMeanOfFour) {
    aa_filter filter;
    ASSERT_EQ(aa_filter_init(&filter, AA_FILTER_BOX, 2), 0);
    // Two rows with a stride of 4 bytes hold two 2 x 2 blocks side by side. The first sums to 765
    // and gives 191, the second sums to 101 and gives 25.
    const uint8_t in[2][4] = {{0, 255, 10, 20}, {255, 255, 30, 41}};
    uint8_t out[2];
    aa_filter_rows(filter, &in[0][0], 4, 1, false, out, 2);
    EXPECT_EQ(out[0], (0 + 255 + 255 + 255) >> 2);
    EXPECT_EQ(out[1], (10 + 20 + 30 + 41) >> 2);
}

// RGB pixels with alpha: colour bytes are multiplied by the filtered alpha.
TEST(QbxaaFilter, AlphaPremultipliesTheColour) {
    aa_filter box, triangle;
    ASSERT_EQ(aa_filter_init(&box, AA_FILTER_BOX, 2), 0);
    ASSERT_EQ(aa_filter_init(&triangle, AA_FILTER_TRIANGLE, 2), 0);
    for (const aa_filter* filter : {&box, &triangle}) {
        SCOPED_TRACE(filter->kind);
        // One window of n x n pixels yields exactly one output pixel, so the stride is n * 4
        // bytes.
        const int n = filter->window;
        for (int alpha : {0, 128, 255}) {
            std::vector<uint8_t> in(size_t(n) * size_t(n) * 4);
            for (size_t i = 0; i < in.size(); i += 4)
                in[i] = 200, in[i + 1] = 100, in[i + 2] = 50, in[i + 3] = uint8_t(alpha);
            uint8_t out[4];
            if (filter->kind == AA_FILTER_BOX) aa_filter_rows(*filter, in.data(), n * 4, 4, true, out, 1);
            else aa_filter_rows_tri(*filter, in.data(), n * 4, 4, true, out, 1);
            EXPECT_NEAR(out[3], alpha, 1);
            // The colour is the same in every input pixel, so only alpha can change it: 200 at
            // alpha 128 comes out near 100.
            EXPECT_NEAR(out[0], 200 * alpha / 255, 2);
            // Alpha 0 gets an exact check, since the tolerance above would let a faint colour
            // through.
            if (alpha == 0) {
                EXPECT_EQ(out[0] | out[1] | out[2], 0);
            }
        }
    }
}

// A flat field stays flat (within 1) under the tent weights, for every factor.
TEST(QbxaaFilter, TriangleKeepsAFlatFieldFlat) {
    for (int factor = 1; factor <= 5; ++factor) {
        aa_filter filter;
        ASSERT_EQ(aa_filter_init(&filter, AA_FILTER_TRIANGLE, factor), 0);
        for (int v : {0, 1, 77, 128, 254, 255}) {
            const int n = 2 * factor;
            // Four outputs start at 0, f, 2f and 3f, and the last window is 2f wide, so each row
            // needs 5f samples; factor 2 takes 4 rows of 10.
            std::vector<uint8_t> in(size_t(n) * size_t(n + 3 * factor), uint8_t(v));
            uint8_t out[4];
            aa_filter_rows_tri(filter, in.data(), n + 3 * factor, 1, false, out, 4);
            for (uint8_t o : out) EXPECT_NEAR(o, v, 1) << "factor " << factor;
        }
    }
}

// The tent weighs the centre of the window more than its edges.
TEST(QbxaaFilter, TriangleWeighsTheCentre) {
    aa_filter filter;
    ASSERT_EQ(aa_filter_init(&filter, AA_FILTER_TRIANGLE, 2), 0);
    std::vector<uint8_t> centre(16, 0), edge(16, 0);
    // Row 1, column 1 is one of the four middle samples of the 4 x 4 window; edge[0] is its
    // corner. Each input has a single lit sample, so the outputs compare the two weights directly.
    centre[1 * 4 + 1] = 255;
    edge[0] = 255;
    uint8_t a, b;
    aa_filter_rows_tri(filter, centre.data(), 4, 1, false, &a, 1);
    aa_filter_rows_tri(filter, edge.data(), 4, 1, false, &b, 1);
    EXPECT_GT(a, b);
}

// Bands of any height give the rows one band of the whole page gives.
TEST(QbxaaFilter, BandsGiveTheRowsOfTheWholePage) {
    aa_filter filter;
    ASSERT_EQ(aa_filter_init(&filter, AA_FILTER_TRIANGLE, 3), 0);
    const int columns = 40, lines = 50;
    std::vector<uint8_t> page(size_t(columns) * lines);
    // The pattern moves by 40 * 7 % 251 = 29 from one line to the next, so a skipped or repeated
    // line changes the result.
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 7 % 251);
    aa_downsampler whole(filter, columns, lines, 1, false);
    std::vector<uint8_t> expected;
    EXPECT_EQ(whole.Feed(page.data(), columns, lines, &expected), 0);
    EXPECT_EQ(expected.size(), size_t(whole.output_stride()) * size_t(whole.output_lines()));
    // The window is 6 lines high, so at heights 1 and 4 no band holds a whole window, and lines
    // must carry over between calls.
    for (int height : {1, 4, 7, 50}) {
        SCOPED_TRACE(height);
        aa_downsampler banded(filter, columns, lines, 1, false);
        std::vector<uint8_t> got, rows;
        for (int first = 0; first < lines; first += height) {
            // The last band is cut to the lines left, which keeps the read inside the page: height
            // 7 ends with 1 line, height 4 with 2.
            const int n = std::min(height, lines - first);
            // Feed returns the index of the first output row it delivers, which equals the number
            // of rows gathered so far. It must leave only this call's rows in the vector, or the
            // appended result would hold duplicates.
            EXPECT_EQ(banded.Feed(page.data() + size_t(first) * columns, columns, n, &rows),
                      int(got.size()) / banded.output_stride());
            got.insert(got.end(), rows.begin(), rows.end());
        }
        EXPECT_EQ(got, expected);
    }
}

}  // namespace
