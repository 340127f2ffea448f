#pragma once
// The encoders that make a PDF stream's filtered data in a test: what a
// decoder of the named filter must turn back into the bytes given.
#include <cstddef>
#include <string>
#include <vector>

namespace tess_test {

// FlateDecode's data: a zlib stream of `data`.
std::string Deflate(const std::string& data);

// ASCIIHexDecode's data: two lowercase digits a byte, and the closing '>'.
std::string AsciiHex(const std::string& data);

// Rows of `row_bytes` through PNG filters for a PNG predictor (Predictor 10
// to 15), each row's filter tag the next of `tags` in turn (0 none, 1 Sub, 2
// Up, 3 Average, 4 Paeth; others are written as given and filter nothing): a
// pixel of `pixel` bytes, the samples left of the first and the row above the
// first read as zeros.
std::string PngFiltered(const std::string& rows, size_t row_bytes, size_t pixel, const std::vector<int>& tags);

}  // namespace tess_test
