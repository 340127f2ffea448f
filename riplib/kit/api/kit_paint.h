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

// Transparency groups and soft masks, sent as message KIT_MSG_GROUP in painting
// order. A group's content comes between its begin and its end; at the end the
// group is composited as one object under the graphics state of the end (its
// fill alpha, blend mode and soft mask). An isolated group with a colour space
// of its own is composited in that space and converted into its parent's at
// its end; any other takes its parent's (a page's own group is isolated). A
// soft mask's content comes between its begin and its end, paints nothing, and
// gives the mask its values; the mask is then in force for every object whose
// transparency names its number, until it is released.
enum kit_group_op {
    KIT_GROUP_BEGIN = 1,
    KIT_GROUP_END = 2,
    KIT_SOFT_MASK_BEGIN = 3,
    KIT_SOFT_MASK_END = 4,
    KIT_SOFT_MASK_RELEASE = 5,
};

// How a group's result converts into the page's process colours: as
// kit_group's convert and convert_data.
struct kit_group_conversion {
    int (*convert)(void* data, const uint16_t* src, uint16_t* dst, int pixels);
    void* data;
};

struct kit_group {
    int op;  // kit_group_op
    // Group begin: its attributes and its device box (its content is clipped to it).
    int isolated;
    int knockout;
    kit_box box;
    int space;  // its colour space: KIT_CS_GRAY, KIT_CS_RGB or KIT_CS_CMYK; 0 its parent's
    // The page's own group, around all of the page: it alone does not make a
    // page one that paints with transparency.
    int page;
    // Set by a device above the raster engine that converts the page's colours
    // (and then the group's into its space): how the group's result converts
    // into the page's process colours, `pixels` 16-bit colours of its space
    // (Gray and RGB as light, CMYK as ink) into the page model's (likewise);
    // 0 or the kit's error. NULL: by the page model's own conversion.
    int (*convert)(void* data, const uint16_t* src, uint16_t* dst, int pixels);
    void* convert_data;
    // Soft masks: the mask's number (1 on); at its end its kind, the gray of its
    // backdrop (luminosity masks, 0 black .. 255 white) and its transfer
    // function as a table of the mask's values.
    int mask;
    int luminosity;  // 1 luminosity, 0 alpha
    uint8_t backdrop;
    uint8_t transfer[256];
};
