/*
 * Runs the scaler's C interface on whole images for the tests. Create builds a scaler from a
 * Geometry, Packed adds row offsets to plain bytes, and Drive feeds the rows in groups, flushes,
 * and notes when output rows appeared. Scale chains the three and frees the scaler; whoever calls
 * Create directly must free it with scale_free.
 */
#include "tests/rescaler/ScaleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace scale_test {

namespace {

int64_t InRowBits(const Geometry& g) {
    if (g.inRowBits != 0) return g.inRowBits;
    // Rounds a row up to whole bytes: 10 samples of 1 bit take 16 bits. The cast comes before the
    // product, so that it cannot overflow int.
    return (static_cast<int64_t>(g.inWidth) * g.inStep + 7) / 8 * 8;
}

int64_t OutRowBits(const Geometry& g) { return (static_cast<int64_t>(g.outWidth) * g.outStep + 7) / 8 * 8; }

}  // namespace

scaler* Create(const Geometry& g) {
    return scale_create(0, 0, g.inBits, g.inStep, static_cast<int>(InRowBits(g)), g.runCountBits, g.mode, g.inHeight,
                        g.inWidth, g.outHeight, g.outWidth, g.xScale, g.yScale, g.filter.c_str(), 0, 0, g.outBits,
                        g.outStep, static_cast<int>(OutRowBits(g)), g.planes);
}

Image Packed(const std::vector<uint8_t>& bytes, const Geometry& g) {
    Image image{bytes, {}};
    const auto rowBytes = static_cast<size_t>(InRowBits(g) / 8);
    for (int r = 0; r < g.inHeight; ++r) image.rowStart.push_back(r * rowBytes);
    return image;
}

Result Drive(scaler* s, const Geometry& g, const Image& input, const Feed& feed) {
    Result result;
    const int outHeight = scale_output_height(s);
    const auto rowBytes = static_cast<size_t>(OutRowBits(g) / 8);
    // One spare row, so that a scaler writing too much shows up as wrong
    // values rather than as a write outside the buffer.
    result.pixels.assign((outHeight + 1) * rowBytes, 0);
    // A negative count feeds all rows; any other value can stop short of the end.
    const int inRows = feed.rows < 0 ? static_cast<int>(input.rowStart.size()) : feed.rows;
    const auto collect = [&](int first, int count) {
        // Calls that only take input in leave no entry in firstRows.
        if (count == 0) return;
        result.firstRows.push_back(first);
        result.rows += count;
        result.mostPerCall = std::max(result.mostPerCall, count);
    };
    for (int row = 0; row < inRows && result.ok; row += feed.rowsPerCall) {
        // The last group may be smaller: 10 rows fed 4 at a time go in as 4, 4 and 2.
        const int count = std::min(feed.rowsPerCall, inRows - row);
        // Points at the next free output row, held to the spare row once outHeight rows are out.
        unsigned char* out = result.pixels.data() + std::min(result.rows, outHeight) * rowBytes;
        int first = -1;
        int produced = -1;
        result.ok = scale_rows(s, input.bytes.data() + input.rowStart[row], feed.planeBits, row, count, &out,
                               feed.outputBits, &first, &produced) == 1;
        if (result.ok) collect(first, produced);
    }
    if (!result.ok) return result;
    unsigned char* out = result.pixels.data() + std::min(result.rows, outHeight) * rowBytes;
    int first = -1;
    // Fetches rows the scaler still holds after the last input.
    result.ok = scale_flush(s, &out, feed.outputBits, &first, &result.flushed) == 1;
    collect(first, result.flushed);
    // Cuts off the spare row, so callers compare just the real output.
    result.pixels.resize(outHeight * rowBytes);
    return result;
}

std::vector<uint8_t> Scale(const Geometry& g, const std::vector<uint8_t>& input, const Feed& feed) {
    scaler* s = Create(g);
    EXPECT_NE(s, nullptr) << g.filter;
    if (s == nullptr) return {};
    const Result result = Drive(s, g, Packed(input, g), feed);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.rows, scale_output_height(s));
    scale_free(s);
    return result.pixels;
}

std::vector<uint8_t> Bits(const std::vector<std::string>& rows) {
    std::vector<uint8_t> bytes;
    for (const std::string& row : rows) {
        std::vector<uint8_t> packed((row.size() + 7) / 8, 0);
        for (size_t i = 0; i < row.size(); ++i) {
            // The leftmost character is the highest bit, so "101" becomes 0xA0; each row starts on
            // a new byte.
            if (row[i] == '1') packed[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
        }
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    return bytes;
}

}  // namespace scale_test
