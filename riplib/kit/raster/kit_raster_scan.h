#pragma once
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "agg_basics.h"
#include "agg_rasterizer_sl_clip.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/raster/kit_raster_cells.h"

// Scan conversion of outlines into pixel coverage for the lines of one band.
//
// The result of a band must not depend on where the band starts, so that a
// page rendered in many bands equals one rendered in one: outlines are never cut
// at band edges. Line segments are cut at lines of the page instead, the same
// in every band, and each piece goes to the rasterizer whole, in page
// coordinates, or not at all when it has no cell on the band's lines (a piece
// contributes only to the lines it crosses).

namespace kitraster {

// Where a sweep's pixels go: the pixels whose coverage reaches the sink's
// threshold (1..255, 255 = the pixel is covered), a run of a line at a time.
class CoverageSink {
  public:
    explicit CoverageSink(int threshold) : m_threshold(threshold) {}
    // Pixels x0 .. x1 - 1 of device line y; a line's runs come in order from
    // the left (they may touch), and the lines from the top.
    virtual void Pixels(int y, int x0, int x1) = 0;
    // The sweep delivered all it had.
    virtual void Finish() {}
    int Threshold() const { return m_threshold; }

  protected:
    ~CoverageSink() = default;

  private:
    int m_threshold;
};

class Scanner {
  public:
    // Device width in pixels, the band's lines and the page's (inclusive).
    // Outlines are clipped to the page, the same for every band of it.
    Scanner(int columns, int top, int bottom, int page_top, int page_bottom);
    // Moves to another band of the page; the rasterizer keeps its cell memory,
    // so painting a band does not allocate (and fault in) it again.
    void Band(int columns, int top, int bottom, int page_top, int page_bottom);

    // Starts an outline: `rule` 0 non-zero winding, 1 even-odd. With `centres`
    // the sweep delivers the pixels whose centres lie inside the outline, each
    // fully covered, and the dropouts of its thin parts, as a font rasterizer
    // samples glyphs; else those whose area coverage reaches the sink's threshold.
    void Reset(int rule, bool centres = false);
    // Feeds an AGG vertex source in device coordinates (finite ones: paths are
    // checked when they are converted).
    template <class VertexSource>
    void Add(VertexSource& source);
    // How finely curves are flattened: AGG's approximation scale, the
    // flattened outline within half a pixel over it of the curve (2: a quarter pixel).
    void CurveScale(double scale) { m_curve_scale = scale; }
    double CurveScale() const { return m_curve_scale; }
    // Whether a centre-sampled outline's parts thinner than a pixel between two
    // lines' centres ink a pixel too (the dropouts across the columns), as well
    // as those between two columns' centres, which always do.
    void ColumnDropouts(bool on) { m_column_dropouts = on; }
    // The flag that ends a sweep early (set from another thread); NULL: none.
    void StopOn(const std::atomic<bool>* stop) { m_stop = stop; }
    // Delivers the pixels of the band's lines; false when the stop ended it
    // before the last of them.
    bool Sweep(CoverageSink& sink);
    // The pixels a sweep can deliver: columns 0 .. x1 - 1 of lines y0 .. y1 - 1.
    kit_box Area() const { return {0, double(m_top), double(m_columns), double(m_bottom + 1)}; }

    enum class Swept { Done, Refused, Stopped };
    // Starts an outline (Reset), has `add` put it in (false: it refused the
    // outline) and sweeps it. An outline that would take more cells than
    // kCells is put in and swept a part of the band's lines at a time, each
    // part a band of its own to `add` (which leaves out more of the outline),
    // so the rasterizer's memory stays within kCellBytes.
    template <class Fill>
    Swept Paint(int rule, bool centres, Fill&& add, CoverageSink& sink);
    // The cells an outline takes in a band at most (but on a single line), and
    // the bytes the rasterizer keeps for them.
    static constexpr double kCells = 12 << 10;
    static size_t CellBytes();
    // Whether `add` is asked only to cut its outline to the band's lines for
    // the parts within them (see Paint), not to put it in: what it puts in
    // now is not swept.
    bool Cutting() const { return m_cutting; }

  private:
    // A line segment of a centre-sampled outline, top to bottom, with its winding.
    struct Edge {
        double x0, y0, x1, y1;
        int winding;
    };

    void Segment(double x0, double y0, double x1, double y1);
    // A line of a piece of a segment into the rasterizer.
    void Line(double x0, double y0, double x1, double y1);
    template <class Fill>
    Swept PaintLines(int top, int bottom, int rule, bool centres, Fill& add, CoverageSink& sink);
    // Paints the planned parts first .. last of `parts`, with `cut` the
    // outline first cut to their lines (else it is cut to them already).
    template <class Fill>
    Swept PaintParts(const std::vector<int>& parts, size_t first, size_t last, bool cut, int rule, bool centres,
                     Fill& add, CoverageSink& sink);
    // The counted outline's lines cut into parts of at most kPartCells cells
    // as the lines' counts tell, each part's first line into m_parts; false
    // when the counts cannot tell (a centre-sampled outline).
    bool PlanParts();
    // Planned parts are painted from cuts of the outline for this many at once.
    static constexpr size_t kPartsCut = 4;
    bool SweepCentres(CoverageSink& sink);
    void DropoutsAcrossColumns();
    // Whether (x, y) is inside the centre-sampled outline.
    bool Inside(double x, double y) const;

    // AGG's clipper (to the page, in doubles) in front of the cells of the band's lines.
    agg::rasterizer_sl_clip_dbl m_clipper;
    Cells m_coverage;
    int m_columns = 0, m_top = 0, m_bottom = 0;
    bool m_any = false;
    bool m_centres = false, m_even_odd = false, m_column_dropouts = false;
    // The cells the outline's lines make at most so far, and whether past
    // kCells its lines are only counted, to be put in a part at a time.
    double m_cells = 0;
    bool m_count_only = false;
    // While counted, the cells by line of the band (as the differences of
    // neighbouring lines' counts, each line's segments spread evenly over
    // the lines they cross), and the entries that are not zero: they lie in
    // m_counted_from .. m_counted_to - 1 (none when the two are equal). The
    // cells counted before the lines were are m_uncounted.
    std::vector<double> m_line_cells;
    size_t m_counted_from = 0, m_counted_to = 0;
    double m_uncounted = 0;
    std::vector<int> m_parts;  // the planned parts' first lines, and the line after the last
    bool m_cutting = false;
    double m_clip_top = 0, m_clip_bottom = 0;  // the lines the rasterizer makes cells on
    std::vector<Edge> m_edges, m_active;       // of a centre-sampled outline; those crossing a line
    // Of a centre-sampled outline: the crossings of one line, the stretches of
    // it that cover no centre, the crossings of the columns' centres, and the runs
    // it paints.
    struct Crossing {
        double at;
        int winding;
        const Edge* edge;
    };
    struct ColumnCrossing {
        int x;
        double at;
        const Edge* edge;
    };
    struct Run {
        int y, x0, x1;
    };
    std::vector<Crossing> m_crossings;
    std::vector<std::pair<double, double>> m_dropouts;
    std::vector<ColumnCrossing> m_column_crossings;
    std::vector<Run> m_runs;
    const std::atomic<bool>* m_stop = nullptr;
    double m_curve_scale = 2;
};

template <class VertexSource>
void Scanner::Add(VertexSource& source) {
    if (m_cutting) return;
    double x = 0, y = 0, start_x = 0, start_y = 0, sx = 0, sy = 0;
    bool open = false;
    source.rewind(0);
    // Closes the current subpath: fills close every subpath implicitly.
    auto close = [&] {
        if (open && (x != start_x || y != start_y)) Segment(x, y, start_x, start_y);
        x = start_x;
        y = start_y;
        open = false;
    };
    for (unsigned cmd; !agg::is_stop(cmd = source.vertex(&sx, &sy));) {
        if (agg::is_move_to(cmd)) {
            close();
            x = start_x = sx;
            y = start_y = sy;
            open = true;
        } else if (agg::is_vertex(cmd)) {
            if (!open) {
                start_x = x;
                start_y = y;
                open = true;
            }
            Segment(x, y, sx, sy);
            x = sx;
            y = sy;
        } else if (agg::is_end_poly(cmd)) {
            close();
        }
    }
    close();
}

template <class Fill>
Scanner::Swept Scanner::Paint(int rule, bool centres, Fill&& add, CoverageSink& sink) {
    const int top = m_top, bottom = m_bottom;
    const Swept swept = PaintLines(top, bottom, rule, centres, add, sink);
    m_top = top;
    m_bottom = bottom;
    m_count_only = false;
    return swept;
}

template <class Fill>
Scanner::Swept Scanner::PaintLines(int top, int bottom, int rule, bool centres, Fill& add, CoverageSink& sink) {
    m_top = top;
    m_bottom = bottom;
    m_count_only = bottom > top;
    Reset(rule, centres);
    if (!add(*this)) return Swept::Refused;
    if (m_cells > kCells && bottom > top) {
        // Cut at once into the parts the lines' counts ask for: halving
        // would count the outline again at every cut, for little more than
        // the cuts (the parts of a dense outline are single lines).
        if (PlanParts()) {
            std::vector<int> parts;
            parts.swap(m_parts);
            const Swept swept = PaintParts(parts, 0, parts.size() - 2, false, rule, centres, add, sink);
            parts.swap(m_parts);
            return swept;
        }
        // Halves cut where the outline's pieces are, so that few pieces reach into both.
        int middle = top + (bottom - top) / 2;
        const int cut = int(std::floor((middle + 1) / 32.0) * 32) - 1;
        if (cut >= top && cut < bottom) middle = cut;
        const Swept upper = PaintLines(top, middle, rule, centres, add, sink);
        return upper != Swept::Done ? upper : PaintLines(middle + 1, bottom, rule, centres, add, sink);
    }
    return Sweep(sink) ? Swept::Done : Swept::Stopped;
}

template <class Fill>
Scanner::Swept Scanner::PaintParts(const std::vector<int>& parts, size_t first, size_t last, bool cut, int rule,
                                   bool centres, Fill& add, CoverageSink& sink) {
    if (first == last) return PaintLines(parts[first], parts[first + 1] - 1, rule, centres, add, sink);
    if (cut) {
        // The parts' lines together, for `add` to cut its outline to once for all of them.
        m_top = parts[first];
        m_bottom = parts[last + 1] - 1;
        m_cutting = true;
        const bool done = add(*this);
        m_cutting = false;
        if (!done) return Swept::Refused;
    }
    // A few at a time: each cut is kept while its parts are painted, and the
    // cuts of a dense outline are nearly as large as the lines they hold.
    const size_t count = last - first + 1, pieces = std::min<size_t>(count, kPartsCut);
    for (size_t k = 0, from = first; k < pieces; ++k) {
        const size_t to = first + count * (k + 1) / pieces - 1;
        const Swept swept = PaintParts(parts, from, to, true, rule, centres, add, sink);
        if (swept != Swept::Done) return swept;
        from = to + 1;
    }
    return Swept::Done;
}

}  // namespace kitraster
