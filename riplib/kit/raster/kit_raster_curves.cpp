/*
 * Flattens a cubic curve into points by repeated halving, thinning out the parts that cannot paint
 * in the band. Recurse walks the parts in curve order and asks Test whether each one ends or
 * splits. A part wholly beyond the band's lines goes to Ends, which gathers points from either end
 * with the same Test, so those it keeps are points of the full flattening. Each Flatten replaces
 * the points of the one before.
 */
#include "riplib/kit/raster/kit_raster_curves.h"

#include "agg_math.h"

namespace kitraster {

namespace {

// AGG's limits for its flattening.
constexpr double kCollinear = 1e-30;
constexpr unsigned kDeepest = 32;

}  // namespace

CurveFlattener::CurveFlattener(double scale, const CurveRows* rows) : m_rows(rows) {
    // Half a unit at scale 1, an eighth at scale 4; kept squared (0.25, 0.015625) so that Test
    // needs no square roots.
    m_tolerance_square = 0.5 / scale;
    m_tolerance_square *= m_tolerance_square;
}

// The halving gives only points before the end, so the end is added here. Points() is then never
// empty, which BandCurves::vertex needs to read the first.
void CurveFlattener::Flatten(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    m_points.clear();
    Recurse({x1, y1, x2, y2, x3, y3, x4, y4}, 0);
    m_points.push_back({x4, y4});
}

CurveFlattener::Step CurveFlattener::Test(const Part& p, unsigned level, agg::point_d* point, Part* first,
                                          Part* second) const {
    // Depths 0 to 32 are tested; a deeper part ends without a point, which bounds the recursion.
    if (level > kDeepest) return Step::None;
    // The halves' control points.
    const double x12 = (p.x1 + p.x2) / 2, y12 = (p.y1 + p.y2) / 2;
    const double x23 = (p.x2 + p.x3) / 2, y23 = (p.y2 + p.y3) / 2;
    const double x34 = (p.x3 + p.x4) / 2, y34 = (p.y3 + p.y4) / 2;
    const double x123 = (x12 + x23) / 2, y123 = (y12 + y23) / 2;
    const double x234 = (x23 + x34) / 2, y234 = (y23 + y34) / 2;
    const double x1234 = (x123 + x234) / 2, y1234 = (y123 + y234) / 2;
    // How far the inner control points lie from the chord.
    const double dx = p.x4 - p.x1, dy = p.y4 - p.y1;
    // Each is a distance from the chord times the chord's length, hence the square length beside
    // the tolerance below. At scale 1, a chord from (0, 0) to (10, 0) and a control point at (5,
    // 0.4) give 4, and 16 <= 0.25 * 100 passes.
    double d2 = std::fabs((p.x2 - p.x4) * dy - (p.y2 - p.y4) * dx);
    double d3 = std::fabs((p.x3 - p.x4) * dy - (p.y3 - p.y4) * dx);
    switch ((int(d2 > kCollinear) << 1) + int(d3 > kCollinear)) {
    case 0: {
        // All four on a line, or the ends in one place.
        double k = dx * dx + dy * dy;
        if (k == 0) {
            d2 = agg::calc_sq_distance(p.x1, p.y1, p.x2, p.y2);
            d3 = agg::calc_sq_distance(p.x4, p.y4, p.x3, p.y3);
        } else {
            k = 1 / k;
            double da1 = p.x2 - p.x1, da2 = p.y2 - p.y1;
            d2 = k * (da1 * dx + da2 * dy);
            da1 = p.x3 - p.x1;
            da2 = p.y3 - p.y1;
            d3 = k * (da1 * dx + da2 * dy);
            // In order along the chord: the chord is the curve.
            if (d2 > 0 && d2 < 1 && d3 > 0 && d3 < 1) return Step::None;
            // A control point's square distance from the chord at its place t along it.
            const auto from_chord = [&p, dx, dy](double x, double y, double t) {
                if (t <= 0) return agg::calc_sq_distance(x, y, p.x1, p.y1);
                if (t >= 1) return agg::calc_sq_distance(x, y, p.x4, p.y4);
                return agg::calc_sq_distance(x, y, p.x1 + t * dx, p.y1 + t * dy);
            };
            d2 = from_chord(p.x2, p.y2, d2);
            d3 = from_chord(p.x3, p.y3, d3);
        }
        // The farther control point decides, and becomes the point if it is near enough; otherwise
        // the part is halved, as a curve doubling back past its ends must be.
        if (d2 > d3) {
            if (d2 < m_tolerance_square) {
                *point = {p.x2, p.y2};
                return Step::Point;
            }
        } else if (d3 < m_tolerance_square) {
            *point = {p.x3, p.y3};
            return Step::Point;
        }
        break;
    }
    case 1:
        if (d3 * d3 <= m_tolerance_square * (dx * dx + dy * dy)) {
            *point = {x23, y23};
            return Step::Point;
        }
        break;
    case 2:
        if (d2 * d2 <= m_tolerance_square * (dx * dx + dy * dy)) {
            *point = {x23, y23};
            return Step::Point;
        }
        break;
    case 3:
        if ((d2 + d3) * (d2 + d3) <= m_tolerance_square * (dx * dx + dy * dy)) {
            *point = {x23, y23};
            return Step::Point;
        }
        break;
    }
    *first = {p.x1, p.y1, x12, y12, x123, y123, x1234, y1234};
    *second = {x1234, y1234, x234, y234, x34, y34, p.x4, p.y4};
    return Step::Halve;
}

// Needs m_rows set. Points on both sides of the band do not count as outside, since the curve
// between them may cross it.
bool CurveFlattener::Outside(const Part& p) const {
    const CurveRows& r = *m_rows;
    const auto y = [&r](double px, double py) { return r.a * px + r.b * py + r.c; };
    const double y1 = y(p.x1, p.y1), y2 = y(p.x2, p.y2), y3 = y(p.x3, p.y3), y4 = y(p.x4, p.y4);
    return (y1 < r.lo && y2 < r.lo && y3 < r.lo && y4 < r.lo) || (y1 > r.hi && y2 > r.hi && y3 > r.hi && y4 > r.hi);
}

void CurveFlattener::Recurse(const Part& p, unsigned level) {
    agg::point_d point;
    Part first, second;
    switch (Test(p, level, &point, &first, &second)) {
    case Step::None: return;
    case Step::Point: m_points.push_back(point); return;
    case Step::Halve: break;
    }
    if (m_rows != nullptr && Outside(p)) {
        // A part of no more points than both ends take is put out whole.
        const size_t ends = size_t(m_rows->ends), whole = 2 * ends;
        // One point more than fits is asked for, to tell whether the part must be cut. For a
        // stroke that is five: up to four go out as they are, while five ensure that the first two
        // and last two do not overlap.
        m_first.clear();
        Ends(first, second, level, false, whole + 1, &m_first);
        if (m_first.size() <= whole) {
            m_points.insert(m_points.end(), m_first.begin(), m_first.end());
            return;
        }
        m_last.clear();
        Ends(first, second, level, true, ends, &m_last);
        m_points.insert(m_points.end(), m_first.begin(), m_first.begin() + std::ptrdiff_t(ends));
        m_points.insert(m_points.end(), m_last.rbegin(), m_last.rend());
        return;
    }
    Recurse(first, level + 1);
    Recurse(second, level + 1);
}

void CurveFlattener::Ends(const Part& p, unsigned level, bool last, size_t count,
                          std::vector<agg::point_d>* points) const {
    // The limit is on the whole vector, so callers pass it empty; once it is full, the remaining
    // halves return untested.
    if (points->size() >= count) return;
    agg::point_d point;
    Part first, second;
    switch (Test(p, level, &point, &first, &second)) {
    case Step::None: return;
    case Step::Point: points->push_back(point); return;
    case Step::Halve: break;
    }
    Ends(first, second, level, last, count, points);
}

void CurveFlattener::Ends(const Part& first, const Part& second, unsigned level, bool last, size_t count,
                          std::vector<agg::point_d>* points) const {
    // With `last` the second half goes first, so points come from the curve's end backwards;
    // Recurse reverses them again.
    Ends(last ? second : first, level + 1, last, count, points);
    Ends(last ? first : second, level + 1, last, count, points);
}

}  // namespace kitraster
