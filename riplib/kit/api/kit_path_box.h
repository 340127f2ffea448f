#pragma once
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "riplib/kit/api/kit_records.h"

// Boxes of paths, as the display list keeps them and the page front end makes
// them while it builds its paths.

// The box of a path's points (control points included); x0 > x1 for no points.
kit_box kit_path_box(const kit_path* path);
// The box of points taken one by one, as kit_path_box finds it (the same
// bits, NaN included), for code that makes a path and its box in one pass.
// The two corners are kept as pairs, one instruction each for a point.
class KitPointBox {
  public:
    void Add(const kit_point& p) {
#ifdef __SSE2__
        const __m128d v = _mm_loadu_pd(&p.x);
        if (!m_any) {
            m_low = m_high = v;
            m_any = true;
            return;
        }
        // minpd and maxpd keep their second operand where the comparison fails
        // (a NaN), as the comparisons below do.
        m_low = _mm_min_pd(v, m_low);
        m_high = _mm_max_pd(v, m_high);
#else
        if (!m_any) {
            m_box = {p.x, p.y, p.x, p.y};
            m_any = true;
            return;
        }
        m_box.x0 = p.x < m_box.x0 ? p.x : m_box.x0;
        m_box.y0 = p.y < m_box.y0 ? p.y : m_box.y0;
        m_box.x1 = p.x > m_box.x1 ? p.x : m_box.x1;
        m_box.y1 = p.y > m_box.y1 ? p.y : m_box.y1;
#endif
    }
    // x0 > x1 for no points.
    kit_box Box() const {
        if (!m_any) return {1, 1, 0, 0};
#ifdef __SSE2__
        kit_box box;
        _mm_storeu_pd(&box.x0, m_low);
        _mm_storeu_pd(&box.x1, m_high);
        return box;
#else
        return m_box;
#endif
    }

  private:
#ifdef __SSE2__
    __m128d m_low = _mm_setzero_pd(), m_high = _mm_setzero_pd();
#else
    kit_box m_box{};
#endif
    bool m_any = false;
};

// A new path of one closed rectangle.
kit_path* kit_path_rect(const kit_box* box);
