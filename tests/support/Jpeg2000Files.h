#pragma once
// Small JPEG 2000 files for the tests of image decoding, and the edits that
// make variants of them.
#include <string>

namespace tess_test {

// Bytes from hexadecimal digits.
std::string FromHex(const std::string& hex);

// A JP2 file with a channel definition box at the end of its header box:
// channels 0-2 the colours 1-3, channel 3 the opacity of the whole image.
std::string WithOpacityChannel(std::string jp2);

// A JP2 file whose colour box names the enumerated space `space` (16 sRGB,
// 17 gray, 18 sYCC) in place of its own.
std::string WithColourSpace(std::string jp2, int space);

// 16 x 12 pictures made with opj_compress from raw planes: four quadrants of
// (230, 30, 40), (40, 200, 60), (30, 50, 220) and (250, 200, 40) in RGB, top
// left to bottom right, written as sYCC.
extern const char* const kJp2Ycc420;       // chroma subsampled 4:2:0, 8 bits
extern const char* const kJp2Ycc444;       // not subsampled
extern const char* const kJp2Ycc420At12;   // 4:2:0 at 12 bits (each value times 16, plus 8)
extern const char* const kJp2Ycc420Alpha;  // 4:2:0 and a fourth component at full size: 255 on
                                           // the left half, 15, 47, ... 239 across the right

}  // namespace tess_test
