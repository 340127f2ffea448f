#include "riplib/kit/raster/kit_raster_scan.h"

#include <algorithm>
#include <cmath>

namespace kitraster {

namespace {

// Beyond any page (AGG's 24.8 fixed point holds 8 million pixels).
constexpr double kFarAway = 4e6;

// The device line of a coordinate as the rasterizer rounds it.
int line_of(double y) {
    return agg::iround(std::clamp(y, -kFarAway, kFarAway) * double(agg::poly_subpixel_scale)) >>
           agg::poly_subpixel_shift;
}

}  // namespace

Scanner::Scanner(int columns, int top, int bottom, int page_top, int page_bottom) {
    m_rasterizer.auto_close(false);
    Band(columns, top, bottom, page_top, page_bottom);
}

void Scanner::Band(int columns, int top, int bottom, int page_top, int page_bottom) {
    m_columns = columns;
    m_top = top;
    m_bottom = bottom;
    m_rasterizer.reset();
    // A clip a line beyond the page: the same for every band, so that clipping
    // never tells bands apart, and it keeps far-off outlines from making cells.
    m_rasterizer.clip_box(0, std::min(page_top, top) - 1.0, columns, std::max(page_bottom, bottom) + 2.0);
    m_any = false;
}

void Scanner::Reset(int rule) {
    m_rasterizer.reset();
    m_rasterizer.filling_rule(rule == 1 ? agg::fill_even_odd : agg::fill_non_zero);
    m_any = false;
}

void Scanner::Segment(double x0, double y0, double x1, double y1) {
    const int a = line_of(y0), b = line_of(y1);
    if (std::max(a, b) < m_top - 1 || std::min(a, b) > m_bottom + 1) return;
    m_rasterizer.move_to_d(x0, y0);
    m_rasterizer.line_to_d(x1, y1);
    m_any = true;
}

bool Scanner::Sweep(CoverageSink& sink) {
    if (!m_any || !m_rasterizer.rewind_scanlines()) return true;
    const int first = std::max(m_top, m_rasterizer.min_y());
    if (first > m_bottom || first > m_rasterizer.max_y()) return true;
    if (first > m_rasterizer.min_y() && !m_rasterizer.navigate_scanline(first)) return true;
    m_scanline.reset(m_rasterizer.min_x(), m_rasterizer.max_x());
    while (m_rasterizer.sweep_scanline(m_scanline)) {
        // Once a line: a page-wide outline takes long enough to hold up a stop.
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) return false;
        const int y = m_scanline.y();
        if (y > m_bottom) break;
        unsigned spans = m_scanline.num_spans();
        for (auto span = m_scanline.begin(); spans-- > 0; ++span) {
            const bool solid = span->len < 0;  // one cover for the whole run
            int x = span->x, len = solid ? -span->len : span->len;
            const uint8_t* covers = span->covers;
            if (x < 0) {
                if (!solid) covers -= x;
                len += x;
                x = 0;
            }
            len = std::min(len, m_columns - x);
            if (len <= 0) continue;
            if (solid) {
                sink.Run(y, x, len, *covers);
            } else {
                sink.Span(y, x, len, covers);
            }
        }
    }
    return true;
}

}  // namespace kitraster
