// Lines, shapes, rectangle fills and region painting. A shape is split into its outline (the
// pen's pixels) and its inside (the brush's), which never overlap, so raster operations apply
// once per pixel.
#include <QPainterPath>
#include <QPainterPathStroker>
#include <algorithm>

#include "platform/win32/win32_gdi_geometry.h"
#include "platform/win32/win32_gdi_objects.h"
#include "platform/win32/win32_gdi_pixels.h"

using namespace tess_gdi;

namespace {

// Dash lengths of the cosmetic pen styles: on, off, on, off, ...
std::vector<int> DashesOf(const Pen& pen) {
    // Even positions in the list are drawn and odd positions are gaps. An empty list stands for a
    // solid line; PenPlotter::Pixel tests for that before it divides by the sum of the lengths.
    switch (pen.Style()) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE: {
        std::vector<int> d;
        // A zero length is raised to 1 so that the period in Pixel cannot become zero. An empty
        // user style turns into one dash of a single pixel with no gap after it, which plots like
        // a solid line.
        for (DWORD v : pen.userStyle) d.push_back(static_cast<int>(std::max<DWORD>(v, 1)));
        return d.empty() ? std::vector<int>{1} : d;
    }
    default: return {};
    }
}

// The pen of a context, ready to plot: its pixel value, the background value of styled gaps
// and the running position in the dash pattern.
class PenPlotter {
  public:
    // Resolves the pen once, so that plotting merely writes raw surface values. The full style
    // word is kept in m_style because StrokeRegion reads the cap and join bits from it, while the
    // dashes depend on Style().
    PenPlotter(DC& dc, Raster& raster) : m_dc(dc), m_raster(raster) {
        const Pen* pen = dc.state.penObj.get();
        // An empty raster counts as a null pen as well, which keeps the code below from using a
        // missing target. In the null state the width stays 0 and the dash list empty.
        m_null = !pen || pen->Style() == PS_NULL || raster.Empty();
        if (m_null) return;
        Surface& s = *raster.Target();
        m_value = ColourToRaw(s, pen->dcPen ? dc.state.dcPenColour : pen->colour, &dc.state);
        m_back = ColourToRaw(s, dc.state.bkColour, &dc.state);
        m_dashes = DashesOf(*pen);
        m_width = pen->width;
        m_style = pen->style;
    }
    bool IsNull() const { return m_null; }
    // Widths 0 and 1 take the pixel by pixel route with dashes; from 2 on, callers build a region
    // with StrokeRegion and paint it through Region.
    bool IsWide() const { return !m_null && m_width > 1; }
    int Width() const { return m_width; }
    UINT Style() const { return m_style; }
    void RestartStyle() { m_step = 0; }
    // One pixel of a cosmetic line.
    void Pixel(int x, int y) {
        if (m_null) return;
        bool on = true;
        if (!m_dashes.empty()) {
            // Finds the pattern entry under the running step. With PS_DASH the period is 24, so
            // step 20 gives position 20; taking off the dash of 18 leaves 2 in entry 1, which is
            // odd and therefore a gap.
            int period = 0;
            for (int d : m_dashes) period += d;
            int pos = m_step % period, i = 0;
            while (pos >= m_dashes[i]) pos -= m_dashes[i++];
            on = (i % 2) == 0;
            // The step advances through gaps too and is not reset between segments, so the pattern
            // runs on around the corners of a polyline.
            ++m_step;
        }
        // In a gap, OPAQUE mode writes the background value through the same raster operation;
        // otherwise the destination pixel stays as it is.
        if (on) m_raster.Plot(x, y, m_value, m_dc.state.rop2);
        else if (m_dc.state.bkMode == OPAQUE) m_raster.Plot(x, y, m_back, m_dc.state.rop2);
    }
    // Does not test for a null pen: callers pass an empty region in that case. QRect::right() is
    // the last column inside, hence the + 1 for the exclusive end of the span.
    void Region(const QRegion& r) {
        for (const QRect& rect : r)
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                m_raster.PlotSpan(y, rect.left(), rect.right() + 1, m_value, m_dc.state.rop2);
    }

  private:
    DC& m_dc;
    Raster& m_raster;
    bool m_null = true;
    uint32_t m_value = 0, m_back = 0;
    std::vector<int> m_dashes;
    int m_width = 0;
    UINT m_style = PS_SOLID;
    int m_step = 0;
};

// The pixels a wide pen covers along a path given in device pixel centres.
QRegion StrokeRegion(const QPainterPath& path, int width, UINT style) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    UINT cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
    // Caps and joins fall back to round when neither of the tested styles matches, independently
    // of each other.
    stroker.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
    stroker.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(path);
    // Scanned at a sixteenth of a pixel; a device pixel is covered when its centre is.
    std::vector<std::vector<QPoint>> polys;
    // The stroke outline can overlap itself at joins and crossings. It is therefore scanned with
    // the winding rule (true below); an even-odd fill would punch holes where it overlaps.
    for (const QPolygonF& poly : outline.toSubpathPolygons()) {
        std::vector<QPoint> pts;
        for (const QPointF& p : poly) pts.push_back(QPoint(qRound(p.x() * 16), qRound(p.y() * 16)));
        polys.push_back(pts);
    }
    return RegionFromSpans([&](const SpanFn& fn) {
        ScanPolygons(polys, true, [&](int y, int x0, int x1) {
            // Of the sixteen scan rows in a device pixel just row 8, the one through its centre,
            // decides coverage.
            if ((y & 15) != 8) return;
            // Rounds to the columns whose centres lie in the span. A start of 8 gives (8 + 7) >> 4
            // = 0 and keeps pixel 0, whose centre is at 8; a start of 9 gives 1 and skips it. The
            // end is exclusive by the same rule.
            int a = (x0 + 7) >> 4, b = (x1 + 7) >> 4;
            fn(y >> 4, a, b);
        });
    });
}

QPainterPath PolylinePath(const std::vector<QPoint>& pts, bool closed) {
    QPainterPath path;
    for (size_t i = 0; i < pts.size(); ++i) {
        // Moves each point to the centre of its pixel, so that a wide pen spreads evenly. A
        // horizontal line at y = 4 with width 3 runs at 4.5 and covers 3.0 to 6.0, that is rows 3,
        // 4 and 5.
        QPointF p(pts[i].x() + 0.5, pts[i].y() + 0.5);
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    if (closed) path.closeSubpath();
    return path;
}

std::vector<QPoint> DevicePoints(const DC& dc, const POINT* pts, int count) {
    // Logical and device coordinates differ by a shift alone, so adding the offset is the whole
    // conversion.
    POINT o = dc.Offset();
    std::vector<QPoint> out;
    for (int i = 0; i < count; ++i) out.push_back(QPoint(pts[i].x + o.x, pts[i].y + o.y));
    return out;
}

// A cosmetic polyline, each segment without its last pixel; closed adds the segment back to
// the first point.
void PolylinePixels(PenPlotter& pen, const std::vector<QPoint>& pts, bool closed,
                    std::vector<QPoint>* collect = nullptr) {
    size_t n = pts.size();
    // For an empty open list n - 1 wraps around to a huge value; the n > 1 test in the loop is
    // what stops it. A single point draws nothing either.
    size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments && n > 1; ++i) {
        QPoint a = pts[i], b = pts[(i + 1) % n];
        // Leaving out each segment's last pixel means that a shared corner is plotted once, by the
        // segment that starts there. Under R2_XORPEN a second hit would erase it. With collect
        // set, pixels are gathered instead of drawn and the dash position does not move.
        ScanLine(a.x(), a.y(), b.x(), b.y(), [&](int x, int y) {
            if (collect) collect->push_back(QPoint(x, y));
            else pen.Pixel(x, y);
        });
    }
}

void FillRegion(Raster& raster, const QRegion& r, const BrushSampler& brush, int rop2) {
    // The rectangles of a QRegion do not overlap, so each pixel gets the raster operation once
    // even when the region was united from overlapping parts.
    for (const QRect& rect : r)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            raster.FillSpan(y, rect.left(), rect.right() + 1, brush, rop2);
}

// Draws a closed shape: inside with the brush, outline with the pen, neither over the other.
void DrawShape(DC& dc, const QRegion& inside, const QRegion& outline) {
    Raster raster(dc);
    if (raster.Empty()) return;
    BrushSampler brush(dc, *raster.Target(), dc.state.brushObj.get());
    // The outline is cut out of the inside before filling. Painting the whole inside first would
    // make a combining raster operation act twice on the pixels under the pen.
    FillRegion(raster, inside - outline, brush, dc.state.rop2);
    PenPlotter pen(dc, raster);
    pen.Region(outline);
}

// Outline and inside of a shape given by its spans, for the context's pen.
void DrawSpanShape(DC& dc, const std::function<void(const SpanFn&)>& withPen,
                   const std::function<void(const SpanFn&)>& withoutPen, const QPainterPath& centreLine) {
    // This raster serves to construct a plotter that can answer IsNull and IsWide; nothing is
    // drawn through it. DrawShape makes its own raster for the painting.
    Raster probe(dc);
    PenPlotter pen(dc, probe);
    if (pen.IsNull()) {
        // With a null pen the shape uses its smaller set of spans and an empty outline, so the
        // brush covers everything that is painted.
        DrawShape(dc, RegionFromSpans(withoutPen), QRegion());
        return;
    }
    QRegion inside = RegionFromSpans(withPen);
    QRegion outline;
    if (pen.IsWide()) {
        // A wide outline is stroked along the centre line and so reaches about half the pen width
        // beyond the shape's own spans; DrawShape needs no containment between the two regions.
        outline = StrokeRegion(centreLine, pen.Width(), pen.Style());
    } else {
        // Collects the spans per scan line as pairs of start and end for ScanOutline. Row 0 is the
        // y of the first span delivered, so the span source must begin with its topmost line: a
        // smaller y later would give a negative index, which is huge as size_t.
        std::vector<std::vector<int>> rows;
        int top = 0;
        bool first = true;
        withPen([&](int y, int x0, int x1) {
            if (first) top = y, first = false;
            size_t i = static_cast<size_t>(y - top);
            if (rows.size() <= i) rows.resize(i + 1);
            rows[i].push_back(x0);
            rows[i].push_back(x1);
        });
        std::vector<QPoint> pixels;
        ScanOutline(rows, top, [&](int x, int y) { pixels.push_back(QPoint(x, y)); });
        outline = RegionFromPixels(std::move(pixels));
    }
    DrawShape(dc, inside, outline);
}

QRect NormalRect(const DC& dc, int l, int t, int r, int b) {
    POINT o = dc.Offset();
    // Corners may come in either order. Left 10 and right 4 give a rectangle that starts at 4 with
    // width 6; the right and bottom edges stay exclusive. Equal edges give an empty rectangle.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return QRect(l + o.x, t + o.y, r - l, b - t);
}

}  // namespace

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->state.position;
    // The position is kept in logical coordinates. The offset is added when a line is drawn, so a
    // later change of the offset also moves where the next line starts.
    dc->state.position = {x, y};
    return TRUE;
}

BOOL WINAPI GetCurrentPositionEx(HDC hdc, LPPOINT position) {
    auto dc = FindDC(hdc);
    if (!dc || !position) return FALSE;
    *position = dc->state.position;
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    // Starts at the stored position and leaves the conversion to Polyline. Each call there makes a
    // new PenPlotter, so a dash pattern begins afresh with every LineTo. The position moves on
    // even if the pen is null and nothing was drawn.
    POINT pts[2] = {dc->state.position, {x, y}};
    Polyline(hdc, pts, 2);
    dc->state.position = {x, y};
    return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = FindDC(hdc);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<QPoint> pts = DevicePoints(*dc, points, count);
    Raster raster(*dc);
    PenPlotter pen(*dc, raster);
    // A wide polyline becomes one region, so places where it crosses itself are painted once,
    // whereas a thin one plots a crossing once per segment. A null pen is not wide and ends up in
    // Pixel, which ignores it; the call still succeeds.
    if (pen.IsWide()) pen.Region(StrokeRegion(PolylinePath(pts, false), pen.Width(), pen.Style()));
    else PolylinePixels(pen, pts, false);
    return TRUE;
}

BOOL WINAPI PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    auto dc = FindDC(hdc);
    if (!dc || !points || !count) return FALSE;
    // Putting the current position in front makes one given point enough for a line and satisfies
    // Polyline's minimum of two.
    std::vector<POINT> all = {dc->state.position};
    all.insert(all.end(), points, points + count);
    Polyline(hdc, all.data(), static_cast<int>(all.size()));
    dc->state.position = points[count - 1];
    return TRUE;
}

BOOL WINAPI PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
    if (!points || !counts) return FALSE;
    for (DWORD i = 0; i < polylines; ++i) {
        // A polyline of fewer than two points ends the call with FALSE, but those before it have
        // already been drawn. Zero polylines succeed without looking at the context.
        if (!Polyline(hdc, points, static_cast<int>(counts[i]))) return FALSE;
        points += counts[i];
    }
    return TRUE;
}

BOOL WINAPI PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    auto dc = FindDC(hdc);
    if (!dc || !points || !counts || polygons <= 0) return FALSE;
    std::vector<std::vector<QPoint>> polys;
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        // Counts are checked while the points are gathered, before any painting, so a bad count in
        // a later polygon leaves the surface untouched.
        if (counts[i] < 2) return FALSE;
        polys.push_back(DevicePoints(*dc, p, counts[i]));
        p += counts[i];
    }
    // All polygons are scanned together, so the fill mode works across them: under ALTERNATE a
    // square inside another square becomes a hole.
    QRegion inside =
        RegionFromSpans([&](const SpanFn& fn) { ScanPolygons(polys, dc->state.polyFillMode == WINDING, fn); });
    Raster probe(*dc);
    PenPlotter pen(*dc, probe);
    QRegion outline;
    // Thin outlines of all polygons go into one list and then one region, so an edge shared by two
    // polygons is painted once. For a wide pen the list stays empty, and for a null pen both it
    // and the outline do.
    std::vector<QPoint> pixels;
    for (const auto& poly : polys) {
        if (pen.IsNull()) break;
        if (pen.IsWide()) outline += StrokeRegion(PolylinePath(poly, true), pen.Width(), pen.Style());
        else PolylinePixels(pen, poly, true, &pixels);
    }
    outline += RegionFromPixels(std::move(pixels));
    DrawShape(*dc, inside, outline);
    return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) {
    INT n = count;
    return PolyPolygon(hdc, points, &n, 1);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    QRect r = NormalRect(*dc, left, top, right, bottom);
    if (r.width() <= 0 || r.height() <= 0) return TRUE;
    // Turns the rectangle into exclusive edges; QRect::right() and bottom() would name the last
    // pixel inside. The centre line passed below therefore runs through rr - 1 and b - 1.
    int l = r.left(), t = r.top(), rr = l + r.width(), b = t + r.height();
    DrawSpanShape(
        *dc,
        [&](const SpanFn& fn) {
            for (int y = t; y < b; ++y) fn(y, l, rr);
        },
        // Without a pen the fill stops one pixel short on the right and at the bottom.
        [&](const SpanFn& fn) {
            for (int y = t; y < b - 1; ++y) fn(y, l, rr - 1);
        },
        PolylinePath({QPoint(l, t), QPoint(rr - 1, t), QPoint(rr - 1, b - 1), QPoint(l, b - 1)}, true));
    return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    QRect r = NormalRect(*dc, left, top, right, bottom);
    int l = r.left(), t = r.top(), rr = l + r.width(), b = t + r.height();
    QPainterPath centre;
    // The centre line runs from the centre of the first pixel to the centre of the last, hence
    // width - 1: from 0 to 10 it spans 0.5 to 9.5. The corner sizes are full ellipse axes and are
    // halved into radii.
    centre.addRoundedRect(QRectF(l + 0.5, t + 0.5, r.width() - 1, r.height() - 1), width / 2.0, height / 2.0);
    DrawSpanShape(
        *dc, [&](const SpanFn& fn) { ScanRoundRect(l, t, rr, b, width, height, fn); },
        [&](const SpanFn& fn) { ScanRoundRect(l, t, rr - 1, b - 1, width, height, fn); }, centre);
    return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    QRect r = NormalRect(*dc, left, top, right, bottom);
    int l = r.left(), t = r.top(), rr = l + r.width(), b = t + r.height();
    QPainterPath centre;
    // Inset to pixel centres in the same way as in RoundRect; it matters for wide pens, since thin
    // outlines come from the spans.
    centre.addEllipse(QRectF(l + 0.5, t + 0.5, r.width() - 1, r.height() - 1));
    DrawSpanShape(
        *dc, [&](const SpanFn& fn) { ScanEllipse(l, t, rr, b, fn); },
        [&](const SpanFn& fn) { ScanEllipse(l, t, rr - 1, b - 1, fn); }, centre);
    return TRUE;
}

namespace {
// Paints region (device pixels) with a brush and a ternary operation of pattern and destination.
BOOL PaintWithBrush(HDC hdc, const QRegion& region, const std::shared_ptr<Brush>& brush, int rop2) {
    auto dc = FindDC(hdc);
    // A handle that yields no brush fails the call, but a context with nothing to draw on counts
    // as success.
    if (!dc || !brush) return FALSE;
    Raster raster(*dc);
    if (raster.Empty()) return TRUE;
    BrushSampler sampler(*dc, *raster.Target(), brush.get());
    FillRegion(raster, region, sampler, rop2);
    return TRUE;
}

// A brush handle, or a system colour given as its index plus one.
std::shared_ptr<Brush> BrushOf(HBRUSH handle) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Small values are colour indexes plus one, so that index 0 stays distinct from a null handle.
    // COLOR_WINDOW is 5, arrives as 6 and becomes index 5 again. The upper limit 31 must match
    // kColours in the system colour table.
    if (value >= 1 && value <= 31) return FindAs<Brush>(GetSysColorBrush(static_cast<int>(value - 1)));
    return FindAs<Brush>(handle);
}

QRegion LogicalRegion(const DC& dc, const QRegion& r) {
    POINT o = dc.Offset();
    return r.translated(o.x, o.y);
}

QRegion FrameOf(const QRegion& r, int w, int h) {
    // A pixel is inner when the pixels w to either side and h above and below are in the region
    // too. A 10 by 6 rectangle with w = h = 1 keeps an inner part of 8 by 4 and leaves a frame one
    // pixel thick. A region too thin for any inner part is returned whole.
    QRegion inner = r & r.translated(w, 0) & r.translated(-w, 0) & r.translated(0, h) & r.translated(0, -h);
    return r - inner;
}
}  // namespace

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = FindDC(hdc);
    if (!dc || !rect) return FALSE;
    // Uses R2_COPYPEN whatever raster operation the context has selected. Reversed edges are put
    // in order by NormalRect and still fill.
    return PaintWithBrush(hdc, NormalRect(*dc, rect->left, rect->top, rect->right, rect->bottom), BrushOf(brush),
                          R2_COPYPEN);
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = FindDC(hdc);
    if (!dc || !rect) return FALSE;
    // Tested before NormalRect, which would turn a reversed rectangle into a valid one. Unlike in
    // FillRect, such a rectangle draws nothing here.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
    QRegion r(NormalRect(*dc, rect->left, rect->top, rect->right, rect->bottom));
    return PaintWithBrush(hdc, FrameOf(r, 1, 1), BrushOf(brush), R2_COPYPEN);
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect) return FALSE;
    Raster raster(*dc);
    QRect r = NormalRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    // R2_NOT depends on the destination alone, so the value 0 has no effect. Inverting the same
    // rectangle again restores it.
    for (int y = r.top(); y <= r.bottom(); ++y) raster.PlotSpan(y, r.left(), r.right() + 1, 0, R2_NOT);
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = FindDC(hdc);
    if (!dc || !rect) return FALSE;
    QRect r = NormalRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty()) return TRUE;
    Raster raster(*dc);
    // Every other pixel of the frame, counted from its top left corner, is inverted.
    QRegion frame = FrameOf(QRegion(r), 1, 1);
    // The frame's rectangles do not overlap, so no pixel is inverted twice in one call. The
    // pattern depends on the rectangle alone, and a second call with the same one removes the
    // mark.
    for (const QRect& part : frame)
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (((x - r.left()) + (y - r.top())) % 2 == 0) raster.Plot(x, y, 0, R2_NOT);
    return TRUE;
}

BOOL WINAPI FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto dc = FindDC(hdc);
    auto rgn = FindAs<Region>(region);
    if (!dc || !rgn) return FALSE;
    return PaintWithBrush(hdc, LogicalRegion(*dc, rgn->region), BrushOf(brush), R2_COPYPEN);
}

BOOL WINAPI PaintRgn(HDC hdc, HRGN region) {
    auto dc = FindDC(hdc);
    auto rgn = FindAs<Region>(region);
    if (!dc || !rgn) return FALSE;
    // Works with the brush and raster operation selected in the context, where FillRgn takes a
    // brush from the caller and copies.
    return PaintWithBrush(hdc, LogicalRegion(*dc, rgn->region), dc->state.brushObj, dc->state.rop2);
}

BOOL WINAPI FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    auto dc = FindDC(hdc);
    auto rgn = FindAs<Region>(region);
    // A zero width or height would make the shifted copies in FrameOf equal to the region in that
    // direction, leaving no frame there.
    if (!dc || !rgn || width <= 0 || height <= 0) return FALSE;
    return PaintWithBrush(hdc, FrameOf(LogicalRegion(*dc, rgn->region), width, height), BrushOf(brush), R2_COPYPEN);
}

BOOL WINAPI InvertRgn(HDC hdc, HRGN region) {
    auto dc = FindDC(hdc);
    auto rgn = FindAs<Region>(region);
    if (!dc || !rgn) return FALSE;
    Raster raster(*dc);
    // The shifted region is a temporary that the range-for keeps alive until the loop ends; the
    // stored region is not changed.
    for (const QRect& r : LogicalRegion(*dc, rgn->region))
        for (int y = r.top(); y <= r.bottom(); ++y) raster.PlotSpan(y, r.left(), r.right() + 1, 0, R2_NOT);
    return TRUE;
}
