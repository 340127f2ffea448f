#pragma once
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "riplib/kit/api/kit_objects.h"

// The records that devices read and write. The fields are the ones the devices
// use; a device that needs more adds it here, never changing what others read.

// ---- Colour-space word and colour record ----------------------------------------
// Kind in the low byte (bits 0-2: component count, bit 3: CIE- or ICC-based), flags above.
enum kit_colour_space_word : uint32_t {
    KIT_CS_GRAY = 1,
    KIT_CS_RGB = 3,
    KIT_CS_CMYK = 4,
    KIT_CS_CIE = 0x8,
    KIT_CS_CIEBasedA = 57,
    KIT_CS_CIEBasedABC = 75,
    KIT_CS_CIEBasedDEF = 91,
    KIT_CS_CIEBasedDEFG = 108,
    KIT_CS_KIND_MASK = 0xFF,
    KIT_CS_COMPONENT_MASK = 0x7,
    KIT_CS_SEPARATION = 0x100,
    KIT_CS_INDEXED = 0x200,
    KIT_CS_DEVICEN = 0x400,
    KIT_CS_PATTERN = 0x800,
};

enum { KIT_MAX_COLORANTS = 32 };

struct kit_colour;
struct kit_pattern;

// A colour space beyond the device kinds: colorant names, alternate or base space,
// the ICC profile it resolved to.
struct kit_colour_space {
    uint32_t word;
    int ncolorants;
    const kit_nameobj* colorants[KIT_MAX_COLORANTS];
    kit_colour_space* alternate;  // Separation/DeviceN alternate, Indexed/Pattern base
    int profile;                  // profile index, -1 when none
    // The process values (gray, rgb and cmyk of kit_colour) of a colour of this
    // space given by its components: tints 0..1 for Separation and DeviceN, the
    // index for Indexed, 0..1 for the others. The engine uses it for image and
    // shading samples and for colorants the page does not have. Set by the page
    // front end (with its own data) for every space beyond the device ones; a
    // copy of the record keeps it.
    void (*to_process)(const kit_colour_space* cs, const float* components, kit_colour* out);
    const void* to_process_data;
    // The profile embedded in the space's ICC-based part (the space itself, or
    // the base or alternate it leads to), borrowed from the page front end for
    // the page; NULL when none. A colour-management device resolves it into
    // `profile` once its engine has registered the bytes.
    const uint8_t* icc_data;
    int32_t icc_length;
};

// The current colour: a value record. A device may keep a copy (and one of the
// painting parameters) and put it back into the graphics state later in the
// page; the spaces and names it points to live as long as the page.
// Process values live in one slot per model, 16-bit, with the
// CMYK ones complemented (0xFFFF = no ink); Separation and DeviceN colours keep
// their tints in `tints`, one per colorant of the space.
struct kit_colour {
    uint32_t space;           // colour-space word
    const kit_nameobj* name;  // separation colorant name; NULL for ordinary colours
    kit_colour_space* cs;     // NULL for plain device spaces
    uint16_t gray;
    uint16_t rgb[3];
    uint16_t cmyk[4];
    int ntints;
    uint16_t tints[KIT_MAX_COLORANTS];
    int erase;                   // the kit paints the page's erase colour
    const kit_pattern* pattern;  // during setpattern (slot 20) only, else NULL
};

// ---- Graphics state ---------------------------------------------------------------
enum kit_paint_flags : uint32_t {
    KIT_PAINT_OVERPRINT_FILL = 0x1,
    KIT_PAINT_OVERPRINT_STROKE = 0x2,
    KIT_PAINT_OPM = 0x4,
};

// Painting parameters compared by kit_paint_params_equal under a mask of fields
// (0x4BFF: all of them). A value record, like the colour.
struct kit_paint_params {
    uint32_t flags;  // kit_paint_flags
    int rule;        // fill rule: 0 non-zero winding, 1 even-odd
    int rendering_intent;
    float flatness;
    float smoothness;
};
int kit_paint_params_equal(const kit_paint_params* a, const kit_paint_params* b, uint32_t mask);

struct kit_stroke_params {
    kit_object header;  // counted: filters keep references across calls
    float width;
    int cap;
    int join;
    float miter_limit;
    int ndash;
    float dash[16];
    float dash_offset;
};

struct kit_font {
    int type;  // FontType
    const kit_nameobj* name;
    const kit_nameobj* subst;  // SubstFontName of a substituted font, else NULL
    // The name of the font's encoding when it is a standard one
    // ("WinAnsiEncoding"); NULL for an encoding of the font's own or none.
    const kit_nameobj* encoding;
    // The glyph name of each one-byte code under that encoding; NULL where none.
    const kit_nameobj* glyph_names[256];
    double matrix[6];  // FontMatrix: glyph space to text space
};

struct kit_matrix {
    double a, b, c, d, tx, ty;
};

// PDF's blend modes: the separable ones up to Exclusion, then the others.
enum kit_blend_mode {
    KIT_BLEND_NORMAL,
    KIT_BLEND_MULTIPLY,
    KIT_BLEND_SCREEN,
    KIT_BLEND_OVERLAY,
    KIT_BLEND_DARKEN,
    KIT_BLEND_LIGHTEN,
    KIT_BLEND_COLOR_DODGE,
    KIT_BLEND_COLOR_BURN,
    KIT_BLEND_HARD_LIGHT,
    KIT_BLEND_SOFT_LIGHT,
    KIT_BLEND_DIFFERENCE,
    KIT_BLEND_EXCLUSION,
    KIT_BLEND_HUE,
    KIT_BLEND_SATURATION,
    KIT_BLEND_COLOR,
    KIT_BLEND_LUMINOSITY,
};

// How what is painted composites with what lies below it (constant alpha, blend
// mode, soft mask). A zeroed record paints opaque: `active` is 0 and the other
// fields are not read.
struct kit_transparency {
    int active;
    float fill_alpha;    // constant alpha of fills, text, images and shadings (ca), 0..1
    float stroke_alpha;  // of strokes (CA)
    int blend_mode;      // kit_blend_mode
    int soft_mask;       // the soft mask in force (its number, see kit_group), 0: none
};

// A value record too: a device that holds an object back may keep a copy of the
// state it came in and put it back for the call that passes it on later in the
// page. The stroke parameters are counted (a device that keeps them takes a
// reference); the font lives as long as the page.
struct kit_gstate {
    kit_colour colour;
    kit_paint_params paint;
    kit_stroke_params* stroke;
    kit_font* font;
    kit_matrix ctm;
    uint32_t flags;      // bit 30: the colour is a device separation question
    int use_cie_colour;  // UseCIEColor
    kit_transparency transparency;
};

// The interpreter's current graphics state, which slot procedures read and may
// change for the duration of a call (restoring it before they return).
kit_gstate* kit_current_gstate();
// Bands rendered on other threads play back under graphics states of their own:
// `gs` becomes the calling thread's current graphics state (NULL: the
// interpreter's again). 0, or KIT_E_VMerror when the thread cannot hold it.
int kit_bind_thread_gstate(kit_gstate* gs);

// Whether a colorant is one of the output device's separations: a plate of the
// page being rendered (its process colorants among them). Exact names.
int kit_is_device_separation(const kit_nameobj* name);
// The output device's separations, set by the page machinery for the page it
// renders (copied); none until then.
void kit_set_device_separations(const kit_nameobj* const* names, int count);

// ---- Geometry ----------------------------------------------------------------------
struct kit_point {
    double x, y;
};
struct kit_box {
    double x0, y0, x1, y1;
};

enum kit_segment_kind { KIT_SEG_MOVE, KIT_SEG_LINE, KIT_SEG_CURVE, KIT_SEG_CLOSE };
struct kit_segment {
    int kind;
    kit_point p[3];  // MOVE/LINE: p[0]; CURVE: control points p[0], p[1], end p[2]
};

// A path in device space. Counted: filters remember paths across calls.
struct kit_path {
    kit_object header;
    kit_box bbox;
    int charpath;  // a glyph outline
    int nsegments;
    kit_segment* segments;  // owned, kit memory
    // Set on a path made by placing another (a glyph's outline placed on the
    // page): its segments were made by kit_place_segments from `placed_from`'s,
    // moved by `placed_at` and mapped by `placed_by`, so that a list may keep
    // the outline and the placing rather than the points. The path holds a
    // reference to it. Whoever changes the segments clears it (kit_path_unplace).
    kit_path* placed_from;
    kit_matrix placed_by;
    kit_point placed_at;
};
kit_path* kit_path_new(int nsegments);
// Drops a path's placing (see kit_path::placed_from).
void kit_path_unplace(kit_path* path);

// A shape: horizontal spans in device pixels, top to bottom.
struct kit_span {
    int y, x0, x1;  // x1 exclusive
};
struct kit_shape {
    kit_object header;
    kit_box bbox;
    int nspans;
    kit_span* spans;  // owned, kit memory
};
kit_shape* kit_shape_new(int nspans);

struct kit_text {
    const char* bytes;
    int length;
    kit_point origin;
};

// A glyph run of the current font: its character codes and each glyph's origin
// in device space (the current point when it is shown).
struct kit_glyphs {
    int count;
    const uint32_t* codes;
    const kit_point* positions;
    // A composite font's codes name glyphs, not characters: the run's text as
    // the font maps it to Unicode (UTF-8), when it does; NULL otherwise.
    const char* text;
    int text_length;
};

// What setpattern (slot 20) announces. During the call the graphics state's
// colour has the Pattern flag in its space word and points here; an uncoloured
// pattern's colour carries the underlying space's kind and the colour its
// tiles paint in. The tiles themselves arrive as ordinary content.
struct kit_pattern {
    int pattern_type;  // 1 tiling, 2 shading
    int paint_type;    // 1 coloured, 2 uncoloured (tiling patterns only)
};

// ---- Images ------------------------------------------------------------------------
// An image goes down the chain as its set-up (slot 11, the image record), its rows
// in order (slot 13, one row record per call) and its end (slot 12). A filter may
// pass on a copy of either record with fields replaced (the declared colour space
// and component count, the width, the matrix, the rows); what reaches the bottom
// of the chain is what is painted. A set-up reply of KIT_REPLY_HANDLED skips the
// image: no rows follow and nothing is painted.
enum kit_image_kind {
    KIT_IMAGE_STENCIL = 0,  // a stencil mask: 1-bit samples paint the current colour
    KIT_IMAGE_SAMPLED = 1,  // samples in a colour space
    KIT_IMAGE_MASK = 2,     // the mask of a sampled image, kept in that image's record
};

enum kit_image_mask_kind {
    KIT_IMAGE_NO_MASK = 0,
    KIT_IMAGE_EXPLICIT_MASK = 1,  // a 1-bit mask image of its own
    KIT_IMAGE_SOFT_MASK = 2,      // a soft mask: an alpha per mask sample
    KIT_IMAGE_COLOUR_KEY = 3,     // samples within the key ranges are not painted
};

struct kit_image {
    int kind;              // kit_image_kind
    int width, height;     // source samples
    int bits;              // bits per component: 1, 2, 4, 8 or 16
    int ncomponents;       // of the declared space; 0 for a stencil mask
    uint32_t space;        // colour-space word of the samples (the declared space)
    kit_colour_space* cs;  // its record; NULL for plain device spaces
    kit_matrix matrix;     // image space (samples, y down from the first row) to device space
    kit_box device_box;    // box of the outline
    kit_path* outline;     // the image's outline in device space; borrowed for the call
    int interpolate;       // the Interpolate flag
    int interpolate_kit;   // the kit's own smoothing, cleared with interpolate by resampling filters
    // Decode: per component its value for sample 0 and for the largest sample
    // (Indexed: index values).
    float decode[2 * KIT_MAX_COLORANTS];
    int polarity;   // stencil mask: the sample value (0 or 1) that paints
    int mask_kind;  // kit_image_mask_kind
    // Explicit and soft masks: the mask as an image of its own (kind
    // KIT_IMAGE_MASK, one 8-bit alpha per sample, 255 paints, 0 leaves what
    // is below; its matrix maps it onto the image), with all its samples.
    kit_image* mask;
    // Mask record only: height rows of width bytes. Valid during the set-up call;
    // a played-back page reads its rows from the same buffers afterwards, so a
    // device that needs the mask later keeps a copy (the engine does).
    const uint8_t* mask_samples;
    // Colour key: per component the smallest and largest sample value not painted.
    int key[2 * KIT_MAX_COLORANTS];
    void* device_data;  // free for the devices below the one that set it
    // Played back from a page's display list: the image's place on the page
    // (from 1), the same in every band and pass, so a device can keep state per
    // image across bands that leave other images out. 0 otherwise.
    int ordinal;
};

// One or more rows of an image, as the samples arrive: each row packed at the
// row's bits, components interleaved, starting on a byte.
struct kit_image_row {
    int kind;              // kit_image_kind of the image the rows belong to
    uint32_t space;        // colour-space word of these samples
    kit_colour_space* cs;  // its record; NULL for plain device spaces
    int delivery;          // 0: samples as the image set-up declared them
    int ncomponents;
    int width;  // samples per row
    int bits;
    int y;                // first row index
    int nrows;            // rows in this record
    int64_t length;       // bytes of all its rows (64-bit: a wide image's rows pass 2^31)
    const uint8_t* data;  // the samples, borrowed for the call
    kit_matrix matrix;    // the six geometry values: image space to device space
};

// Sample i of a packed row at `bits` (big-endian, as image data comes).
inline unsigned kit_image_sample(const uint8_t* row, size_t i, int bits) {
    switch (bits) {
    case 8: return row[i];
    case 16: return unsigned(row[2 * i]) << 8 | row[2 * i + 1];
    default: {
        const size_t bit = i * size_t(bits);
        return (row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1u << bits) - 1);
    }
    }
}

// Bytes of one packed row.
inline size_t kit_image_row_bytes(int width, int ncomponents, int bits) {
    return (size_t(width) * size_t(ncomponents) * size_t(bits) + 7) / 8;
}

// Bytes of `nrows` packed rows; SIZE_MAX for negative sizes and for more than a
// record's length can count, so a record's product never wraps to a small size.
inline size_t kit_image_rows_size(int width, int ncomponents, int bits, int nrows) {
    if (width < 0 || ncomponents < 0 || bits < 0 || nrows < 0) return SIZE_MAX;
    constexpr size_t kMostBytes = size_t(INT_MAX);
    const size_t samples = size_t(width) * size_t(ncomponents);  // below 2^62
    if (bits > 0 && samples > kMostBytes * 8 / size_t(bits)) return SIZE_MAX;
    const size_t bytes = kit_image_row_bytes(width, ncomponents, bits) * size_t(nrows);  // below 2^62
    return bytes <= kMostBytes ? bytes : SIZE_MAX;
}

// The device box of rows y0 .. y1 (exclusive) of `width` samples under the
// image matrix `m` (image space to device space).
inline kit_box kit_image_rows_box(const kit_matrix& m, double width, double y0, double y1) {
    kit_box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 4; ++i) {
        const double u = (i == 1 || i == 2) ? width : 0, v = i >= 2 ? y1 : y0;
        const double x = m.a * u + m.c * v + m.tx, y = m.b * u + m.d * v + m.ty;
        box = {std::fmin(box.x0, x), std::fmin(box.y0, y), std::fmax(box.x1, x), std::fmax(box.y1, y)};
    }
    return box;
}

// The row record of `nrows` rows from row `y` of an image in the form its record
// declares (a stencil mask: one 1-bit component), its samples at `data`.
inline kit_image_row kit_image_rows_of(const kit_image& image, int y, int nrows, const uint8_t* data) {
    kit_image_row row{};
    row.kind = image.kind;
    row.space = image.space;
    row.cs = image.cs;
    row.ncomponents = image.kind == KIT_IMAGE_STENCIL ? 1 : image.ncomponents;
    row.width = image.width;
    row.bits = image.kind == KIT_IMAGE_STENCIL ? 1 : image.bits;
    row.y = y;
    row.nrows = nrows;
    const uint64_t row_bytes = kit_image_row_bytes(row.width, row.ncomponents, row.bits);  // below 2^62
    row.length = nrows <= 0                                           ? 0
                 : row_bytes <= uint64_t(INT64_MAX) / uint64_t(nrows) ? int64_t(row_bytes * uint64_t(nrows))
                                                                      : INT64_MAX;
    row.data = data;
    row.matrix = image.matrix;
    return row;
}

// ---- Shadings ----------------------------------------------------------------------
// An axial (slot 21) or radial (slot 22) shading. Its colours are sampled at
// evenly spaced values of the shading's parameter s, sample 0 at s = 0 (the
// start point or circle) and the last at s = 1 (the end): a sample holds the
// components of the colour space S in S's own sense, 0 to the largest value
// of `bits` for 0 to 1 (Separation and DeviceN tints, CMYK ink, gray and RGB
// light). A filter may replace the space, the samples and the geometry for the
// devices below it; the record and its samples are borrowed for the call.
enum kit_shading_type { KIT_SHADING_AXIAL = 2, KIT_SHADING_RADIAL = 3 };

struct kit_shading {
    int type;              // kit_shading_type
    uint32_t space;        // colour-space word of S
    kit_colour_space* cs;  // S beyond the device kinds; NULL for DeviceGray, RGB, CMYK
    int ncomponents;       // components per sample
    int bits;              // bits per component: 8 or 16
    int nsamples;          // at least 2
    const void* samples;   // nsamples x ncomponents, uint8_t or uint16_t by `bits`
    // The six geometry values, device space: axial x0 y0 x1 y1 (the last two
    // unused), radial x0 y0 r0 x1 y1 r1.
    double coords[6];
    int extend[2];  // paint before s = 0 / beyond s = 1
    kit_box bbox;   // device box painted within (the clip's box when nothing narrower)
};

// The shading's device outline: the parallelogram that holds everything it
// paints inside its box (corners in order). Axial shadings give the rectangle
// along their axis, radial ones the box of their circles, both cut to the box.
// KIT_E_rangecheck for a record it cannot read.
int kit_shading_outline(const kit_shading* shading, kit_point corners[4]);
// The samples as 8-bit components, nsamples x ncomponents bytes into `out`
// (which holds at least that many). 0, or KIT_E_rangecheck for a record it
// cannot read.
int kit_shading_samples8(const kit_shading* shading, uint8_t* out, size_t size);

// ---- Page device and media -----------------------------------------------------------
struct kit_media {
    double width_pt, height_pt;
    double xres, yres;
    uint8_t fill;  // media fill byte
};

struct kit_page_device {
    uint32_t flags;
    kit_media media;
    double xres, yres;  // the device's own resolution
    int granularity;
    uint8_t colour_model[2];
    uint8_t layout;
    int clip[4];                // x0, x1, y0, y1
    void* priv;                 // the output device's private record (message 0x10503)
    uint8_t colour_management;  // the device's colour-management byte, 0 for none
    uint8_t layout2;            // banded devices: second layout byte (composite 7, separated 2)
};

// ---- Bands ---------------------------------------------------------------------------
struct kit_plane {
    uint8_t* data;
    int stride;  // bytes per line
    size_t bytes;
    int order;  // separation order number, 1..n; 0 for composite
};

struct kit_band {
    int first_line, last_line;  // of this band, inclusive, from 0 at the top of the page
    int page_first, page_last;  // the page's line range
    int columns;
    int nplanes;
    kit_plane* planes;
    int separation;    // index of the separation being rendered, -1 for all at once
    int last_band;     // this is the page's (or pass's) last band
    kit_box pass_box;  // box of the current pass (dual resolution)
    int finished;      // the device's finish_band procedure has run over its planes (kit_bandspec)
};
