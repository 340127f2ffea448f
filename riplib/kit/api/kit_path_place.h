#pragma once
#include <cstddef>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/api/kit_records.h"

// Places `count` segments (a glyph's outline about its origin): each point p
// goes to m applied to (at.x + p.x, at.y + p.y). Unused points are zeroed. The
// placed points go into `box` when given. The page front end places its glyphs
// with it and the display list places them again on playback: the same
// operations in the same order, so the same bits.
inline void kit_place_segments(const kit_segment* from, size_t count, const kit_matrix& m, kit_point at,
                               kit_segment* to, KitPointBox* box) {
#ifdef __SSE2__
    // m applied on both coordinates at once, the same operations in the same order.
    const __m128d column_x = _mm_set_pd(m.b, m.a), column_y = _mm_set_pd(m.d, m.c);
    const __m128d shift = _mm_set_pd(m.ty, m.tx), origin = _mm_set_pd(at.y, at.x);
    const auto place = [&](const kit_point& p) {
        const __m128d u = _mm_add_pd(origin, _mm_loadu_pd(&p.x));
        const __m128d v = _mm_add_pd(
            _mm_add_pd(_mm_mul_pd(column_x, _mm_unpacklo_pd(u, u)), _mm_mul_pd(column_y, _mm_unpackhi_pd(u, u))),
            shift);
        kit_point q;
        _mm_storeu_pd(&q.x, v);
        if (box != nullptr) box->Add(q);
        return q;
    };
#else
    const auto place = [&](const kit_point& p) {
        const double x = at.x + p.x, y = at.y + p.y;
        const kit_point q = {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
        if (box != nullptr) box->Add(q);
        return q;
    };
#endif
    for (size_t i = 0; i < count; ++i) {
        const kit_segment& f = from[i];
        kit_segment& s = to[i];
        s.kind = f.kind;
        if (f.kind == KIT_SEG_CURVE) {
            s.p[0] = place(f.p[0]);
            s.p[1] = place(f.p[1]);
            s.p[2] = place(f.p[2]);
        } else {
            s.p[0] = f.kind == KIT_SEG_CLOSE ? kit_point{} : place(f.p[0]);
            s.p[1] = s.p[2] = {};
        }
    }
}
