#pragma once
#include "riplib/kit/api/kit_records.h"

// What the clip and text slots mean between the page front end, the display list
// and the raster engine.

// Clip slot (9) kinds. A push intersects the clip with the current path; a pop
// goes back to the clip before the matching push (a graphics-state restore); the
// band clip is the current path's box, under every other clip of the band.
enum kit_clip_kind {
    KIT_CLIP_NONZERO = 0,
    KIT_CLIP_EVENODD = 1,
    KIT_CLIP_POP = 2,
    KIT_CLIP_BAND = 4,
};

// Text slot (10): with this argument the text is a kit_text_paint, whose outline
// (device space, every glyph of the run placed) is filled non-zero to paint it.
enum { KIT_TEXT_WITH_OUTLINE = 1 };

struct kit_text_paint {
    kit_text text;
    kit_path* outline;  // borrowed for the call; NULL: nothing to paint
};
