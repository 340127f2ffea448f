/*
 * Turns the bytes of a bitmap file into a MonoBitmap. LoadMonoBitmapFile reads the whole file into
 * memory, checks the headers, takes the palette and copies the rows in top-first order. A failed
 * check gives null, and the bitmap is allocated only after its size has passed the limit.
 */
#include "printers/masks/MonoBitmap.h"

#include "core/base/RegularFile.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The casts come before the shifts because a byte above 127 shifted left by 24 would not fit an
// int.
uint32_t Le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Bitmaps larger than this are refused rather than allocated: a mask cell is small.
constexpr int64_t kMaxPixels = int64_t(1) << 28;

}  // namespace

MonoBitmapPtr LoadMonoBitmapFile(const std::string& path) {
    // A mask file is named by a user: only a regular file is read (a pipe would hold the job).
    std::string bytes;
    if (!ReadRegularFile(path, static_cast<size_t>(kMaxPixels / 8 + (1 << 20)), bytes)) return nullptr;
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());

    // File header (14 bytes), then an information header of at least the 40-byte form.
    if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return nullptr;
    const uint32_t pixelsAt = Le32(&data[10]);
    const uint32_t infoSize = Le32(&data[14]);
    // Compared with a difference, the size being 54 or more by now, so that a huge infoSize cannot
    // wrap a sum.
    if (infoSize < 40 || infoSize > data.size() - 14) return nullptr;
    const int32_t width = static_cast<int32_t>(Le32(&data[18]));
    const int32_t rawHeight = static_cast<int32_t>(Le32(&data[22]));
    const uint16_t bitCount = Le16(&data[28]);
    const uint32_t compression = Le32(&data[30]);
    uint32_t colours = Le32(&data[46]);
    // The smallest int32_t has no positive counterpart, so it is refused before the sign is turned
    // below.
    if (bitCount != 1 || compression != 0 || width <= 0 || rawHeight == 0 ||
        rawHeight == std::numeric_limits<int32_t>::min())
        return nullptr;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (static_cast<int64_t>(width) * height > kMaxPixels) return nullptr;
    if (colours == 0 || colours > 2) colours = 2;

    const size_t paletteAt = 14 + infoSize;
    if (paletteAt + 4 * colours > data.size()) return nullptr;
    MonoBitmap::Colour palette[2] = {{0, 0, 0}, {255, 255, 255}};
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* q = &data[paletteAt + 4 * i];
        // The file stores blue, green, red and a fourth byte that is not used.
        palette[i] = {q[2], q[1], q[0]};
    }

    auto bitmap = std::make_unique<MonoBitmap>(width, height, palette[0], palette[1]);
    const size_t stride = static_cast<size_t>(bitmap->GetStride());
    if (pixelsAt > data.size() || data.size() - pixelsAt < stride * static_cast<size_t>(height)) return nullptr;
    for (int32_t y = 0; y < height; ++y) {
        // In a bottom-up file of 3 rows, y = 0 takes file row 2.
        const int32_t fileRow = topDown ? y : height - 1 - y;
        std::memcpy(bitmap->GetBits() + static_cast<size_t>(y) * stride,
                    &data[pixelsAt + static_cast<size_t>(fileRow) * stride], stride);
    }
    return bitmap;
}
