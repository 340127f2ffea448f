#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/mfc_messages.h"

namespace viewer_test {

// The plates of a separated TIFF read straight with libtiff, one bit per pixel.
struct Plates {
    uint32_t width = 0, height = 0;
    std::vector<std::vector<bool>> planes;  // planes[p][y * width + x]
    bool Read(const std::string& path);
    bool At(size_t plane, uint32_t x, uint32_t y) const { return planes[plane][size_t(y) * width + x]; }
};

// The coverage, 0 to 255, a tile of rect at the given output size should show at (x, y) of the
// tile, worked out from the plates: the input pixel under the output pixel's centre for point
// sampling (quick or zoom 1 and more), else the average of the input pixels whose centres lie
// in the output pixel's box. A pixel whose centre lies right on the box's edge may count or
// not, as the rounding of the scale falls: low and high are the averages either way.
struct Coverage {
    double low, high;
    // How far a value lies outside the range.
    double Distance(double value) const { return value < low ? low - value : value > high ? value - high : 0; }
};
Coverage ReferenceCoverage(const Plates& plates, size_t plane, const RECT& rect, int width, int height, bool point,
                           int x, int y);

}  // namespace viewer_test
