/*
 * Builds new paths and regions for use at another resolution: a path or a region multiplied by a
 * factor, or a closed polygon from its corners. The sources are left unchanged, and the caller
 * owns each result. Paths keep fractional coordinates, while regions are rounded to whole pixels.
 */
#include "riplib/devices/dualres_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "riplib/kit/api/kit_region.h"

kit_path* dualres_scaled_path(const kit_path* path, double scale) {
    kit_path* out = kit_path_new(path->nsegments);
    if (out == nullptr) return nullptr;
    // Copies the segment kinds along with the points, which are then scaled in place.
    std::memcpy(out->segments, path->segments, sizeof(kit_segment) * size_t(path->nsegments));
    for (int i = 0; i < out->nsegments; ++i) {
        for (kit_point& p : out->segments[i].p) p = {p.x * scale, p.y * scale};
    }
    // Corners are scaled one by one without sorting, so the box stays in order only for a positive
    // scale.
    out->bbox = {path->bbox.x0 * scale, path->bbox.y0 * scale, path->bbox.x1 * scale, path->bbox.y1 * scale};
    out->charpath = path->charpath;
    return out;
}

kit_path* dualres_polygon_path(const kit_point* corners, int count) {
    kit_path* out = kit_path_new(count + 1);
    if (out == nullptr) return nullptr;
    // Starts inside out so that the first corner sets all four sides; with no corners it stays
    // that way.
    kit_box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < count; ++i) {
        out->segments[i] = {i == 0 ? KIT_SEG_MOVE : KIT_SEG_LINE, {corners[i], {}, {}}};
        box = {std::min(box.x0, corners[i].x), std::min(box.y0, corners[i].y), std::max(box.x1, corners[i].x),
               std::max(box.y1, corners[i].y)};
    }
    out->segments[count] = {KIT_SEG_CLOSE, {}};
    out->bbox = box;
    return out;
}

kit_shape* dualres_scaled_shape(const kit_shape* shape, double scale) {
    std::vector<kit_span> spans;
    for (int i = 0; i < shape->nspans; ++i) {
        const kit_span& s = shape->spans[i];
        const int x0 = int(std::lround(scale * s.x0));
        // At scale 0.125 a span 17 to 19 in row 10 rounds to 2 and 2, widened to 2 to 3, and its
        // rows 1 and 1 become 1 to 2. Without the minimum, thin parts would vanish.
        const int x1 = std::max(x0 + 1, int(std::lround(scale * s.x1)));
        const int y0 = int(std::lround(scale * s.y));
        const int y1 = std::max(y0 + 1, int(std::lround(scale * (s.y + 1))));
        for (int y = y0; y < y1; ++y) spans.push_back({y, x0, x1});
    }
    kit_shape* rows = kit_shape_new(int(spans.size()));
    if (rows == nullptr) return nullptr;
    std::copy(spans.begin(), spans.end(), rows->spans);
    // Scaled rectangles overlap: the region operations make them one canonical shape.
    kit_shape* out = kit_region_union(rows, nullptr);
    // The unmerged rows are only scratch and go even when the union failed, in which case NULL is
    // returned.
    kit_destroy(&rows->header);
    return out;
}
