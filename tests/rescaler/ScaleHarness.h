// Runs a scaler over a whole image the way its callers do: rows handed in
// order, a few at a time, output rows collected as they come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rescaler/scale.h"

namespace scale_test {

struct Geometry {
    int inWidth = 0;
    int inHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    std::string filter = "box";
    int inBits = 8;
    int inStep = 8;         // bits between samples of one plane (run-length: value part)
    int64_t inRowBits = 0;  // 0: inWidth * inStep rounded up to bytes
    int outBits = 8;
    int outStep = 8;
    int planes = 1;
    float xScale = 0;
    float yScale = 0;
    int mode = SCALE_INPUT_PACKED;
    int runCountBits = 0;
};

scaler* Create(const Geometry& g);

struct Result {
    bool ok = true;
    int rows = 0;                 // output rows produced, flush included
    int flushed = 0;              // of which by the flush
    int mostPerCall = 0;          // most rows one scale_rows call produced
    std::vector<int> firstRows;   // first output row of every call that produced some
    std::vector<uint8_t> pixels;  // outHeight rows of outWidth * outStep bits
};

// Input rows back to back; packed rows are a fixed length apart, run-length
// rows as long as their runs.
struct Image {
    std::vector<uint8_t> bytes;
    std::vector<size_t> rowStart;
};
Image Packed(const std::vector<uint8_t>& bytes, const Geometry& g);

struct Feed {
    int rowsPerCall = 1;
    int rows = -1;       // input rows to hand in (-1: all)
    int planeBits = 0;   // third argument of scale_rows
    int outputBits = 0;  // seventh argument
};

// Hands the rows in order, then flushes; output rows land in one buffer of
// outHeight rows of outWidth * outStep bits.
Result Drive(scaler* s, const Geometry& g, const Image& input, const Feed& feed = {});

// Creates, runs and frees; fails the test when the scaler fails.
std::vector<uint8_t> Scale(const Geometry& g, const std::vector<uint8_t>& input, const Feed& feed = {});

// A 1-bit packed image from rows of '0'/'1' characters.
std::vector<uint8_t> Bits(const std::vector<std::string>& rows);

}  // namespace scale_test
