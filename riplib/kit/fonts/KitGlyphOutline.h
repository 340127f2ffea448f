#pragma once
#include <vector>

#include "riplib/kit/api/kit_records.h"

class SplashFont;
class SplashPath;

// A glyph's outline relative to its origin, in the user space the font was
// scaled for (the text matrix, font size and horizontal scaling applied), so it
// is placed on the page by the current transformation only.
struct KitGlyphOutline {
    std::vector<kit_segment> segments;
};

// The outline of glyph `code` of a font Poppler's font engine loaded. False when
// the font has no outline for it (a space, a missing glyph, a bitmap font).
bool kit_glyph_outline(SplashFont* font, int code, KitGlyphOutline* out);

// The segments of a path made by Poppler's Splash (a glyph outline, a stroke's
// outline), appended to `out` in the path's own coordinates.
void kit_splash_path_segments(const SplashPath& path, std::vector<kit_segment>* out);
