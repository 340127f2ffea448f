/*
 * Turns glyphs from Poppler's font engine into counted kit paths. kit_glyph_outline fetches the
 * Splash path, converts its points to segments and has Assign copy them into a new kit path. The
 * outline holds one reference, which Clear gives up, so a count above one means that someone else
 * holds the path too.
 */
#include "riplib/kit/fonts/KitGlyphOutline.h"

#include <cstring>
#include <memory>
#include <new>

#include <poppler/splash/SplashFont.h>
#include <poppler/splash/SplashPath.h>

#include "riplib/kit/api/kit_objects.h"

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
            // A curve is three points, two controls and the end. With the first control at i = 1,
            // points 2 and 3 are read here and the loop resumes at 4; flags is left as the end
            // point's, which the close test below needs.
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

KitGlyphOutline& KitGlyphOutline::operator=(KitGlyphOutline&& other) noexcept {
    // Without this test a self-move would clear the very path it is to keep.
    if (this != &other) {
        Clear();
        m_path = other.m_path;
        other.m_path = nullptr;
    }
    return *this;
}

KitGlyphOutline::~KitGlyphOutline() { Clear(); }

void KitGlyphOutline::Clear() {
    if (m_path != nullptr) kit_destroy(&m_path->header);
    m_path = nullptr;
}

bool KitGlyphOutline::Assign(const std::vector<kit_segment>& segments) {
    // The old path is let go rather than rewritten, since others may still hold it.
    Clear();
    if (segments.empty()) return true;
    // Out of memory as a vector's growth is.
    m_path = kit_path_new(int(segments.size()));
    if (m_path == nullptr) throw std::bad_alloc();
    std::memcpy(m_path->segments, segments.data(), segments.size() * sizeof(kit_segment));
    m_path->charpath = 1;
    return true;
}

bool KitGlyphOutline::held_elsewhere() const {
    return m_path != nullptr && __atomic_load_n(&m_path->header.refcount, __ATOMIC_ACQUIRE) > 1;
}

bool kit_glyph_outline(SplashFont* font, int code, KitGlyphOutline* out) {
    // Cleared first, so a false return leaves no earlier glyph's outline behind.
    out->Clear();
    const std::unique_ptr<SplashPath> path(font != nullptr ? font->getGlyphPath(code) : nullptr);
    if (path == nullptr || path->getLength() == 0) return false;
    std::vector<kit_segment> segments;
    kit_splash_path_segments(*path, &segments);
    return out->Assign(segments) && !out->empty();
}
