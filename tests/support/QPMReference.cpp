#include "tests/support/QPMReference.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/support/TiffPlanes.h"

namespace viewer_test {

bool Plates::Read(const std::string& path) {
    tess_test::TiffPlanes tiff;
    if (!tiff.Read(path)) return false;
    width = tiff.width;
    height = tiff.height;
    planes.assign(tiff.planes.size(), std::vector<bool>(size_t(width) * height));
    for (size_t p = 0; p < planes.size(); ++p) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) planes[p][size_t(y) * width + x] = tiff.Bit(p, x, y);
        }
    }
    return true;
}

namespace {

// The input samples [first, end) that one output sample averages along one axis, and whether
// its first or last sample lies right on the box's edge, where the rounding of the scale
// decides whether it counts.
struct Window {
    int first = 0, end = 0;
    bool firstOnEdge = false, lastOnEdge = false;
};

Window WindowOf(int out, int inSize, int outSize, bool point) {
    const double scale = double(outSize) / inSize;
    const double centre = (out + 0.5) / scale;
    Window w;
    if (point) {
        w.first = int(centre);
        w.end = w.first + 1;
        return w;
    }
    // The box: every input sample whose centre lies within half an output sample.
    w.first = inSize;
    for (int j = int(centre - 0.5 / scale) - 1; j <= int(centre + 0.5 / scale) + 1; ++j) {
        if (j < 0 || j >= inSize) continue;
        const double x = scale * (j + 0.5 - centre);
        if (x + 1e-7 > -0.5 && x - 1e-7 <= 0.5) {
            w.first = std::min(w.first, j);
            w.end = std::max(w.end, j + 1);
        }
    }
    auto onEdge = [&](int j) { return std::abs(std::abs(scale * (j + 0.5 - centre)) - 0.5) < 1e-6; };
    w.firstOnEdge = w.end > w.first + 1 && onEdge(w.first);
    w.lastOnEdge = w.end > w.first + 1 && onEdge(w.end - 1);
    return w;
}

// The windows an axis may have: with and without its samples on the edge.
std::vector<std::pair<int, int>> Choices(const Window& w) {
    std::vector<std::pair<int, int>> choices = {{w.first, w.end}};
    if (w.firstOnEdge) choices.push_back({w.first + 1, w.end});
    if (w.lastOnEdge) choices.push_back({w.first, w.end - 1});
    if (w.firstOnEdge && w.lastOnEdge && w.end - w.first > 2) choices.push_back({w.first + 1, w.end - 1});
    return choices;
}

}  // namespace

Coverage ReferenceCoverage(const Plates& plates, size_t plane, const RECT& rect, int width, int height, bool point,
                           int x, int y) {
    const Window across = WindowOf(x, rect.right - rect.left + 1, width, point);
    const Window down = WindowOf(y, rect.bottom - rect.top + 1, height, point);
    Coverage coverage{255, 0};
    for (const auto& [x0, x1] : Choices(across)) {
        for (const auto& [y0, y1] : Choices(down)) {
            int set = 0, all = 0;
            for (int yy = y0; yy < y1; ++yy) {
                for (int xx = x0; xx < x1; ++xx) {
                    set += plates.At(plane, uint32_t(rect.left + xx), uint32_t(rect.top + yy));
                    ++all;
                }
            }
            const double value = all ? 255.0 * set / all : 0;
            coverage.low = std::min(coverage.low, value);
            coverage.high = std::max(coverage.high, value);
        }
    }
    return coverage;
}

}  // namespace viewer_test
