// Outlines sampled at the pixel centres, as a font rasterizer samples glyphs,
// with its dropout control: a part of a glyph thinner than a pixel that covers
// no centre (a hairline, a serif, the arm of an E at a small size) inks the
// pixel nearest to it, along the lines and along the columns, so small text
// keeps its strokes; the pointed ends of strokes (stubs) are left out.
#include <algorithm>
#include <cmath>

#include "riplib/kit/raster/kit_raster_scan.h"

namespace kitraster {

namespace {

// The first line (or column) whose centre is at or after v.
int first_centre(double v) { return int(std::ceil(v - 0.5)); }

// Whether a stretch of the inside `width` long between two edges, crossed at a
// centre `at`, is the pointed end of a stroke: the edges end together (`a_end`,
// `b_end`, on the side the stretch points to) before the next centre. Such an
// end is kept only when it reaches half way to the next centre and is half a
// pixel wide at least.
bool stub(double a_end, double b_end, double at, double width) {
    if (a_end != b_end || std::fabs(at - a_end) >= 1) return false;
    return !(std::fabs(at - a_end) >= 0.5 && width >= 0.5);
}

}  // namespace

// Line y's centre is at y + 0.5: an edge from y0 down to y1 crosses the lines
// whose centres c have y0 <= c < y1, and a run of the inside between crossings
// xa and xb paints the pixels whose centres c have xa <= c < xb. An outline
// thinner than a pixel paints where it covers a centre, and where it covers
// none, the pixel its middle is in (unless the pixel on its other side is
// inked): the weight of small text then follows its outlines as a font
// rasterizer's does.
bool Scanner::SweepCentres(CoverageSink& sink) {
    std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    m_runs.clear();
    int y = m_top;
    if (!m_edges.empty()) y = std::max(y, first_centre(m_edges.front().y0));
    size_t next = 0;  // the first edge not yet reached
    std::vector<Edge>& active = m_active;
    active.clear();
    for (; y <= m_bottom; ++y) {
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) return false;
        const double centre = y + 0.5;
        while (next < m_edges.size() && m_edges[next].y0 <= centre) active.push_back(m_edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge& e) { return e.y1 <= centre; }),
                     active.end());
        if (active.empty()) {
            if (next == m_edges.size()) break;
            continue;
        }
        m_crossings.clear();
        for (const Edge& e : active) {
            if (e.y0 > centre) continue;
            m_crossings.push_back({e.x0 + (centre - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.winding, &e});
        }
        std::sort(m_crossings.begin(), m_crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.at < b.at; });
        const size_t first_run = m_runs.size();
        m_dropouts.clear();
        int winding = 0;
        for (size_t i = 0; i + 1 < m_crossings.size(); ++i) {
            winding += m_crossings[i].winding;
            if (m_even_odd ? (winding & 1) == 0 : winding == 0) continue;
            const double from = std::clamp(m_crossings[i].at, -1.0, m_columns + 1.0);
            const double to = std::clamp(m_crossings[i + 1].at, -1.0, m_columns + 1.0);
            const int x0 = std::max(first_centre(from), 0), x1 = std::min(first_centre(to), m_columns);
            if (first_centre(from) < first_centre(to)) {
                if (x1 > x0) m_runs.push_back({y, x0, x1});
                continue;
            }
            const Edge &a = *m_crossings[i].edge, &b = *m_crossings[i + 1].edge;
            if (to > from && !stub(a.y0, b.y0, centre, to - from) && !stub(a.y1, b.y1, centre, to - from))
                m_dropouts.push_back({from, to});
        }
        // The pixel a dropout's middle is in, unless the one across from it is inked.
        for (const auto& [from, to] : m_dropouts) {
            const int right = first_centre(from), pick = (from + to) / 2 < right ? right - 1 : right;
            const int other = pick == right ? right - 1 : right;
            const bool taken = std::any_of(m_runs.begin() + ptrdiff_t(first_run), m_runs.end(),
                                           [&](const Run& r) { return r.x0 <= other && other < r.x1; });
            if (!taken && pick >= 0 && pick < m_columns) m_runs.push_back({y, pick, pick + 1});
        }
        if (!m_dropouts.empty())
            std::sort(m_runs.begin() + ptrdiff_t(first_run), m_runs.end(),
                      [](const Run& a, const Run& b) { return a.x0 < b.x0; });
    }
    // The lines' runs are in order; the columns' dropouts go in among them.
    const size_t line_runs = m_runs.size();
    if (m_column_dropouts) DropoutsAcrossColumns();
    if (m_runs.size() > line_runs)
        std::sort(m_runs.begin(), m_runs.end(),
                  [](const Run& a, const Run& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    // Those that touch or overlap go as one.
    for (size_t i = 0; i < m_runs.size();) {
        Run run = m_runs[i++];
        while (i < m_runs.size() && m_runs[i].y == run.y && m_runs[i].x0 <= run.x1)
            run.x1 = std::max(run.x1, m_runs[i++].x1);
        sink.Pixels(run.y, run.x0, run.x1);
    }
    return true;
}

// The dropouts across the columns: a part thinner than a pixel that lies
// between two lines' centres (a thin horizontal stroke) inks, in each column
// whose centre it covers, the pixel its middle is in, unless the one above or
// below it is inked.
void Scanner::DropoutsAcrossColumns() {
    m_column_crossings.clear();
    const double low = m_top - 1.0, high = m_bottom + 2.0;
    for (const Edge& e : m_edges) {
        if (e.x0 == e.x1 || std::max(e.y0, e.y1) < low || std::min(e.y0, e.y1) >= high) continue;
        const double left = std::min(e.x0, e.x1), right = std::max(e.x0, e.x1);
        const int from = std::max(first_centre(left), 0), to = std::min(first_centre(right), m_columns);
        for (int x = from; x < to; ++x) {
            const double at = e.y0 + (x + 0.5 - e.x0) * (e.y1 - e.y0) / (e.x1 - e.x0);
            if (at >= low && at < high) m_column_crossings.push_back({x, at, &e});
        }
    }
    std::sort(m_column_crossings.begin(), m_column_crossings.end(),
              [](const ColumnCrossing& a, const ColumnCrossing& b) { return a.x != b.x ? a.x < b.x : a.at < b.at; });
    for (size_t i = 0; i + 1 < m_column_crossings.size(); ++i) {
        const ColumnCrossing &p = m_column_crossings[i], &q = m_column_crossings[i + 1];
        if (p.x != q.x || q.at <= p.at || first_centre(p.at) != first_centre(q.at)) continue;
        const double centre = p.x + 0.5, middle = (p.at + q.at) / 2, width = q.at - p.at;
        const Edge &a = *p.edge, &b = *q.edge;
        if (stub(std::min(a.x0, a.x1), std::min(b.x0, b.x1), centre, width) ||
            stub(std::max(a.x0, a.x1), std::max(b.x0, b.x1), centre, width))
            continue;
        if (!Inside(centre, middle)) continue;
        const int below = first_centre(p.at), pick = middle < below ? below - 1 : below;
        const int other = pick == below ? below - 1 : below;
        // The other pixel is looked at by its centre, which does not depend on
        // where the band ends.
        if (pick >= m_top && pick <= m_bottom && !Inside(centre, other + 0.5)) m_runs.push_back({pick, p.x, p.x + 1});
    }
}

// By the winding of the edges crossing the line through (x, y) at x or before
// it, as the sweep along the lines counts them.
bool Scanner::Inside(double x, double y) const {
    int winding = 0;
    for (const Edge& e : m_edges) {
        if (e.y0 <= y && y < e.y1 && e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0) <= x) winding += e.winding;
    }
    return m_even_odd ? (winding & 1) != 0 : winding != 0;
}

}  // namespace kitraster
