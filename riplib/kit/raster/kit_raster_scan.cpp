#include "riplib/kit/raster/kit_raster_scan.h"

#include <algorithm>
#include <cmath>

namespace kitraster {

namespace {

// Beyond any page (AGG's 24.8 fixed point holds 8 million pixels).
constexpr double kFarAway = 4e6;
// Segments are cut at every 32nd page line they cross, and a band gives the
// rasterizer only the pieces on its lines: a tall outline makes the cells of
// the band's lines, not of all its own, while the cuts, being the page's,
// are the same in every band.
constexpr double kPieceLines = 32;
// Segments further out than this go in whole (their pieces would lose precision).
constexpr double kPieceRange = 1e12;
// The cells halve a line that runs 16384 pixels or more across in fixed
// point (its steps would overflow); such a line is cut here, in page
// coordinates, into pieces narrower than that.
constexpr double kWidestLine = 16000;

// The cells a planned part is given at most by the lines' counts: its
// outline's pieces on the lines either side count too, and a part that
// takes more than kCells after all is halved.
constexpr double kPartCells = Scanner::kCells * 3 / 4;
// An outline's lines are counted by line only past its first cells: the
// many small outlines that never need parts are not counted so, and the
// first cells are taken as lying in any part.
constexpr double kUncounted = Scanner::kCells / 8;

// The device line of a coordinate as the rasterizer rounds it.
int line_of(double y) {
    return agg::iround(std::clamp(y, -kFarAway, kFarAway) * double(agg::poly_subpixel_scale)) >>
           agg::poly_subpixel_shift;
}

}  // namespace

Scanner::Scanner(int columns, int top, int bottom, int page_top, int page_bottom) {
    m_coverage.Reserve(size_t(kCells));
    Band(columns, top, bottom, page_top, page_bottom);
}

void Scanner::Band(int columns, int top, int bottom, int page_top, int page_bottom) {
    m_columns = columns;
    m_top = top;
    m_bottom = bottom;
    m_coverage.Reset(top, bottom);
    // A clip a line beyond the page: the same for every band, so that clipping
    // never tells bands apart, and it keeps far-off outlines from making cells.
    m_clip_top = std::min(page_top, top) - 1.0;
    m_clip_bottom = std::max(page_bottom, bottom) + 2.0;
    m_clipper.clip_box(0, m_clip_top, columns, m_clip_bottom);
    m_any = false;
}

void Scanner::Reset(int rule, bool centres) {
    m_coverage.Reset(m_top, m_bottom);
    m_any = false;
    m_centres = centres;
    m_even_odd = rule == 1;
    m_edges.clear();
    m_cells = 0;
    // Only the counts the last outline made are cleared: a page of many small
    // outlines in one tall band must not clear all its lines for each.
    if (m_counted_from < m_counted_to) {
        std::fill(m_line_cells.begin() + std::ptrdiff_t(m_counted_from),
                  m_line_cells.begin() + std::ptrdiff_t(m_counted_to), 0.0);
    }
    m_counted_from = m_counted_to = 0;
    m_uncounted = 0;
    const size_t lines = size_t(std::max(m_bottom - m_top + 2, 1));
    if (m_line_cells.size() < lines) m_line_cells.resize(lines, 0.0);
}

bool Scanner::PlanParts() {
    if (m_centres || m_counted_from == m_counted_to) return false;
    m_parts.clear();
    double cells = 0, part = 0;
    const double most = kPartCells - m_uncounted;
    for (int y = m_top; y <= m_bottom; ++y) {
        cells += m_line_cells[size_t(y - m_top)];
        if (m_parts.empty() || (part > 0 && part + cells > most)) {
            m_parts.push_back(y);
            part = 0;
        }
        part += cells;
    }
    m_parts.push_back(m_bottom + 1);
    // One part would be the lines counted again.
    return m_parts.size() > 2;
}

size_t Scanner::CellBytes() { return Cells::Bytes(size_t(kCells)); }

void Scanner::Segment(double x0, double y0, double x1, double y1) {
    const int a = line_of(y0), b = line_of(y1);
    if (std::max(a, b) < m_top - 1 || std::min(a, b) > m_bottom + 1) return;
    if (m_centres) {
        // A level segment crosses no line's centre, but may bound a dropout across the columns.
        const auto far = [](double v) { return std::clamp(v, -kFarAway, kFarAway); };
        // An edge takes about what two cells do.
        m_cells += 3;
        if (m_count_only && m_cells > kCells) return;
        m_edges.push_back(y0 < y1 ? Edge{far(x0), far(y0), far(x1), far(y1), 1}
                                  : Edge{far(x1), far(y1), far(x0), far(y0), -1});
        m_any = true;
        return;
    }
    m_any = true;
    const bool down = y0 < y1;
    const double top = down ? y0 : y1, bottom = down ? y1 : y0;
    const double first = std::floor(top / kPieceLines), last = std::floor(bottom / kPieceLines);
    const bool near = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)}) < kPieceRange;
    if (first == last || !near) {
        Line(x0, y0, x1, y1);
        return;
    }
    // The pieces on the band's lines and the line either side, each in the segment's direction.
    const double from = std::max(first, std::floor((m_top - 1) / kPieceLines));
    const double to = std::min(last, std::floor((m_bottom + 2) / kPieceLines));
    const auto x_at = [&](double y) { return x0 + (y - y0) * (x1 - x0) / (y1 - y0); };
    for (double k = from; k <= to; ++k) {
        const double ya = k == first ? top : k * kPieceLines, yb = k == last ? bottom : (k + 1) * kPieceLines;
        if (ya == yb) continue;
        const double xa = k == first ? (down ? x0 : x1) : x_at(ya), xb = k == last ? (down ? x1 : x0) : x_at(yb);
        if (down) {
            Line(xa, ya, xb, yb);
        } else {
            Line(xb, yb, xa, ya);
        }
    }
}

void Scanner::Line(double x0, double y0, double x1, double y1) {
    // Halves off the page go in whole: the rasterizer's clip makes them edges of the page.
    if (std::fabs(x1 - x0) >= kWidestLine && std::max(x0, x1) > 0 && std::min(x0, x1) < m_columns) {
        const double xm = x0 / 2 + x1 / 2, ym = y0 / 2 + y1 / 2;
        Line(x0, y0, xm, ym);
        Line(xm, ym, x1, y1);
        return;
    }
    // The cells keep only the band's lines. On each of them a line makes a
    // cell where it enters and where it leaves the line and one for each
    // column between where it moves down by a subpixel at least: no more
    // cells than the columns it crosses and its pixel lines on the band, nor
    // than 257 for each line it descends there (a level line makes none).
    const auto across = [](double a, double b, double lo, double hi) {
        return std::fabs(std::clamp(b, lo, hi) - std::clamp(a, lo, hi));
    };
    const double down = across(y0, y1, m_top, m_bottom + 1.0);
    const double cells = std::min(across(x0, x1, 0, m_columns), 257 * down + 2) + down + 3;
    m_cells += cells;
    if (m_count_only && m_cells > kUncounted) {
        if (m_counted_from == m_counted_to) m_uncounted = m_cells - cells;
        // Spread over the band's lines the line reaches (a level one, or one beyond, on the nearest).
        const double lines = double(m_bottom - m_top + 1);
        const double a = std::clamp(std::min(y0, y1) - m_top, 0.0, lines - 1);
        const double b = std::clamp(std::max(y0, y1) - m_top, a + 1, lines);
        const size_t from = size_t(a), to = std::max(from + 1, size_t(std::ceil(b)));
        const double each = cells / double(to - from);
        m_line_cells[from] += each;
        m_line_cells[to] -= each;
        if (m_counted_from == m_counted_to) m_counted_from = from;
        m_counted_from = std::min(m_counted_from, from);
        m_counted_to = std::max(m_counted_to, to + 1);
    }
    if (m_count_only && m_cells > kCells) return;
    m_clipper.move_to(x0, y0);
    m_clipper.line_to(m_coverage, x1, y1);
}

bool Scanner::Sweep(CoverageSink& sink) {
    if (!m_any) return true;
    if (m_centres) {
        if (!SweepCentres(sink)) return false;
        sink.Finish();
        return true;
    }
    const auto pixels = [&sink](int y, int x0, int x1) { sink.Pixels(y, x0, x1); };
    if (!m_coverage.Sweep(m_even_odd, sink.Threshold(), m_columns, m_stop, pixels)) return false;
    sink.Finish();
    return true;
}

}  // namespace kitraster
