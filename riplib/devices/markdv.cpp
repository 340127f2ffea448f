/*
 * Steers recorded drawing calls into one of two rasters during playback: each painting procedure
 * looks up the pass in the shared dualres_state, then forwards the call, alters it first, or
 * swallows it by returning without forwarding. The split messages reach mark_user, which sets
 * object_contone for the painting calls that follow, so a message must come before its object. An
 * image runs as preimage, rows, postimage, linked by has_image and the copy in MarkState.
 * mark_init has to succeed first, because the path, clip and image procedures read that state
 * without a null test.
 */
#include "riplib/devices/markdv.h"

#include <algorithm>
#include <cmath>

#include "riplib/devices/dualres.h"
#include "riplib/devices/dualres_colour.h"
#include "riplib/devices/dualres_filter.h"
#include "riplib/devices/dualres_geometry.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"

namespace {

// What the device keeps between calls: the kit holds on to the paths it is
// handed until the next one comes, so the scaled copies live until then.
struct MarkState {
    kit_path* scaled;    // the contone pass's copy of the current path
    kit_path* original;  // the current path as played back
    kit_image image;     // the contone pass's copy of the image being drawn
    kit_path* outline;   // its scaled outline
    // Set once the contone preimage has copied a sampled image, and cleared by the next preimage
    // or postimage. While it is 0, mark_image drops rows in the contone pass.
    int has_image;
};

MarkState* mark_of(kit_device* self) { return static_cast<MarkState*>(self->priv); }

dualres_state* state_of(kit_device* self) { return dualres_state_of(self); }

// Takes over the caller's reference to the path and gives up the one the slot held; a null path
// just empties the slot.
void set_path(kit_path*& slot, kit_path* path) {
    if (slot != nullptr) kit_destroy(&slot->header);
    slot = path;
}

// A device without a state counts as outside the contone pass, so callers may ask before testing
// for null.
bool contone_pass(const dualres_state* s) { return s != nullptr && s->pass == DUALRES_PASS_CT; }
// Factor from linework to contone pixels. A scale of zero or less falls back to 1, which leaves
// coordinates unchanged; the state must not be null.
double scale_of(const dualres_state* s) { return s->ct_scale > 0 ? double(s->ct_scale) : 1.0; }

// A real colour never gives the marker's byte: a component that would paint
// 254 paints 253. The played-back state is the object's own, so this is done
// for every painting call of the linework pass.
void keep_marker_free(kit_colour& c) {
    const auto moved = [](uint16_t& v) {
        // 253 * 257 is 65021, or 0xFDFD, the 16-bit value with 253 in both of its bytes.
        if (dualres_colour_byte(v) == 254) v = 253 * 257;
    };
    moved(c.gray);
    for (uint16_t& v : c.rgb) moved(v);
    for (uint16_t& v : c.cmyk) moved(v);
    // The second bound stops the loop at KIT_MAX_COLORANTS even when ntints is larger.
    for (int i = 0; i < c.ntints && i < KIT_MAX_COLORANTS; ++i) moved(c.tints[i]);
}

// Paints `paint` in the marker colour (every component 254, no overprint), then
// puts the colour back.
template <typename Paint>
int in_marker_colour(kit_device* self, Paint paint) {
    kit_gstate* gs = kit_current_gstate();
    // A full copy, because the colour in the graphics state is overwritten below and has to come
    // back exactly, name and tints included.
    const kit_colour colour = gs->colour;
    const uint32_t flags = gs->paint.flags;
    // The marker is a device CMYK colour whatever the object's space: every
    // linework plate reads 254 there.
    gs->colour = kit_colour{};
    gs->colour.space = KIT_CS_CMYK;
    gs->colour.gray = DUALRES_MARKER_COMPONENT;
    for (uint16_t& v : gs->colour.rgb) v = DUALRES_MARKER_COMPONENT;
    for (uint16_t& v : gs->colour.cmyk) v = DUALRES_MARKER_COMPONENT;
    gs->paint.flags &= ~uint32_t(KIT_PAINT_OVERPRINT_FILL | KIT_PAINT_OVERPRINT_STROKE);
    // Goes to the devices below, not back through mark_color, which would move the marker's 254 to
    // 253. If they refuse the colour, nothing is painted.
    int rc = kit_forward(&device_procs::color, self, 0);
    if (rc == 0) rc = paint();
    // Runs after a failure too, so the marker colour never stays behind in the graphics state.
    gs->colour = colour;
    gs->paint.flags = flags;
    // The devices below were last told the marker colour, so they must be told the restored one as
    // well. An earlier error takes precedence over the result of this call.
    const int again = kit_forward(&device_procs::color, self, 0);
    return rc != 0 ? rc : again;
}

// The outline of a contone object painted in the marker colour.
int mark_outline(kit_device* self, const kit_path* outline) {
    return in_marker_colour(self, [&] {
        int rc = kit_forward(&device_procs::path, self, const_cast<kit_path*>(outline), 0);
        return rc != 0 ? rc : kit_forward(&device_procs::fill, self, 0);
    });
}

// Adjusts the colour in the graphics state itself, so later readers of that state see the moved
// value too. The contone pass forwards the colour as it was recorded.
int mark_color(kit_device* self, int reason) {
    if (!contone_pass(state_of(self))) keep_marker_free(kit_current_gstate()->colour);
    return kit_forward(&device_procs::color, self, reason);
}

int mark_path(kit_device* self, kit_path* path, int argument) {
    MarkState* m = mark_of(self);
    // The new reference is taken before set_path gives up the old one, so being handed the same
    // path twice in a row is fine. The unscaled path is kept for mark_clip.
    set_path(m->original, path != nullptr ? reinterpret_cast<kit_path*>(kit_ref(&path->header)) : nullptr);
    const dualres_state* s = state_of(self);
    if (!contone_pass(s) || path == nullptr || path->nsegments == 0)
        return kit_forward(&device_procs::path, self, path, argument);
    kit_path* scaled = dualres_scaled_path(path, scale_of(s));
    // Returning before set_path leaves the previous scaled copy in its slot.
    if (scaled == nullptr) return KIT_E_VMerror;
    set_path(m->scaled, scaled);
    return kit_forward(&device_procs::path, self, scaled, argument);
}

int mark_shape(kit_device* self, kit_shape* shape) {
    const dualres_state* s = state_of(self);
    if (!contone_pass(s) || shape == nullptr || shape->nspans == 0)
        return kit_forward(&device_procs::shape, self, shape);
    kit_shape* scaled = dualres_scaled_shape(shape, scale_of(s));
    if (scaled == nullptr) return KIT_E_VMerror;
    const int rc = kit_forward(&device_procs::shape, self, scaled);
    // Unlike a path's, the scaled copy of a shape lives only for the forwarded call.
    kit_destroy(&scaled->header);
    return rc;
}

// Whether the contone pass draws an object: contone ones, and the erase.
bool drawn_in_contone(const dualres_state* s) {
    return s->object_contone != 0 || kit_current_gstate()->colour.erase != 0;
}

int mark_fill(kit_device* self, int rule) {
    dualres_state* s = state_of(self);
    if (s == nullptr) return kit_forward(&device_procs::fill, self, rule);
    if (contone_pass(s)) return drawn_in_contone(s) ? kit_forward(&device_procs::fill, self, rule) : 0;
    // Done before the marker branch, so the colour that in_marker_colour saves and restores is
    // already free of the marker's byte.
    keep_marker_free(kit_current_gstate()->colour);
    if (s->object_contone == 0) return kit_forward(&device_procs::fill, self, rule);
    return in_marker_colour(self, [&] { return kit_forward(&device_procs::fill, self, rule); });
}

int mark_stroke(kit_device* self, kit_stroke_params* stroke) {
    dualres_state* s = state_of(self);
    if (s == nullptr) return kit_forward(&device_procs::stroke, self, stroke);
    if (contone_pass(s)) {
        if (s->object_contone == 0 || stroke == nullptr) return 0;
        kit_stroke_params scaled = *stroke;
        // The path below is already scaled, so the width must shrink with it: at scale 0.5 a width
        // of 4 becomes 2. The caller's parameters stay untouched.
        scaled.width = float(stroke->width * scale_of(s));
        kit_gstate* gs = kit_current_gstate();
        kit_stroke_params* kept = gs->stroke;
        // Devices that read the stroke from the graphics state must find the same scaled values as
        // in the argument. The pointer is put back before returning, since it refers to a local.
        gs->stroke = &scaled;
        const int rc = kit_forward(&device_procs::stroke, self, &scaled);
        gs->stroke = kept;
        return rc;
    }
    keep_marker_free(kit_current_gstate()->colour);
    if (s->object_contone == 0) return kit_forward(&device_procs::stroke, self, stroke);
    return in_marker_colour(self, [&] { return kit_forward(&device_procs::stroke, self, stroke); });
}

// Text is linework: never in the contone raster.
int mark_text(kit_device* self, kit_text* text, int argument) {
    if (contone_pass(state_of(self))) return 0;
    keep_marker_free(kit_current_gstate()->colour);
    return kit_forward(&device_procs::text, self, text, argument);
}

// The band clip comes as the pass's own pixels: it goes down unscaled. Other
// clips go down on the path already scaled.
int mark_clip(kit_device* self, int kind) {
    MarkState* m = mark_of(self);
    if (kind == KIT_CLIP_BAND && contone_pass(state_of(self)) && m->original != nullptr) {
        // The path last sent down was scaled. At scale 0.5 a band edge at y = 100 would clip at y
        // = 50, so the original path is sent again first.
        if (const int rc = kit_forward(&device_procs::path, self, m->original, 0); rc != 0) return rc;
    }
    return kit_forward(&device_procs::clip, self, kind);
}

// Widens the box by the image margin on every side before joining it to the page's contone box:
// with a margin of 2, 10 to 20 becomes 8 to 22.
void add_ct_box(dualres_state* s, const kit_box& d) {
    const double grow = dualres_image_margin(*s);
    dualres_grow_ct_box(s->ct_box, {d.x0 - grow, d.y0 - grow, d.x1 + grow, d.y1 + grow});
}

// Images that fail this test, such as stencils, count as linework: forwarded in the linework pass
// and dropped in the contone pass.
bool sampled(const kit_image* image) { return image->kind == KIT_IMAGE_SAMPLED && image->ncomponents > 0; }

int mark_preimage(kit_device* self, kit_image* image) {
    dualres_state* s = state_of(self);
    MarkState* m = mark_of(self);
    // Cleared ahead of every early return, so rows can't be paired with the copy of a previous
    // image.
    m->has_image = 0;
    if (s == nullptr) return kit_forward(&device_procs::preimage, self, image);
    if (!contone_pass(s)) {
        keep_marker_free(kit_current_gstate()->colour);
        if (!sampled(image)) return kit_forward(&device_procs::preimage, self, image);
        // A sampled image leaves only its outline, in the marker colour.
        if (image->outline != nullptr) {
            if (const int rc = mark_outline(self, image->outline); rc != 0) return rc;
        }
        // No message announced this image as contone. Setting the flag here makes mark_image and
        // mark_postimage swallow the rest of it, and the box is added because the page's contone
        // box may not cover it yet.
        if (s->object_contone == 0) {
            s->object_contone = 1;
            s->page_contone = 1;
            add_ct_box(s, image->device_box);
        }
        return KIT_REPLY_HANDLED;
    }
    if (!sampled(image)) return KIT_REPLY_HANDLED;
    m->image = *image;
    m->has_image = 1;
    // The change is made on the copy, so the recorded image keeps its own interpolate setting.
    if (s->ict != 0) m->image.interpolate = 1;
    const double scale = scale_of(s);
    if (scale != 1) {
        kit_matrix& t = m->image.matrix;
        // Multiplying all six entries applies the scale after the image's own mapping: at 0.5, a =
        // 50 and tx = 200 become 25 and 100.
        t = {t.a * scale, t.b * scale, t.c * scale, t.d * scale, t.tx * scale, t.ty * scale};
        const kit_box& d = image->device_box;
        m->image.device_box = {d.x0 * scale, d.y0 * scale, d.x1 * scale, d.y1 * scale};
        if (image->outline != nullptr) {
            kit_path* outline = dualres_scaled_path(image->outline, scale);
            if (outline == nullptr) return KIT_E_VMerror;
            // The slot owns the scaled outline; the image copy only points to it.
            set_path(m->outline, outline);
            m->image.outline = outline;
        }
    }
    return kit_forward(&device_procs::preimage, self, &m->image);
}

int mark_image(kit_device* self, kit_image* image, kit_image_row* row) {
    const dualres_state* s = state_of(self);
    MarkState* m = mark_of(self);
    if (s == nullptr) return kit_forward(&device_procs::image, self, image, row);
    if (!contone_pass(s)) return s->object_contone != 0 ? 0 : kit_forward(&device_procs::image, self, image, row);
    if (m->has_image == 0) return 0;
    // Each row carries its own matrix in linework pixels, so it is scaled like the image's, on a
    // copy that leaves the caller's row as it was.
    kit_image_row scaled = *row;
    const double scale = scale_of(s);
    kit_matrix& t = scaled.matrix;
    t = {t.a * scale, t.b * scale, t.c * scale, t.d * scale, t.tx * scale, t.ty * scale};
    return kit_forward(&device_procs::image, self, &m->image, &scaled);
}

int mark_postimage(kit_device* self, kit_image* image) {
    const dualres_state* s = state_of(self);
    MarkState* m = mark_of(self);
    // Read before the flag is cleared, because the choice between the copy and the caller's image
    // comes last.
    const int had_image = m->has_image;
    m->has_image = 0;
    set_path(m->outline, nullptr);
    if (s == nullptr) return kit_forward(&device_procs::postimage, self, image);
    if (!contone_pass(s) && s->object_contone != 0) return 0;
    return kit_forward(&device_procs::postimage, self, had_image != 0 ? &m->image : image);
}

// One body serves both shading kinds; Slot names the procedure to forward to.
template <kit_shading_proc device_procs::*Slot>
int mark_shading(kit_device* self, kit_shading* shading) {
    const dualres_state* s = state_of(self);
    if (s == nullptr) return kit_forward(Slot, self, shading);
    if (!contone_pass(s)) {
        if (s->object_contone == 0) return kit_forward(Slot, self, shading);
        kit_point corners[4];
        if (kit_shading_outline(shading, corners) != 0) return 0;
        kit_path* outline = dualres_polygon_path(corners, 4);
        if (outline == nullptr) return KIT_E_VMerror;
        const int rc = mark_outline(self, outline);
        kit_destroy(&outline->header);
        return rc;
    }
    if (s->object_contone == 0) return 0;
    kit_shading scaled = *shading;
    const double scale = scale_of(s);
    // The scale is the same in both directions, so one factor serves every coordinate. The
    // bounding box must follow, or it would no longer enclose the scaled shading.
    for (double& v : scaled.coords) v *= scale;
    scaled.bbox = {shading->bbox.x0 * scale, shading->bbox.y0 * scale, shading->bbox.x1 * scale,
                   shading->bbox.y1 * scale};
    return kit_forward(Slot, self, &scaled);
}

// Resets the object state before the page goes down, so the next page starts as linework until a
// message says otherwise.
int mark_page(kit_device* self) {
    if (dualres_state* s = state_of(self)) {
        s->object_contone = 0;
        s->object_mask = 255;
    }
    return kit_forward(&device_procs::page, self);
}

// Records the kind of the coming object, then passes the message on in either case, so the devices
// below see it too.
int mark_user(kit_device* self, uint32_t number, void* data, int length) {
    if (number == KIT_MSG_SPLIT_CT || number == KIT_MSG_SPLIT_LW) {
        if (dualres_state* s = state_of(self)) s->object_contone = number == KIT_MSG_SPLIT_CT ? 1 : 0;
    }
    return kit_forward_message(number, data, length, self);
}

int mark_init(kit_device* self) {
    // Zeroed memory gives null paths and has_image 0, which set_path relies on when it first fills
    // a slot.
    self->priv = kit_zalloc(sizeof(MarkState));
    return self->priv != nullptr ? 0 : KIT_E_VMerror;
}

// Does nothing when mark_init failed or on a second call, since priv is null then. The paths are
// released before the struct that holds them.
int mark_fini(kit_device* self) {
    if (MarkState* m = mark_of(self)) {
        set_path(m->scaled, nullptr);
        set_path(m->original, nullptr);
        set_path(m->outline, nullptr);
        kit_free(m);
        self->priv = nullptr;
    }
    return 0;
}

device_procs make_procs() {
    // Value initialisation leaves every slot not assigned below null.
    device_procs p{};
    p.flags = 2;
    p.color = mark_color;
    p.path = mark_path;
    p.shape = mark_shape;
    p.fill = mark_fill;
    p.stroke = mark_stroke;
    p.clip = mark_clip;
    p.text = mark_text;
    p.preimage = mark_preimage;
    p.postimage = mark_postimage;
    p.image = mark_image;
    p.init = mark_init;
    p.fini = mark_fini;
    p.page = mark_page;
    p.linear = mark_shading<&device_procs::linear>;
    p.radial = mark_shading<&device_procs::radial>;
    p.user = mark_user;
    return p;
}

}  // namespace

// The extern declaration in the header gives this const object external linkage. It is filled by a
// function call at start-up, so static initialisers elsewhere should not count on reading it.
const device_procs markdv_procs = make_procs();
