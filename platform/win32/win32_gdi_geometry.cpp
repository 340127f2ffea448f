/*
 * Decides which pixels a shape covers and hands them to a callback, as single pixels or as
 * half-open spans. Filled areas go row by row, testing pixel centres at x + 0.5 and y + 0.5. The
 * scan functions keep no state between calls. RegionFromSpans runs such a scan with its own
 * callback, then sorts and merges what it collects into a QRegion; ScanRoundRect borrows the rows
 * of ScanEllipse for its corners.
 */
#include "platform/win32/win32_gdi_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace tess_gdi {

// Equal end points give zero steps and report nothing, so inside the loop the longer axis is at
// least 1 and neither division can meet a zero divisor.
void ScanLine(int x0, int y0, int x1, int y1, const PixelFn& fn) {
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int steps = std::max(dx, dy);
    // Along the major axis one pixel per step; the minor coordinate rounds half away from the
    // start, so a line and its reverse differ only at ties.
    for (int i = 0; i < steps; ++i) {
        int x, y;
        if (dx >= dy) {
            x = x0 + sx * i;
            // Adding half the divisor rounds to nearest. From (0, 0) to (4, 2) the quotients are
            // 4/8, 8/8, 12/8 and 16/8, so y runs 0, 1, 1, 2.
            y = y0 + sy * static_cast<int>((2LL * i * dy + dx) / (2LL * dx));
        } else {
            y = y0 + sy * i;
            x = x0 + sx * static_cast<int>((2LL * i * dx + dy) / (2LL * dy));
        }
        fn(x, y);
    }
}

void ScanPolygons(const std::vector<std::vector<QPoint>>& polygons, bool winding, const SpanFn& fn) {
    struct Edge {
        double x0, y0, x1, y1;
        int dir;
    };
    std::vector<Edge> edges;
    int top = 0, bottom = 0;
    bool any = false;
    for (const auto& poly : polygons) {
        size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            QPoint a = poly[i], b = poly[(i + 1) % n];
            if (!any) {
                top = bottom = a.y();
                any = true;
            }
            top = std::min({top, a.y(), b.y()});
            bottom = std::max({bottom, a.y(), b.y()});
            // A horizontal edge never crosses a row centre, and it would divide by zero below.
            if (a.y() == b.y()) continue;
            int dir = a.y() < b.y() ? 1 : -1;
            if (dir < 0) std::swap(a, b);
            edges.push_back({double(a.x()), double(a.y()), double(b.x()), double(b.y()), dir});
        }
    }
    std::vector<std::pair<double, int>> xs;
    for (int y = top; y < bottom; ++y) {
        double cy = y + 0.5;
        xs.clear();
        for (const Edge& e : edges) {
            // Vertices are whole numbers and cy ends in .5, so a row never passes through a vertex
            // and a corner shared by two edges is not counted twice.
            if (cy < e.y0 || cy >= e.y1) continue;
            xs.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
        }
        std::sort(xs.begin(), xs.end());
        int count = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Two nested squares running the same way reach a count of 2 in the middle: inside for
            // winding, outside for alternate.
            count += winding ? xs[i].second : 1;
            bool inside = winding ? count != 0 : (count & 1) != 0;
            if (!inside) continue;
            // Pixels whose centre lies in [xa, xb).
            int a = static_cast<int>(std::ceil(xs[i].first - 0.5)),
                b = static_cast<int>(std::ceil(xs[i + 1].first - 0.5));
            if (a < b) fn(y, a, b);
        }
    }
}

void ScanEllipse(int left, int top, int right, int bottom, const SpanFn& fn) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return;
    double cx = left + w / 2.0, cy = top + h / 2.0, rx = w / 2.0, ry = h / 2.0;
    for (int y = top; y < bottom; ++y) {
        double dy = (y + 0.5 - cy) / ry;
        double t = 1.0 - dy * dy;
        if (t < 0) continue;
        double half = rx * std::sqrt(t);
        // In a 4 by 4 box at 0, row 0 has half = 1.32, so a = ceil(0.18) = 1 and b = ceil(2.82) =
        // 3: pixels 1 and 2.
        int a = static_cast<int>(std::ceil(cx - half - 0.5)), b = static_cast<int>(std::ceil(cx + half - 0.5));
        // Rows of a thin ellipse keep at least its centre pixel, so its outline stays closed.
        if (a >= b) {
            a = static_cast<int>(std::floor(cx - 0.5 + 1e-9));
            b = a + 1;
        }
        fn(y, std::max(a, left), std::min(b, right));
    }
}

void ScanRoundRect(int left, int top, int right, int bottom, int width, int height, const SpanFn& fn) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    int w = right - left, h = bottom - top;
    // Corners are cut down to the box, so the top and bottom bands of height / 2 rows cannot
    // overlap.
    width = std::min(std::abs(width), w);
    height = std::min(std::abs(height), h);
    if (width <= 1 || height <= 1) {
        for (int y = top; y < bottom; ++y) fn(y, left, right);
        return;
    }
    // The corner ellipse's rows give the inset of the top and bottom rows.
    std::map<int, std::pair<int, int>> corner;
    ScanEllipse(0, 0, width, height, [&](int y, int a, int b) { corner[y] = {a, width - b}; });
    int halfH = height / 2;
    for (int y = top; y < bottom; ++y) {
        int inset = 0;
        int fromTop = y - top, fromBottom = bottom - 1 - y;
        // The top band reads the ellipse from its first row and the bottom band from its last;
        // with height 4 the lowest row uses ellipse row 3.
        if (fromTop < halfH) inset = corner.count(fromTop) ? corner[fromTop].first : width / 2;
        else if (fromBottom < halfH)
            inset = corner.count(height - 1 - fromBottom) ? corner[height - 1 - fromBottom].first : width / 2;
        if (left + inset < right - inset) fn(y, left + inset, right - inset);
    }
}

void ScanOutline(const std::vector<std::vector<int>>& rows, int top, const PixelFn& fn) {
    // rows[i]: sorted span ends x0, x1, x0, x1, ... of row top + i.
    auto inside = [&](int i, int x) {
        // Rows beyond either end count as outside, so every pixel of the first and last row
        // belongs to the outline.
        if (i < 0 || i >= static_cast<int>(rows.size())) return false;
        const std::vector<int>& r = rows[i];
        for (size_t k = 0; k + 1 < r.size(); k += 2)
            if (x >= r[k] && x < r[k + 1]) return true;
        return false;
    };
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const std::vector<int>& r = rows[i];
        for (size_t k = 0; k + 1 < r.size(); k += 2)
            for (int x = r[k]; x < r[k + 1]; ++x)
                if (!inside(i - 1, x) || !inside(i + 1, x) || !inside(i, x - 1) || !inside(i, x + 1)) fn(x, top + i);
    }
}

QRegion RegionFromSpans(const std::function<void(const SpanFn&)>& scan) {
    struct Span {
        int y, x0, x1;
    };
    std::vector<Span> spans;
    scan([&](int y, int x0, int x1) {
        if (x0 < x1) spans.push_back({y, x0, x1});
    });
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    // The toolkit's region wants rows of non-touching rectangles, sorted.
    std::vector<QRect> rects;
    for (const Span& s : spans) {
        // right() is inclusive, so the + 1 also joins spans that only touch: [0, 3) and [3, 5)
        // become one rectangle from 0 to 4.
        if (!rects.empty() && rects.back().top() == s.y && rects.back().right() + 1 >= s.x0) {
            QRect& last = rects.back();
            last.setRight(std::max(last.right(), s.x1 - 1));
            continue;
        }
        rects.push_back(QRect(s.x0, s.y, s.x1 - s.x0, 1));
    }
    QRegion r;
    if (!rects.empty()) r.setRects(rects.data(), static_cast<int>(rects.size()));
    return r;
}

QRegion RegionFromPixels(std::vector<QPoint> pixels) {
    // Each pixel becomes a span one wide; neighbours and duplicates then merge in RegionFromSpans.
    return RegionFromSpans([&](const SpanFn& fn) {
        for (const QPoint& p : pixels) fn(p.y(), p.x(), p.x() + 1);
    });
}

}  // namespace tess_gdi
