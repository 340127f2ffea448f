#pragma once
#include <cstdint>

#include <poppler/GfxState.h>

#include "riplib/kit/api/kit_records.h"

// Conversions between Poppler's forms and the kit's that every part of the page
// front end shares.
namespace kitpdf {

// A Poppler colour component (0..1 in fixed point) as a 16-bit kit value.
inline uint16_t to16(GfxColorComp c) {
    const double v = colToDbl(c);
    return uint16_t((v < 0 ? 0 : v > 1 ? 1 : v) * 65535.0 + 0.5);
}

// m, then n.
inline kit_matrix multiply(const kit_matrix& m, const kit_matrix& n) {
    return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,          m.c * n.a + m.d * n.c,
            m.c * n.b + m.d * n.d, m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty};
}

inline kit_point apply(const kit_matrix& m, double x, double y) {
    return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

// The kit's painting flags (overprint of fills and strokes, overprint mode) of a state.
uint32_t paint_flags(GfxState* state);

// A dictionary entry under its full or abbreviated key (a stream's "Filter" or "F").
Object dict_entry(Dict* dict, const char* key, const char* abbreviation);

// The kit's colour-space word of a Poppler space.
uint32_t space_word(GfxColorSpace* cs);

// The kit name of a PDF string; NULL for NULL.
const kit_nameobj* name_of(const GooString* s);

// The process values of a colour (gray, RGB and the complemented CMYK slots of
// kit_colour) as the space's own conversion gives them: a Separation or DeviceN
// through its tint transform, Indexed through its base (an index past either
// end taking the nearest entry). Without colour management CalGray, CalRGB and
// ICCBased colours take the device space of their number of components, as
// Ghostscript's fast colour does; Lab, which has no device space, is converted
// by Poppler.
void process_values(GfxColorSpace* cs, const GfxColor* colour, kit_colour* out);

}  // namespace kitpdf
