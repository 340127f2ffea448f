/*
 * Combines regions stored as spans, each covering one line y from x0 up to but not including x1.
 * Both operands are sorted and walked together line by line, each line is swept from left to
 * right, and the resulting runs become a new shape with its bounding box. The operands are left
 * untouched; the caller owns the result, which is null when memory runs out.
 */
#include "riplib/kit/api/kit_region.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

enum class Op { Union, Intersect, Subtract };

bool inside(Op op, bool a, bool b) {
    switch (op) {
    case Op::Union: return a || b;
    case Op::Intersect: return a && b;
    default: return a && !b;
    }
}

// An operand's spans sorted by line and x, with empty spans dropped.
std::vector<kit_span> sorted(const kit_shape* shape) {
    std::vector<kit_span> spans;
    // A null shape counts as an empty region.
    if (shape == nullptr) return spans;
    for (int i = 0; i < shape->nspans; ++i) {
        if (shape->spans[i].x1 > shape->spans[i].x0) spans.push_back(shape->spans[i]);
    }
    std::sort(spans.begin(), spans.end(),
              [](const kit_span& p, const kit_span& q) { return p.y != q.y ? p.y < q.y : p.x0 < q.x0; });
    return spans;
}

// One line of both operands swept by their span ends: a depth per operand
// (spans may overlap), the result's runs where the operation holds.
void combine_line(Op op, int y, const kit_span* a, size_t na, const kit_span* b, size_t nb,
                  std::vector<kit_span>& out) {
    struct Edge {
        // operand is 0 for a and 1 for b; step is 1 where a span opens and -1 where it closes.
        int x, operand, step;
    };
    std::vector<Edge> edges;
    edges.reserve(2 * (na + nb));
    for (size_t i = 0; i < na; ++i) edges.push_back({a[i].x0, 0, 1}), edges.push_back({a[i].x1, 0, -1});
    for (size_t i = 0; i < nb; ++i) edges.push_back({b[i].x0, 1, 1}), edges.push_back({b[i].x1, 1, -1});
    std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.x < q.x; });
    int depth[2] = {0, 0};
    bool in = false;
    int start = 0;
    for (size_t i = 0; i < edges.size();) {
        const int x = edges[i].x;
        // All edges at one x are applied before the test, so touching spans join: the union of 0
        // to 5 and 5 to 9 is one run from 0 to 9. The order of edges with equal x therefore does
        // not matter.
        for (; i < edges.size() && edges[i].x == x; ++i) depth[edges[i].operand] += edges[i].step;
        const bool now = inside(op, depth[0] > 0, depth[1] > 0);
        if (now && !in) start = x;
        // Subtracting 4 to 6 from 0 to 10 closes a run at 4, opens another at 6 and closes it at
        // 10. After the last edge both depths are 0, where no operation holds, so no run stays
        // open.
        if (!now && in) out.push_back({y, start, x});
        in = now;
    }
}

kit_shape* combine(Op op, const kit_shape* sa, const kit_shape* sb) {
    try {
        const std::vector<kit_span> a = sorted(sa), b = sorted(sb);
        std::vector<kit_span> out;
        size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            // The lower of the two next lines. An operand with nothing on it passes an empty
            // range, so a subtraction keeps a's line and an intersection drops it.
            const int y = j >= b.size() || (i < a.size() && a[i].y < b[j].y) ? a[i].y : b[j].y;
            const size_t i0 = i, j0 = j;
            while (i < a.size() && a[i].y == y) ++i;
            while (j < b.size() && b[j].y == y) ++j;
            combine_line(op, y, a.data() + i0, i - i0, b.data() + j0, j - j0, out);
        }
        kit_shape* shape = kit_shape_new(int(out.size()));
        if (shape == nullptr) return nullptr;
        // An empty result keeps this inverted box. The first span replaces it instead of being
        // merged, or a span starting at x 10 would get a box starting at 1.
        kit_box box{1, 1, 0, 0};
        for (size_t k = 0; k < out.size(); ++k) {
            const kit_span& s = out[k];
            shape->spans[k] = s;
            const kit_box line{double(s.x0), double(s.y), double(s.x1), double(s.y + 1)};
            box = k == 0 ? line
                         : kit_box{std::min(box.x0, line.x0), std::min(box.y0, line.y0), std::max(box.x1, line.x1),
                                   std::max(box.y1, line.y1)};
        }
        shape->bbox = box;
        return shape;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

kit_shape* kit_region_union(const kit_shape* a, const kit_shape* b) { return combine(Op::Union, a, b); }
kit_shape* kit_region_intersect(const kit_shape* a, const kit_shape* b) { return combine(Op::Intersect, a, b); }
kit_shape* kit_region_subtract(const kit_shape* a, const kit_shape* b) { return combine(Op::Subtract, a, b); }

kit_shape* kit_region_box(const kit_box* box) {
    // A pixel is taken when its centre lies in the box, the low edge included and the high edge
    // not: 0.5 to 2.5 gives x0 = 0 and x1 = 2, so pixels 0 and 1.
    const int x0 = int(std::ceil(box->x0 - 0.5)), x1 = int(std::ceil(box->x1 - 0.5));
    const int y0 = int(std::ceil(box->y0 - 0.5)), y1 = int(std::ceil(box->y1 - 0.5));
    const int lines = x1 > x0 && y1 > y0 ? y1 - y0 : 0;
    kit_shape* shape = kit_shape_new(lines);
    if (shape == nullptr) return nullptr;
    for (int k = 0; k < lines; ++k) shape->spans[k] = {y0 + k, x0, x1};
    shape->bbox = lines > 0 ? kit_box{double(x0), double(y0), double(x1), double(y1)} : kit_box{1, 1, 0, 0};
    return shape;
}

bool kit_region_empty(const kit_shape* region) {
    if (region == nullptr) return true;
    // The span count alone does not tell, as a shape may hold spans of no width.
    for (int i = 0; i < region->nspans; ++i) {
        if (region->spans[i].x1 > region->spans[i].x0) return false;
    }
    return true;
}
