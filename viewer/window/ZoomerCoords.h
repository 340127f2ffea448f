#pragma once

#include <cmath>
#include <limits>

// The viewer's one rule for turning a real coordinate into an integer: add 0.000001 and cut
// toward zero. Values beyond the integer range stop at its ends, so that repeated zooming can
// never overflow a coordinate.
namespace zoomer {

constexpr double kEpsilon = 0.000001;

inline int Trunc(double v) {
    v += kEpsilon;
    if (!(v == v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// An image coordinate at a zoom.
inline int Scale(int v, double zoom) { return Trunc(v * zoom); }

}  // namespace zoomer
