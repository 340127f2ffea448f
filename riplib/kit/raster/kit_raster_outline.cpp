#include "riplib/kit/raster/kit_raster_outline.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "agg_conv_dash.h"
#include "agg_conv_stroke.h"
#include "agg_conv_transform.h"
#include "agg_path_storage.h"
#include "riplib/kit/raster/kit_raster_curves.h"

namespace kitraster {

namespace {

// A dash pattern whose period is below this many device pixels cannot show as
// dashes; it is stroked solid rather than cut into millions of pieces.
constexpr double kFinestDashPeriod = 0.1;
// How far inside its pixel the square that stands for a pixel of a thin line
// keeps: under the any-part rule it then inks that pixel and no neighbour.
constexpr double kPixelInset = 0.25;

bool finite(const kit_point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The page lines an outline can paint in a band, and beyond them what of it
// cannot: points above `lo` or below `hi` (device space).
struct BandRows {
    double lo, hi;
    // -1 above the rows, 1 below, 0 on them.
    int Side(double y) const { return y < lo ? -1 : y > hi ? 1 : 0; }
};

// The rows of the scanner's band that outlines reaching `reach` pixels out from
// their points can touch, with the lines either side its pieces take.
BandRows band_rows(const Scanner& scanner, double reach) {
    const kit_box area = scanner.Area();
    return {area.y0 - 2 - reach, area.y1 + 2 + reach};
}

// Puts a path into AGG's storage, leaving out what cannot reach the band's
// lines: a curve whose control points lie on one side of them goes in as its
// chord (it stays on that side), and of a run of points on one side only the
// first and the last are kept. The edges on the band's lines, and the joins
// and caps that reach them, are those of the whole path, so a band paints what
// it would paint of the path itself; a band flattens only its own curves.
// A stroke's outline at a point (its join, and where the edges either side of
// it end) depends on both the point's segments: for a stroke the first segment
// of a run and its last one go in as they are, curves too, so that the run's
// ends keep both their neighbours; what lies between them is the one run.
template <class Out>
class TrimmedPath {
  public:
    TrimmedPath(Out* out, const BandRows* rows, bool stroke) : m_out(out), m_rows(rows), m_stroke(stroke) {}

    int Side(double y) const { return m_rows != nullptr ? m_rows->Side(y) : 0; }
    void Move(const kit_point& p, int side) {
        Flush();
        m_out->move_to(p.x, p.y);
        Start(p, side);
    }
    void Line(const kit_point& p, int side) {
        const kit_point line[3] = {p, p, p};
        Segment(line, false, side, side);
    }
    // `side` is that of all four control points when they share one, else 0.
    void Curve(const kit_point (&p)[3], int side, int end_side) { Segment(p, true, side, end_side); }
    void Close() {
        Flush();
        m_out->close_polygon();
        m_run = 0;
    }
    void Flush() {
        if (!m_holding) return;
        if (m_stroke && m_skipped) m_out->line_to(m_held_from.x, m_held_from.y);
        Put(m_held, m_held_curve && m_stroke);
        m_holding = m_skipped = false;
    }

  private:
    // A segment to p[2] (a line: all three the same), `side` that of the
    // segment as a whole (0: it may reach the lines), `end_side` that of its end.
    void Segment(const kit_point (&p)[3], bool curve, int side, int end_side) {
        if (side != 0 && side == m_run && (!m_stroke || m_run_segments > 0)) {
            if (m_holding) m_skipped = true;
            m_held_from = m_last;
            std::copy(p, p + 3, m_held);
            m_held_curve = curve;
            m_holding = true;
            m_last = p[2];
            return;
        }
        Flush();
        Put(p, curve && (side == 0 || m_stroke));
        if (side != 0 && side == m_run) {
            ++m_run_segments;
            m_last = p[2];
        } else {
            Start(p[2], end_side);
        }
    }
    void Start(const kit_point& p, int side) {
        m_run = side;
        m_run_segments = 0;
        m_last = p;
    }
    void Put(const kit_point (&p)[3], bool curve) {
        if (curve) {
            m_out->curve4(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        } else {
            m_out->line_to(p[2].x, p[2].y);
        }
    }

    Out* m_out;
    const BandRows* m_rows;
    bool m_stroke;
    int m_run = 0;                              // the side of the run's first point
    int m_run_segments = 0;                     // the run's segments put in after its first point
    kit_point m_last{};                         // the end of the last segment, put in or held
    bool m_holding = false, m_skipped = false;  // a segment held; one held before it left out
    bool m_held_curve = false;
    kit_point m_held_from{}, m_held[3]{};  // the held segment: where it starts, its points
};

// The path moved by `transform` into `out` (agg::path_storage or Segments),
// what cannot reach `rows` left out (NULL: all of it); the rows are of the
// moved points, or for a `stroke` of the path's own. False for a point that
// is not finite.
template <class Out>
bool build_path(const kit_path& path, const agg::trans_affine& transform, const BandRows* rows, bool stroke, Out* out) {
    if (path.nsegments < 0 || (path.nsegments > 0 && path.segments == nullptr)) return false;
    TrimmedPath<Out> trimmed(out, rows, stroke);
    // The current point's y as the rows see it; after a close AGG starts a
    // curve from elsewhere, and it is not trimmed.
    double current = 0;
    bool known = false;
    for (int i = 0; i < path.nsegments; ++i) {
        const kit_segment& s = path.segments[i];
        const int points = s.kind == KIT_SEG_CURVE ? 3 : s.kind == KIT_SEG_CLOSE ? 0 : 1;
        kit_point p[3];
        int sides[3] = {};
        for (int k = 0; k < points; ++k) {
            if (!finite(s.p[k])) return false;
            p[k] = s.p[k];
            transform.transform(&p[k].x, &p[k].y);
            sides[k] = trimmed.Side(stroke ? s.p[k].y : p[k].y);
        }
        switch (s.kind) {
        case KIT_SEG_MOVE: trimmed.Move(p[0], sides[0]); break;
        case KIT_SEG_LINE: trimmed.Line(p[0], sides[0]); break;
        case KIT_SEG_CURVE: {
            const int from = known ? trimmed.Side(current) : 0;
            const bool one_side = from == sides[0] && from == sides[1] && from == sides[2];
            trimmed.Curve(p, one_side ? from : 0, sides[2]);
            break;
        }
        case KIT_SEG_CLOSE: trimmed.Close(); break;
        default: return false;
        }
        if (points > 0) current = stroke ? s.p[points - 1].y : p[points - 1].y;
        known = points > 0;
    }
    trimmed.Flush();
    return true;
}

// The stroke in user space, its outline brought to device space.
template <class Source>
void add_stroke(Scanner& scanner, Source& source, const kit_stroke_params& params, double width, double scale,
                agg::trans_affine ctm, double miter) {
    agg::conv_stroke<Source> stroke(source);
    stroke.width(width);
    static constexpr agg::line_cap_e kCaps[] = {agg::butt_cap, agg::round_cap, agg::square_cap};
    // A miter beyond the limit becomes a bevel, as PostScript has it.
    static constexpr agg::line_join_e kJoins[] = {agg::miter_join_revert, agg::round_join, agg::bevel_join};
    stroke.line_cap(kCaps[std::clamp(params.cap, 0, 2)]);
    stroke.line_join(kJoins[std::clamp(params.join, 0, 2)]);
    stroke.miter_limit(miter);
    stroke.approximation_scale(scale);
    agg::conv_transform<agg::conv_stroke<Source>> device(stroke, ctm);
    scanner.Add(device);
}

// A line thinner than a device pixel is drawn as the press expects a hairline:
// one pixel for each pixel step along its longer direction, the pixel its
// centre line passes at that step's centre (no caps, no joins). Inking every
// pixel the line touches instead would make slanted hairlines up to twice as
// heavy as vertical ones. Each run of pixels in a line or column goes into the
// scanner as one inset box, meant for the any-part rule.
class ThinLine {
  public:
    // `area`: the pixels that can show (Scanner::Area).
    ThinLine(agg::path_storage* boxes, const kit_box& area) : m_boxes(boxes), m_area(area) {}

    // The pixels of the segment; a segment owns the steps whose centres lie in
    // [start, end) of its longer direction, so joined segments share none.
    void Segment(double x0, double y0, double x1, double y1) {
        const bool across = std::fabs(x1 - x0) >= std::fabs(y1 - y0);  // steps along x
        double a0 = across ? x0 : y0, b0 = across ? y0 : x0, a1 = across ? x1 : y1, b1 = across ? y1 : x1;
        if (a0 == a1) return;
        if (a0 > a1) {
            std::swap(a0, a1);
            std::swap(b0, b1);
        }
        const double slope = (b1 - b0) / (a1 - a0);
        double first = std::ceil(a0 - 0.5), last = std::ceil(a1 - 0.5) - 1;
        if (first <= last) m_reached = true;
        // Only the steps whose pixels can show: a line far longer than the page
        // would otherwise cost a step, and a box, for every pixel of its length.
        const double a_lo = (across ? m_area.x0 : m_area.y0) - 1, a_hi = across ? m_area.x1 : m_area.y1;
        const double b_lo = (across ? m_area.y0 : m_area.x0) - 1, b_hi = across ? m_area.y1 : m_area.x1;
        first = std::max(first, a_lo);
        last = std::min(last, a_hi);
        if (slope == 0) {
            if (b0 < b_lo || b0 > b_hi) return;
        } else {
            double t0 = a0 - 0.5 + (b_lo - b0) / slope, t1 = a0 - 0.5 + (b_hi - b0) / slope;
            if (t0 > t1) std::swap(t0, t1);
            first = std::max(first, std::floor(t0));
            last = std::min(last, std::ceil(t1));
        }
        double run_start = first, run_b = 0;
        for (double a = first; a <= last; ++a) {
            const double b = std::floor(b0 + (a + 0.5 - a0) * slope);
            if (a == first) {
                run_b = b;
            } else if (b != run_b) {
                Run(across, run_start, a - 1, run_b);
                run_start = a;
                run_b = b;
            }
        }
        if (first <= last) Run(across, run_start, last, run_b);
    }

    // A subpath that reached no step's centre still shows, as the pixel it starts in.
    void Dot(double x, double y) { Box(std::floor(x), std::floor(x), std::floor(y), std::floor(y)); }

    // Whether a segment since the last restart reached a step's centre, seen or not.
    bool reached() const { return m_reached; }
    void Restart() { m_reached = false; }

  private:
    void Run(bool across, double from, double to, double at) {
        if (across) {
            Box(from, to, at, at);
        } else {
            Box(at, at, from, to);
        }
    }
    // The pixels x0..x1 of lines y0..y1, always wound the same way.
    void Box(double x0, double x1, double y0, double y1) {
        m_boxes->move_to(x0 + kPixelInset, y0 + kPixelInset);
        m_boxes->line_to(x1 + 1 - kPixelInset, y0 + kPixelInset);
        m_boxes->line_to(x1 + 1 - kPixelInset, y1 + 1 - kPixelInset);
        m_boxes->line_to(x0 + kPixelInset, y1 + 1 - kPixelInset);
        m_boxes->close_polygon();
    }

    agg::path_storage* m_boxes;
    kit_box m_area;
    bool m_reached = false;
};

// The centre line of a thin stroke (user space, brought to device space by
// `ctm`) as its pixels.
template <class Source>
void add_thin_line(Scanner& scanner, Source& source, agg::trans_affine ctm) {
    agg::conv_transform<Source> device(source, ctm);
    agg::path_storage boxes;
    ThinLine line(&boxes, scanner.Area());
    double x = 0, y = 0, start_x = 0, start_y = 0, sx = 0, sy = 0;
    bool open = false, moved = false;
    auto end = [&](bool close) {
        if (open && close) line.Segment(x, y, start_x, start_y);
        if (open && moved && !line.reached()) line.Dot(start_x, start_y);
        open = moved = false;
    };
    device.rewind(0);
    for (unsigned cmd; !agg::is_stop(cmd = device.vertex(&sx, &sy));) {
        if (agg::is_move_to(cmd)) {
            end(false);
            line.Restart();
            x = start_x = sx;
            y = start_y = sy;
            open = true;
        } else if (agg::is_vertex(cmd)) {
            line.Segment(x, y, sx, sy);
            moved = moved || sx != x || sy != y;
            x = sx;
            y = sy;
        } else if (agg::is_end_poly(cmd)) {
            end(agg::is_closed(cmd));
        }
    }
    end(false);
    scanner.Add(boxes);
}

// The smaller and the larger factor by which the matrix stretches a length.
void stretch(const kit_matrix& m, double* smallest, double* largest) {
    const double p = m.a * m.a + m.b * m.b, q = m.c * m.c + m.d * m.d, r = m.a * m.c + m.b * m.d;
    const double mean = (p + q) / 2, spread = std::sqrt((p - q) * (p - q) / 4 + r * r);
    *smallest = std::sqrt(std::max(0.0, mean - spread));
    *largest = std::sqrt(mean + spread);
}

}  // namespace

// A trimmed path kept as segments, in device space, for the parts of a band.
class FillOutline::Segments {
  public:
    explicit Segments(OutlineLists::List list) : m_segments(std::move(list)) {}
    void move_to(double x, double y) { m_segments.push_back({KIT_SEG_MOVE, {{x, y}}}); }
    void line_to(double x, double y) { m_segments.push_back({KIT_SEG_LINE, {{x, y}}}); }
    void curve4(double x1, double y1, double x2, double y2, double x3, double y3) {
        m_segments.push_back({KIT_SEG_CURVE, {{x1, y1}, {x2, y2}, {x3, y3}}});
    }
    void close_polygon() { m_segments.push_back({KIT_SEG_CLOSE, {}}); }
    kit_path Path() const {
        kit_path path{};
        path.nsegments = int(m_segments.size());
        path.segments = const_cast<kit_segment*>(m_segments.data());
        return path;
    }
    OutlineLists::List Release() { return std::move(m_segments); }

  private:
    OutlineLists::List m_segments;
};

struct FillOutline::Part {
    double lo, hi;  // the BandRows it was trimmed for
    Segments segments;
};

FillOutline::FillOutline(const kit_path& path, const agg::trans_affine& transform, OutlineLists* lists)
    : m_path(path), m_transform(transform), m_lists(lists) {}

FillOutline::~FillOutline() {
    while (!m_parts.empty()) DropPart();
}

OutlineLists::List FillOutline::NewList() { return m_lists != nullptr ? m_lists->Take() : OutlineLists::List(); }

void FillOutline::GiveBack(Part& part) {
    if (m_lists != nullptr) m_lists->Give(part.segments.Release());
}

void FillOutline::DropPart() {
    GiveBack(m_parts.back());
    m_parts.pop_back();
}

bool FillOutline::operator()(Scanner& scanner) {
    const BandRows rows = band_rows(scanner, 0);
    // Parts come depth first, each inside the one it was cut from: the parts
    // kept that do not hold this one are done with.
    while (!m_parts.empty() && (rows.lo < m_parts.back().lo || rows.hi > m_parts.back().hi)) DropPart();
    // A part is trimmed from the nearest larger part kept, which gives what
    // trimming the whole path gives (a point left out of a run on one side of
    // the larger rows is inside a run on that side of these), while it walks
    // only what that part kept.
    const agg::trans_affine same;
    const kit_path larger = m_parts.empty() ? m_path : m_parts.back().segments.Path();
    const agg::trans_affine& moved = m_parts.empty() ? m_transform : same;
    // What may be cut again is kept: a part of a band, and a band of a path
    // of many points (most outlines are painted whole, from the path as it is).
    const bool keep =
        rows.hi - rows.lo > kSingleLineRows && (m_calls > 0 || !m_parts.empty() || m_path.nsegments > kKeptFrom);
    ++m_calls;
    agg::path_storage storage;
    if (keep) {
        Part part{rows.lo, rows.hi, Segments(NewList())};
        if (!build_path(larger, moved, &rows, false, &part.segments)) {
            GiveBack(part);
            return false;
        }
        m_parts.push_back(std::move(part));
        // Cut for the parts within these lines alone, the part is kept and not put in.
        if (scanner.Cutting()) return true;
        build_path(m_parts.back().segments.Path(), same, nullptr, false, &storage);
    } else if (!build_path(larger, moved, &rows, false, &storage)) {
        return false;
    }
    const CurveRows curve_rows{rows.lo, rows.hi};
    BandCurves<agg::path_storage> curves(storage, scanner.CurveScale(), &curve_rows);
    scanner.Add(curves);
    return true;
}

bool AddStroke(Scanner& scanner, const kit_path& path, const kit_stroke_params& stroke, const kit_matrix& ctm,
               bool* thin) {
    *thin = false;
    // A stroke keeps nothing from one part of a band to the next: it is outlined for each.
    if (scanner.Cutting()) return true;
    const double values[] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.tx, ctm.ty, stroke.width, stroke.dash_offset};
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    double smallest, largest;
    stretch(ctm, &smallest, &largest);
    agg::trans_affine to_device(ctm.a, ctm.b, ctm.c, ctm.d, ctm.tx, ctm.ty);
    double width = std::fabs(stroke.width);
    if (smallest < 1e-9 || largest / smallest > 1e9) {
        // A degenerate CTM: stroke in device space, as wide as the CTM's widest stretch.
        width *= largest;
        smallest = largest = 1;
        to_device.reset();
    }
    *thin = width * largest < 1;
    width = std::max(width, 1 / smallest);  // at least one device pixel
    agg::trans_affine to_user = to_device;
    to_user.invert();

    // PostScript repeats an odd dash array twice to make its on/off pairs.
    const int ndash = std::clamp(stroke.ndash, 0, 16);
    double period = 0;
    bool dashed = ndash > 0;
    for (int i = 0; i < ndash; ++i) {
        if (!std::isfinite(stroke.dash[i]) || stroke.dash[i] < 0) dashed = false;
        period += stroke.dash[i];
    }
    if (ndash % 2 == 1) period *= 2;
    dashed = dashed && period * smallest >= kFinestDashPeriod;

    // A solid stroke wider than a pixel reaches half its width out, further at
    // mitred joins: what lies further from the band than that is left out. A
    // dash's place depends on all the path before it, and a thin line's pixels
    // on the band's lines.
    const double miter = std::isfinite(stroke.miter_limit) && stroke.miter_limit >= 1 ? stroke.miter_limit : 10.0;
    const double reach = width * largest / 2 * (stroke.join == 0 ? std::max(1.5, miter) : 1.5);
    const BandRows rows = band_rows(scanner, reach);
    agg::path_storage storage;
    const bool trimmed = !dashed && !*thin;
    if (!build_path(path, to_user, trimmed ? &rows : nullptr, true, &storage)) return false;
    // The curves are flattened in user space, their points' page lines those to_device gives them.
    const CurveRows curve_rows{rows.lo, rows.hi, to_device.shy, to_device.sy, to_device.ty, 2};
    const double scale = scanner.CurveScale() * largest;
    BandCurves<agg::path_storage> curves(storage, scale, trimmed ? &curve_rows : nullptr);
    if (!dashed) {
        if (*thin) {
            add_thin_line(scanner, curves, to_device);
        } else {
            add_stroke(scanner, curves, stroke, width, scale, to_device, miter);
        }
        return true;
    }
    agg::conv_dash<BandCurves<agg::path_storage>> dash(curves);
    const int entries = ndash % 2 == 1 ? 2 * ndash : ndash;
    // A dash of length zero is a dot under round and square caps (dotted lines);
    // it becomes a dash too short to see, taken from the gap after it.
    const double dot = stroke.cap != 0 ? 0.01 / largest : 0;
    for (int i = 0; i < entries; i += 2) {
        const double on = stroke.dash[i % ndash], off = stroke.dash[(i + 1) % ndash];
        if (on == 0 && off > dot) {
            dash.add_dash(dot, off - dot);
        } else {
            dash.add_dash(on, off);
        }
    }
    dash.dash_start(stroke.dash_offset);
    if (*thin) {
        add_thin_line(scanner, dash, to_device);
    } else {
        add_stroke(scanner, dash, stroke, width, scale, to_device, miter);
    }
    return true;
}

}  // namespace kitraster
