#include "riplib/devices/platedv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "riplib/api/kelv3nt.h"
#include "riplib/devices/dualres.h"
#include "riplib/devices/dualres_colour.h"
#include "riplib/devices/dualres_filter.h"
#include "riplib/filters/comment_keys.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_queries.h"

namespace {

// Set while the kit paints its erase colour; the first ordinary colour after
// it is not collected (its pixels join the palette when the lines are mapped).
int g_erase_pending = 0;

enum ColourResend { kResendNone = 0, kResendPending = 1, kResendDone = 2 };
enum { kAliasLinework = 2 };

dualres_state* state_of(kit_device* self) { return dualres_state_of(self); }

void forget(dualres_state* s) {
    if (s->last_path != nullptr) kit_destroy(&s->last_path->header);
    if (s->last_shape != nullptr) kit_destroy(&s->last_shape->header);
    s->last_path = nullptr;
    s->last_shape = nullptr;
}

int plate_user(kit_device* self, uint32_t number, void* data, int length);

// The mark goes through the device's own message procedure, so the record
// follows it before it is recorded.
int mark(kit_device* self, uint32_t number) { return plate_user(self, number, nullptr, 0); }

// Collects an ordinary linework colour into the palette (from its first
// colour entry on, after the reserved ones).
void collect(dualres_state* s, const kit_colour& colour) {
    uint16_t components[4];
    dualres_colour_components(colour, components);
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = dualres_colour_byte(components[i]);
    for (int i = DUALRES_RESERVED_ENTRIES - 1; i < s->palette_count; ++i) {
        if (std::memcmp(s->lw_palette[i].colour, bytes, 4) == 0) return;
    }
    if (s->palette_count >= DUALRES_PALETTE_ENTRIES) {
        s->palette_overflow = 1;
        return;
    }
    lw_palette_entry& e = s->lw_palette[s->palette_count++];
    std::memcpy(e.colour, bytes, 4);
    e.type = DUALRES_OPAQUE;
    e.key = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

int plate_color(kit_device* self, int reason) {
    const kit_colour& colour = kit_current_gstate()->colour;
    if (dualres_state* s = state_of(self)) {
        if (colour.erase != 0) {
            g_erase_pending = 1;
        } else if (g_erase_pending != 0) {
            g_erase_pending = 0;
            s->colour_resend = kResendDone;
        } else if (s->object_contone == 0) {
            s->colour_resend = kResendDone;
            if (colour.name == nullptr) collect(s, colour);
        }
    }
    return kit_forward(&device_procs::color, self, reason);
}

int plate_path(kit_device* self, kit_path* path, int argument) {
    if (dualres_state* s = state_of(self)) {
        forget(s);
        if (path != nullptr) s->last_path = reinterpret_cast<kit_path*>(kit_ref(&path->header));
    }
    return kit_forward(&device_procs::path, self, path, argument);
}

int plate_shape(kit_device* self, kit_shape* shape) {
    if (dualres_state* s = state_of(self)) {
        forget(s);
        if (shape != nullptr) s->last_shape = reinterpret_cast<kit_shape*>(kit_ref(&shape->header));
    }
    return kit_forward(&device_procs::shape, self, shape);
}

// Linework, and the colour sent again when a shading changed the kit's
// current colour since it was last sent.
int mark_linework(kit_device* self, bool only_outside_alias) {
    if (const int rc = mark(self, KIT_MSG_SPLIT_LW); rc != 0) return rc;
    dualres_state* s = state_of(self);
    if (s == nullptr || s->colour_resend != kResendPending) return 0;
    if (only_outside_alias && s->alias_mode != kAliasLinework) return 0;
    const int rc = plate_color(self, 0);
    s->colour_resend = kResendDone;
    return rc;
}

void add_ct_box(kit_device* self, dualres_state* s, kit_box box);

// A fill or stroke of a run that splitdv announced as contone (a vignette)
// stays contone: its box joins the contone box. Any other is linework.
bool stays_contone(kit_device* self, const kit_stroke_params* stroke) {
    dualres_state* s = state_of(self);
    if (s == nullptr || s->object_contone == 0) return false;
    kit_box box{1, 1, 0, 0};
    if (s->last_shape != nullptr) {
        box = s->last_shape->bbox;
    } else if (s->last_path != nullptr) {
        const kit_box& b = s->last_path->bbox;
        double rx = 0, ry = 0;
        if (stroke != nullptr) {
            const kit_matrix& m = kit_current_gstate()->ctm;
            rx = 0.5 * stroke->width * (std::fabs(m.a) + std::fabs(m.c));
            ry = 0.5 * stroke->width * (std::fabs(m.b) + std::fabs(m.d));
        }
        box = {std::floor(b.x0 - rx), std::floor(b.y0 - ry), std::ceil(b.x1 + rx), std::ceil(b.y1 + ry)};
    }
    add_ct_box(self, s, box);
    return true;
}

int plate_fill(kit_device* self, int rule) {
    if (!stays_contone(self, nullptr)) {
        if (const int rc = mark_linework(self, true); rc != 0) return rc;
    }
    return kit_forward(&device_procs::fill, self, rule);
}

int plate_stroke(kit_device* self, kit_stroke_params* stroke) {
    if (!stays_contone(self, stroke)) {
        if (const int rc = mark_linework(self, true); rc != 0) return rc;
    }
    return kit_forward(&device_procs::stroke, self, stroke);
}

int plate_text(kit_device* self, kit_text* text, int argument) {
    if (const int rc = mark_linework(self, false); rc != 0) return rc;
    return kit_forward(&device_procs::text, self, text, argument);
}

// Grows the contone box by a device box, cut to the box the clips leave.
void add_ct_box(kit_device* self, dualres_state* s, kit_box box) {
    kit_clip_reply clip{};
    if (kit_forward_message(KIT_MSG_CLIP, &clip, int(sizeof clip), self) == 0) {
        if (clip.clip != nullptr) kit_destroy(&clip.clip->header);
        if (clip.outline != nullptr) kit_destroy(&clip.outline->header);
        box = {std::max(box.x0, clip.box.x0), std::max(box.y0, clip.box.y0), std::min(box.x1, clip.box.x1),
               std::min(box.y1, clip.box.y1)};
    }
    dualres_grow_ct_box(s->ct_box, box);
}

int plate_preimage(kit_device* self, kit_image* image) {
    const bool contone = image->kind != KIT_IMAGE_STENCIL && image->ncomponents >= 1;
    if (const int rc = mark(self, contone ? KIT_MSG_SPLIT_CT : KIT_MSG_SPLIT_LW); rc != 0) return rc;
    if (dualres_state* s = state_of(self); contone && s != nullptr) {
        // The anti-alias ramps reach beyond the image: so does its box.
        const double grow = dualres_image_margin(*s);
        const kit_box& d = image->device_box;
        add_ct_box(self, s, {d.x0 - grow, d.y0 - grow, d.x1 + grow, d.y1 + grow});
    }
    return kit_forward(&device_procs::preimage, self, image);
}

// The image ends before the run of contone objects does: recorded the other
// way round, the anti-alias device would close the run without the image, and
// an image that ends its page would get no ramps at all.
int plate_postimage(kit_device* self, kit_image* image) {
    if (const int rc = kit_forward(&device_procs::postimage, self, image); rc != 0) return rc;
    return mark(self, KIT_MSG_SPLIT_LW);
}

template <kit_shading_proc device_procs::*Slot>
int plate_shading(kit_device* self, kit_shading* shading) {
    if (dualres_state* s = state_of(self)) {
        kit_point corners[4];
        if (kit_shading_outline(shading, corners) != 0) return KIT_E_VMerror;
        kit_box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const kit_point& p : corners)
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        add_ct_box(self, s, box);
    }
    int rc = mark(self, KIT_MSG_SPLIT_CT);
    if (rc == 0) rc = kit_complete_call(kit_forward(Slot, self, shading));
    if (rc == 0) rc = mark(self, KIT_MSG_SPLIT_LW);
    // The shading leaves the kit's current colour changed: the next linework
    // object sends its colour again.
    if (dualres_state* s = state_of(self)) s->colour_resend = kResendPending;
    return rc;
}

int plate_setpattern(kit_device* self, kit_pattern* pattern) {
    dualres_state* s = state_of(self);
    if (s != nullptr && s->autolw != 0) s->fmtoptions |= KELV_FMT_WRITEHC;
    return kit_forward(&device_procs::setpattern, self, pattern);
}

int plate_page(kit_device* self) {
    if (dualres_state* s = state_of(self)) {
        s->ct_box = {1, 0, 0, 0};
        forget(s);
        if (const int rc = mark(self, KIT_MSG_SPLIT_LW); rc != 0) return rc;
        s->page_contone = 0;
        dualres_palette_reset(s);
    }
    return kit_forward(&device_procs::page, self);
}

void take_plate_color(dualres_state* s, const char* text, int length) {
    const char* value = nullptr;
    size_t value_length = 0;
    if (!plate_color_value(text, size_t(length), 1, &value, &value_length)) return;
    value_length = std::min(value_length, size_t(DUALRES_PLATE_COLOR_MAX));
    std::memcpy(s->plate_color, value, value_length);
    s->plate_color[value_length] = '\0';
}

int plate_user(kit_device* self, uint32_t number, void* data, int length) {
    dualres_state* s = number == KIT_MSG_PAGE_DEVICE || number == KIT_MSG_CLIP ? nullptr : state_of(self);
    if (s != nullptr) {
        switch (number) {
        case KIT_MSG_COMMENT:
            if (data != nullptr && length > 0) take_plate_color(s, static_cast<const char*>(data), length);
            break;
        case KIT_MSG_SPLIT_CT:
            ++s->page_contone;
            s->object_contone = 1;
            break;
        case KIT_MSG_SPLIT_LW: s->object_contone = 0; break;
        default: break;
        }
    }
    return kit_forward_message(number, data, length, self);
}

device_procs make_procs() {
    device_procs p{};
    p.flags = 2;
    p.color = plate_color;
    p.path = plate_path;
    p.shape = plate_shape;
    p.fill = plate_fill;
    p.stroke = plate_stroke;
    p.text = plate_text;
    p.preimage = plate_preimage;
    p.postimage = plate_postimage;
    p.page = plate_page;
    p.setpattern = plate_setpattern;
    p.linear = plate_shading<&device_procs::linear>;
    p.radial = plate_shading<&device_procs::radial>;
    p.user = plate_user;
    return p;
}

const device_procs kPlateProcs = make_procs();

}  // namespace

int platedv_install(kit_chain* chain, kit_device** out) {
    g_erase_pending = 0;
    return kit_install(chain, &kPlateProcs, nullptr, out);
}
