#include "riplib/kit/fonts/KitGlyphOutline.h"

#include <memory>

#include <poppler/splash/SplashFont.h>
#include <poppler/splash/SplashPath.h>

void kit_splash_path_segments(const SplashPath& path, std::vector<kit_segment>* out) {
    // getPoint is not const in Poppler's interface.
    SplashPath& p = const_cast<SplashPath&>(path);
    const int length = p.getLength();
    out->reserve(out->size() + size_t(length) + 8);
    for (int i = 0; i < length; ++i) {
        double x, y;
        unsigned char flags;
        p.getPoint(i, &x, &y, &flags);
        if (flags & splashPathFirst) {
            out->push_back({KIT_SEG_MOVE, {{x, y}, {}, {}}});
        } else if ((flags & splashPathCurve) && i + 2 < length) {
            kit_segment s{KIT_SEG_CURVE, {{x, y}, {}, {}}};
            for (int k = 1; k < 3; ++k) {
                p.getPoint(i + k, &x, &y, &flags);
                s.p[k] = {x, y};
            }
            out->push_back(s);
            i += 2;
        } else {
            out->push_back({KIT_SEG_LINE, {{x, y}, {}, {}}});
        }
        if ((flags & splashPathLast) && (flags & splashPathClosed)) out->push_back({KIT_SEG_CLOSE, {}});
    }
}

bool kit_glyph_outline(SplashFont* font, int code, KitGlyphOutline* out) {
    out->segments.clear();
    const std::unique_ptr<SplashPath> path(font != nullptr ? font->getGlyphPath(code) : nullptr);
    if (path == nullptr || path->getLength() == 0) return false;
    kit_splash_path_segments(*path, &out->segments);
    return true;
}
