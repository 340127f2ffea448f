/*
 * Checks the scaler's run-length input against packed input holding the same samples. Pattern
 * makes rows of runs, Encode writes them out as run-length bytes, and Twin spreads the same runs
 * into packed bits. RunOnce takes either image through creation, scaling and release, and the two
 * pixel buffers must then be equal. Both images come from one set of rows, so a difference points
 * at how the input was encoded or read. The second test feeds bad rows and unsupported formats and
 * compares the error text.
 */
#include <gtest/gtest.h>

#include "tests/rescaler/ScaleHarness.h"

namespace scale_test {
namespace {

// One row as runs of (count, one value byte per plane).
struct RunRow {
    // Counts are at least 1 and add up to the row's width; the vector holds one value per plane,
    // in plane order.
    std::vector<std::pair<int, std::vector<uint8_t>>> runs;
};

// Rows of runs that vary in length and value from row to row.
std::vector<RunRow> Pattern(int width, int height, int planes, int bits) {
    std::vector<RunRow> rows(height);
    // Values are taken modulo top + 1, so they fit the sample size: 1-bit samples become 0 or 1,
    // 8-bit ones 0 to 255.
    const int top = (1 << bits) - 1;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        for (int k = 0; x < width; ++k) {
            // Counts cycle through 1 to 9 and the last is clipped to end exactly at the width. For
            // width 13, row 0 gets 1, 6, 2 and then 4, where the formula alone gives 7.
            const int count = std::min(1 + (y * 7 + k * 5) % 9, width - x);
            std::vector<uint8_t> values(planes);
            for (int p = 0; p < planes; ++p) values[p] = static_cast<uint8_t>((y * 31 + k * 57 + p * 101) % (top + 1));
            rows[y].runs.emplace_back(count, values);
            x += count;
        }
    }
    return rows;
}

Image Encode(const std::vector<RunRow>& rows, int countBytes) {
    Image image;
    for (const RunRow& row : rows) {
        // Rows differ in length, so the start of each is recorded before its bytes are added.
        image.rowStart.push_back(image.bytes.size());
        for (const auto& [count, values] : row.runs) {
            // The count goes in high byte first: with two bytes, a run of 9 is 00 09, followed by
            // its values.
            for (int k = countBytes - 1; k >= 0; --k) image.bytes.push_back(static_cast<uint8_t>(count >> (8 * k)));
            image.bytes.insert(image.bytes.end(), values.begin(), values.end());
        }
    }
    return image;
}

// The same samples packed: planes interleaved bits apart in each pixel.
std::vector<uint8_t> Twin(const std::vector<RunRow>& rows, int width, int planes, int bits) {
    // Each row starts on a byte boundary: 60 one-bit samples take 8 bytes, with the last 4 bits
    // left 0.
    const int rowBytes = (width * planes * bits + 7) / 8;
    std::vector<uint8_t> bytes(rows.size() * rowBytes, 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        int x = 0;
        for (const auto& [count, values] : rows[y].runs) {
            for (int i = 0; i < count; ++i, ++x) {
                for (int p = 0; p < planes; ++p) {
                    for (int b = 0; b < bits; ++b) {
                        // Bit position from the start of the image, highest bit of a sample first.
                        // With three 8-bit planes, pixel 2 of plane 1 in row 0 starts at (2 * 3 +
                        // 1) * 8 = 56, which is byte 7.
                        const int64_t at = static_cast<int64_t>(y) * rowBytes * 8 + (x * planes + p) * bits + b;
                        if ((values[p] >> (bits - 1 - b)) & 1) bytes[at / 8] |= static_cast<uint8_t>(0x80 >> (at % 8));
                    }
                }
            }
        }
    }
    return bytes;
}

Result RunOnce(const Geometry& g, const Image& image, const Feed& feed) {
    scaler* s = Create(g);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; the early return keeps a null scaler away from Drive.
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return Result{false};
    Result r = Drive(s, g, image, feed);
    scale_free(s);
    return r;
}

// Box reduction integrates runs straight into the columns; every other case
// expands them. Both must match the packed twin sample for sample.
TEST(ScaleRunLength, ARunLengthRowEqualsItsPackedTwin) {
    struct Case {
        const char* filter;
        int inW, inH, outW, outH, planes, bits;
    };
    const Case cases[] = {{"box", 60, 12, 20, 4, 1, 1},  {"box", 60, 12, 15, 6, 3, 8},
                          {"box", 13, 5, 40, 11, 3, 8},  {"triangle", 60, 12, 17, 5, 1, 1},
                          {"point", 25, 7, 60, 9, 2, 8}, {"lanczos", 33, 9, 10, 4, 3, 8},
                          {"box", 61, 9, 20, 3, 1, 8},   {"mitchell", 10, 10, 23, 23, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.inW) + " to " + std::to_string(c.outW) +
                     ", planes " + std::to_string(c.planes) + ", bits " + std::to_string(c.bits));
        const std::vector<RunRow> rows = Pattern(c.inW, c.inH, c.planes, c.bits);

        Geometry packed;
        packed.inWidth = c.inW;
        packed.inHeight = c.inH;
        packed.outWidth = c.outW;
        packed.outHeight = c.outH;
        packed.filter = c.filter;
        packed.inBits = c.bits;
        packed.inStep = c.planes * c.bits;
        packed.planes = c.planes;
        packed.outStep = 8 * c.planes;
        // One plane takes a bit offset where several take their distance.
        const int planeBits = c.planes > 1 ? c.bits : 0;
        const int outBits = c.planes > 1 ? 8 : 0;
        const Result fromPacked =
            RunOnce(packed, Packed(Twin(rows, c.inW, c.planes, c.bits), packed), Feed{1, -1, planeBits, outBits});

        Geometry runs = packed;
        runs.mode = SCALE_INPUT_RUNLENGTH;
        // A run's value part covers all planes, so both sizes are totals. Encode spends a whole
        // byte per plane even on 1-bit samples, hence a step of 8 bits per plane, and the 16 count
        // bits must agree with the 2 bytes asked of Encode below.
        runs.inBits = c.bits * c.planes;
        runs.inStep = 8 * c.planes;
        runs.runCountBits = 16;
        for (int group : {1, 4}) {
            const Result fromRuns = RunOnce(runs, Encode(rows, 2), Feed{group, -1, 0, outBits});
            ASSERT_TRUE(fromPacked.ok);
            ASSERT_TRUE(fromRuns.ok);
            EXPECT_EQ(fromRuns.rows, c.outH);
            EXPECT_EQ(fromRuns.pixels, fromPacked.pixels);
        }
    }
}

// A run of 0 fails the row; formats that are not whole bytes are refused.
TEST(ScaleRunLength, BadRowsAndFormatsFailWithTheirText) {
    struct Case {
        const char* name;
        int runCountBits, valueBits, bitsPerSample;
        std::vector<uint8_t> row;
        const char* text;
    };
    const char* notBytes =
        "RLE format where the size of the run and value is not a multiple of 8 bits\nis not yet supported.\n";
    const Case cases[] = {
        {"run of 0", 8, 8, 8, {2, 9, 0, 9}, "ERROR: run=0\n"},
        {"run count of 12 bits", 12, 8, 8, {4, 1, 1, 1}, notBytes},
        {"value part of 4 bits", 8, 4, 4, {4, 1, 1, 1}, notBytes},
        {"16-bit values",
         8,
         16,
         16,
         {4, 1, 1, 1},
         "RLE format where the size of the value is not 8 bits is not yet supported.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g;
        g.inWidth = 4;
        g.inHeight = 1;
        g.outWidth = 2;
        g.outHeight = 1;
        g.mode = SCALE_INPUT_RUNLENGTH;
        g.runCountBits = c.runCountBits;
        g.inStep = c.valueBits;
        g.inBits = c.bitsPerSample;
        testing::internal::CaptureStderr();
        // RunOnce records a failure of its own for a null scaler, so creation has to succeed even
        // with these formats; the refusal must come while the row is scaled.
        EXPECT_FALSE(RunOnce(g, Image{c.row, {0}}, Feed{}).ok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

}  // namespace
}  // namespace scale_test
