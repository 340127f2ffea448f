#include "riplib/kit/fonts/KitGlyphOutline.h"

#include <memory>

#include <poppler/splash/SplashFont.h>
#include <poppler/splash/SplashPath.h>

bool kit_glyph_outline(SplashFont* font, int code, KitGlyphOutline* out) {
    out->segments.clear();
    const std::unique_ptr<SplashPath> path(font != nullptr ? font->getGlyphPath(code) : nullptr);
    if (path == nullptr || path->getLength() == 0) return false;
    const int length = path->getLength();
    out->segments.reserve(size_t(length) + 8);
    for (int i = 0; i < length; ++i) {
        double x, y;
        unsigned char flags;
        path->getPoint(i, &x, &y, &flags);
        if (flags & splashPathFirst) {
            out->segments.push_back({KIT_SEG_MOVE, {{x, y}, {}, {}}});
        } else if ((flags & splashPathCurve) && i + 2 < length) {
            kit_segment s{KIT_SEG_CURVE, {{x, y}, {}, {}}};
            for (int k = 1; k < 3; ++k) {
                path->getPoint(i + k, &x, &y, &flags);
                s.p[k] = {x, y};
            }
            out->segments.push_back(s);
            i += 2;
        } else {
            out->segments.push_back({KIT_SEG_LINE, {{x, y}, {}, {}}});
        }
        if ((flags & splashPathLast) && (flags & splashPathClosed)) out->segments.push_back({KIT_SEG_CLOSE, {}});
    }
    return true;
}
