/*
 * Turns a table of hexadecimal text into a 56 x 48 monochrome bitmap, decoding it anew for each
 * call.
 */
#include "printers/masks/BuiltInMaskBitmap.h"

#include <cstdlib>
#include <string>

namespace {

// The rows, top first, seven bytes each; a set bit is black.
constexpr const char* kRows[48] = {
    "00000FE00000FF", "00001FF80001FF", "80001FF80001FF", "80003FFC0003FF", "C0003FFC0003FF", "E000FFFE0007FF",
    "E000FFFE0007FF", "F803FFFF801FFF", "FF0FFFFFE07FFF", "FFFFFFFFFFFFFF", "FFFFFFFFFFFFFF", "FFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFF", "FFFFF83FFFFF81", "FFFFE007FFFE00", "3FFF0001FFF800", "1FFE0000FFF000", "1FFE0000FFF000",
    "1FFE0000FFF000", "0FFC00007FE000", "0FFC00007FE000", "07F800003FC000", "07F800003FC000", "07F800003FC000",
    "07F800003FC000", "07F800003FC000", "0FFC00007FE000", "0FFC00007FE000", "1FFE0000FFF000", "1FFE0000FFF000",
    "1FFE0000FFF000", "3FFF0001FFF800", "FFFFE007FFFE00", "FFFFF83FFFFF81", "FFFFFFFFFFFFFF", "FFFFFFFFFFFFFF",
    "FFFFFFFFFFFFFF", "FF0FFFFFE07FFF", "F803FFFF801FFF", "E000FFFE0007FF", "C0003FFC0003FF", "C0003FFC0003FF",
    "C0003FFC0003FF", "80001FF80001FF", "80001FF80001FF", "00000FE00000FF", "00000FE00000FF", "00000FE00000FF",
};

}  // namespace

MonoBitmapPtr LoadBuiltInMaskBitmap() {
    auto bitmap = std::make_unique<MonoBitmap>(56, 48);
    // Two digits make one byte of eight pixels: in the first row, b = 2 picks "0F", which sets
    // pixels 20 to 23. The two-character string stops strtoul from reading on through the rest of
    // the row. Only seven bytes per row are written here, whatever the bitmap's stride.
    for (int y = 0; y < 48; ++y)
        for (int b = 0; b < 7; ++b)
            bitmap->GetBits()[y * bitmap->GetStride() + b] =
                static_cast<uint8_t>(std::strtoul(std::string(kRows[y] + 2 * b, 2).c_str(), nullptr, 16));
    return bitmap;
}
