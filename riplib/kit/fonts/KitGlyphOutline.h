#pragma once
#include <vector>

#include "riplib/kit/api/kit_records.h"

class SplashFont;
class SplashPath;

// A glyph's outline relative to its origin, in the user space the font was
// scaled for (the text matrix, font size and horizontal scaling applied), so it
// is placed on the page by the current transformation only. The path is a
// counted kit path that nobody changes once made: the paths placed from it (and
// the display lists that keep them as placings) hold references to it.
class KitGlyphOutline {
  public:
    KitGlyphOutline() = default;
    KitGlyphOutline(const KitGlyphOutline&) = delete;
    KitGlyphOutline& operator=(const KitGlyphOutline&) = delete;
    KitGlyphOutline(KitGlyphOutline&& other) noexcept : m_path(other.m_path) { other.m_path = nullptr; }
    KitGlyphOutline& operator=(KitGlyphOutline&& other) noexcept;
    ~KitGlyphOutline();

    // The outline made of `segments` (std::bad_alloc out of memory).
    bool Assign(const std::vector<kit_segment>& segments);
    void Clear();

    kit_path* path() const { return m_path; }
    size_t size() const { return m_path != nullptr ? size_t(m_path->nsegments) : 0; }
    bool empty() const { return size() == 0; }
    const kit_segment* data() const { return m_path != nullptr ? m_path->segments : nullptr; }
    // Whether a path or a list other than the owner of this outline holds it.
    bool held_elsewhere() const;

  private:
    kit_path* m_path = nullptr;
};

// The outline of glyph `code` of a font Poppler's font engine loaded. False when
// the font has no outline for it (a space, a missing glyph, a bitmap font) or
// out of memory.
bool kit_glyph_outline(SplashFont* font, int code, KitGlyphOutline* out);

// The segments of a path made by Poppler's Splash (a glyph outline, a stroke's
// outline), appended to `out` in the path's own coordinates.
void kit_splash_path_segments(const SplashPath& path, std::vector<kit_segment>* out);
