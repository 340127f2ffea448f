#pragma once
#include <cmath>
#include <vector>

#include "agg_basics.h"

// The curves of an outline flattened for one band, with the points AGG's
// curve flattening gives (curve4_div, no angle tolerance: each curve halved
// until its control points lie within the distance tolerance of its chord).
//
// Where the outline reaches few of a curve's lines, flattening the whole curve
// in every band it reaches costs more than painting it. A part of a curve lies
// within the hull of its control points, so a part whose control points all
// lie above, or all below, the lines that can paint in the band gives points
// that all do too: of such a part only the first point and the last are put
// out, which keeps the segments that join it to the rest of the curve, while
// the segments between, which paint nothing in the band, become one. What the
// band paints is then what the whole flattening paints there, whatever the
// band; the parts' points come from the same halvings as in every other band.
// A stroke's outline at a point depends on the segments either side of it, so
// for strokes the first two points and the last two are put out: the points
// next to the rest of the curve keep both their neighbours.

namespace kitraster {

// The lines a band can be painted from: points whose y on the page,
// a * x + b * y + c of the outline's own coordinates, lies below `lo` or above
// `hi` paint nothing in it.
struct CurveRows {
    double lo, hi;
    double a = 0, b = 1, c = 0;
    // The points put out at each end of a part beyond the lines: 1 for a
    // fill, 2 for a stroke.
    int ends = 1;
};

// Flattens one curve from (x1, y1) through (x2, y2) and (x3, y3) to (x4, y4):
// the points after the first, the last one (x4, y4) included.
class CurveFlattener {
  public:
    // `scale`: AGG's approximation scale; `rows`: NULL for the whole curve.
    CurveFlattener(double scale, const CurveRows* rows);
    void Flatten(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    const std::vector<agg::point_d>& Points() const { return m_points; }

  private:
    struct Part {
        double x1, y1, x2, y2, x3, y3, x4, y4;
    };
    enum class Step { None, Point, Halve };
    // AGG's test of a part at a depth: ends without a point, ends with `*point`,
    // or is halved into `*first` and `*second`.
    Step Test(const Part& p, unsigned level, agg::point_d* point, Part* first, Part* second) const;
    void Recurse(const Part& p, unsigned level);
    // The first (or, with `last`, the last, in reverse) points the flattening
    // of a part gives, into `points` until it holds `count` of them.
    void Ends(const Part& p, unsigned level, bool last, size_t count, std::vector<agg::point_d>* points) const;
    // The same of a part at `level` already halved into `first` and `second`.
    void Ends(const Part& first, const Part& second, unsigned level, bool last, size_t count,
              std::vector<agg::point_d>* points) const;
    bool Outside(const Part& p) const;

    double m_tolerance_square;
    const CurveRows* m_rows;
    std::vector<agg::point_d> m_points;
    std::vector<agg::point_d> m_first, m_last;  // a part's ends
};

// A vertex source over an AGG path that gives its curves flattened (its
// cubic curves: quadratic ones do not come here), as agg::conv_curve does.
template <class Source>
class BandCurves {
  public:
    BandCurves(Source& source, double scale, const CurveRows* rows) : m_source(&source), m_curve(scale, rows) {}

    void rewind(unsigned path_id) {
        m_source->rewind(path_id);
        m_last_x = m_last_y = 0;
        m_next = m_end = 0;
    }
    unsigned vertex(double* x, double* y) {
        if (m_next < m_end) {
            *x = m_last_x = m_curve.Points()[m_next].x;
            *y = m_last_y = m_curve.Points()[m_next].y;
            ++m_next;
            return agg::path_cmd_line_to;
        }
        unsigned cmd = m_source->vertex(x, y);
        if (cmd == agg::path_cmd_curve4) {
            double x3 = 0, y3 = 0, x4 = 0, y4 = 0;
            m_source->vertex(&x3, &y3);
            m_source->vertex(&x4, &y4);
            m_curve.Flatten(m_last_x, m_last_y, *x, *y, x3, y3, x4, y4);
            m_end = m_curve.Points().size();
            *x = m_curve.Points()[0].x;
            *y = m_curve.Points()[0].y;
            m_next = 1;
            cmd = agg::path_cmd_line_to;
        }
        // As conv_curve, every vertex (an end of polygon's too) is where a curve starts.
        m_last_x = *x;
        m_last_y = *y;
        return cmd;
    }

  private:
    Source* m_source;
    CurveFlattener m_curve;
    double m_last_x = 0, m_last_y = 0;
    size_t m_next = 0, m_end = 0;
};

}  // namespace kitraster
