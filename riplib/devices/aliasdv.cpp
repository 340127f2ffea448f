/*
 * A device layer that softens the edges of contone objects. Each procedure passes its call on
 * through kit_forward or kit_forward_message; while collecting() holds, the areas of painted
 * objects are also joined into one region, the run. Path and shape calls remember the geometry,
 * and fill, stroke, image and shading calls turn it into area through add_union. anti_alias ramps
 * the run's edges into the band before an image starts and when the linework split begins. The
 * state hangs on the device's priv field from alias_init to alias_fini.
 */
#include "riplib/devices/aliasdv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "riplib/devices/dualres.h"
#include "riplib/devices/dualres_filter.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_paint.h"
#include "riplib/kit/api/kit_region.h"

namespace {

enum Mode { kContone = 1, kLinework = 2 };
enum Geometry { kNone, kPath, kArea };
enum Operation { kFill = 1, kStroke = 2 };

// The run of contone objects being collected. The union is the device's own
// (the device record's field stays unused).
struct AliasState {
    int mode;
    int geometry;
    kit_shape* clip;  // the clip in force as a region, made at the first need after each clip
    kit_path* path;   // the remembered path (playback keeps it until the next)
    kit_shape* area;  // the remembered area
    int painted;      // the last object was filled, stroked or shaded (not an image)
    int operation;
    float stroke_reach;  // half the width of the last stroke, in pixels
    kit_shape* run;      // the union of the run's areas
    int stop;            // ramps stop at ink, from the device's option at each page start
};

AliasState* alias_of(kit_device* self) { return static_cast<AliasState*>(self->priv); }

void drop(kit_shape*& shape) {
    if (shape != nullptr) kit_destroy(&shape->header);
    shape = nullptr;
}

void drop_geometry(AliasState* a) {
    if (a->path != nullptr) kit_destroy(&a->path->header);
    a->path = nullptr;
    drop(a->area);
    a->geometry = kNone;
}

// The device record and, while a band plays, its raster.
dualres_state* state_of(kit_device* self, const kit_band_rasters** bands = nullptr) {
    return dualres_state_of(self, bands);
}

// Collecting happens in the contone pass with a threshold.
bool collecting(const dualres_state* s) { return s != nullptr && s->pass == DUALRES_PASS_CT && s->act != 0; }

// Prints and returns, so the job goes on. The caller passes its own __LINE__, which makes the
// printed line that of the failed check.
void notice(unsigned line) { std::printf("assert at %s:%u failed\n", __FILE__, line); }

// The clip in force and, during an image, its outline (else the current
// path's area), as regions of the band.
int ask_clip(kit_device* self, kit_shape** clip, kit_shape** outline) {
    // The reply's regions belong to whoever asked: one the caller does not want is destroyed here,
    // the others pass to the caller. On failure both outputs stay untouched, so clip_copy leaves
    // a->clip empty and a later call asks again.
    kit_clip_reply reply{};
    if (const int rc = kit_forward_message(KIT_MSG_CLIP, &reply, int(sizeof reply), self); rc != 0) return rc;
    if (clip != nullptr) *clip = reply.clip;
    else if (reply.clip != nullptr) kit_destroy(&reply.clip->header);
    if (outline != nullptr) *outline = reply.outline;
    else if (reply.outline != nullptr) kit_destroy(&reply.outline->header);
    return 0;
}

int clip_copy(kit_device* self, AliasState* a) {
    if (a->clip != nullptr) return 0;
    return ask_clip(self, &a->clip, nullptr);
}

// The remembered object's area joins the run's union, cut to the clip.
int add_union(kit_device* self, AliasState* a) {
    if (a->run == nullptr && (a->run = kit_shape_new(0)) == nullptr) return KIT_E_VMerror;
    // A fill's area is the kit's, of the path it has; the others' are remembered.
    if (a->geometry == kNone && a->operation != kFill) notice(__LINE__);
    kit_shape* area = nullptr;
    if (a->geometry == kArea) {
        // Ownership moves to the local variable. With the field cleared, drop_geometry below
        // cannot destroy the region, which is still needed for the intersection.
        area = a->area;
        a->area = nullptr;
    } else if (a->operation == kFill) {
        if (const int rc = ask_clip(self, nullptr, &area); rc != 0) return rc;
    } else if (a->path != nullptr) {
        // A stroke's area: its path's box grown by half its width.
        const kit_box& b = a->path->bbox;
        // With a reach of 5, a box from 10.3 to 20.6 grows to 5.3 and 25.6 and is rounded outwards
        // to 5 and 26, so no touched pixel is left out.
        const double r = a->stroke_reach;
        const kit_box grown = {std::floor(b.x0 - r), std::floor(b.y0 - r), std::ceil(b.x1 + r), std::ceil(b.y1 + r)};
        area = kit_region_box(&grown);
    }
    drop_geometry(a);
    // Without an area there is nothing to join, and that is no error.
    if (area == nullptr) return 0;
    int rc = clip_copy(self, a);
    kit_shape* inside = rc == 0 ? kit_region_intersect(area, a->clip) : nullptr;
    kit_destroy(&area->header);
    if (rc != 0) return rc;
    // The union goes into a new region, and the old run is dropped only once that exists; when
    // memory runs out the run is still whole.
    kit_shape* joined = inside != nullptr ? kit_region_union(a->run, inside) : nullptr;
    drop(inside);
    if (joined == nullptr) return KIT_E_VMerror;
    drop(a->run);
    a->run = joined;
    return 0;
}

// The run is over: its edges are ramped into the band, and a new run begins.
int anti_alias(kit_device* self, AliasState* a, const dualres_state* s) {
    const kit_band_rasters* bands = nullptr;
    state_of(self, &bands);
    if (a->run != nullptr && !kit_region_empty(a->run) && bands != nullptr && bands->band.data != nullptr) {
        // The last object sets the ramp width for the whole run: acw after a fill, stroke or
        // shading, acw2 after an image. An image followed by a fill is therefore ramped with acw
        // throughout.
        const int width = a->painted != 0 ? s->acw : s->acw2;
        const kit_band* planes = bands->planes;
        if (bands->band.bits == 8 && planes != nullptr && planes->nplanes > 1) {
            // Separated planes: each plate's band is ramped alike.
            for (int p = 0; p < planes->nplanes; ++p) {
                kit_band_raster plane = bands->band;
                // The band starts at the same byte offset in each plane: if its data lies 4096
                // bytes into plane 0, plane p is ramped from 4096 bytes into its own data.
                plane.data = planes->planes[p].data + (bands->band.data - planes->planes[0].data);
                plane.stride = planes->planes[p].stride;
                aliasdv_ramp_edges(plane, a->run, s->act, width, a->stop != 0);
            }
        } else {
            aliasdv_ramp_edges(bands->band, a->run, s->act, width, a->stop != 0);
        }
    }
    // The run starts afresh even when nothing was ramped, for instance because no band is playing.
    drop(a->run);
    a->run = kit_shape_new(0);
    return a->run != nullptr ? 0 : KIT_E_VMerror;
}

int alias_path(kit_device* self, kit_path* path, int argument) {
    AliasState* a = alias_of(self);
    drop_geometry(a);
    if (path != nullptr) {
        // The device holds its own reference, which drop_geometry gives back through kit_destroy.
        a->path = reinterpret_cast<kit_path*>(kit_ref(&path->header));
        a->geometry = kPath;
    }
    return kit_forward(&device_procs::path, self, path, argument);
}

int alias_shape(kit_device* self, kit_shape* shape) {
    AliasState* a = alias_of(self);
    drop_geometry(a);
    if (shape != nullptr) {
        // drop_geometry destroys a->area, so the field takes the result of the union and not the
        // caller's shape. If that fails, the geometry stays kNone and the shape is still passed
        // on.
        a->area = kit_region_union(shape, nullptr);
        a->geometry = a->area != nullptr ? kArea : kNone;
    }
    return kit_forward(&device_procs::shape, self, shape);
}

int collect_painted(kit_device* self, int operation) {
    AliasState* a = alias_of(self);
    // Outside contone mode or the contone pass the object has been painted by now and is simply
    // not collected.
    if (a->mode != kContone || !collecting(state_of(self))) return 0;
    a->painted = 1;
    a->operation = operation;
    return add_union(self, a);
}

int alias_fill(kit_device* self, int rule) {
    // Painting comes first: an object whose fill failed does not join the run, and its error goes
    // back unchanged.
    const int rc = kit_forward(&device_procs::fill, self, rule);
    return rc != 0 ? rc : collect_painted(self, kFill);
}

int alias_stroke(kit_device* self, kit_stroke_params* stroke) {
    const kit_gstate* gs = kit_current_gstate();
    const double scale = std::max(std::hypot(gs->ctm.a, gs->ctm.b), std::hypot(gs->ctm.c, gs->ctm.d));
    // Half the width times the larger axis scale, plus one pixel: width 4 at scale 2 gives 0.5 * 4
    // * 2 + 1 = 5. Set before the stroke is forwarded, and read by add_union afterwards.
    alias_of(self)->stroke_reach = stroke != nullptr ? float(0.5 * stroke->width * scale + 1) : 1.0f;
    const int rc = kit_forward(&device_procs::stroke, self, stroke);
    return rc != 0 ? rc : collect_painted(self, kStroke);
}

int alias_clip(kit_device* self, int kind) {
    // The new clip has to be in force below before ask_clip fetches it.
    const int rc = kit_forward(&device_procs::clip, self, kind);
    AliasState* a = alias_of(self);
    if (rc != 0 || !collecting(state_of(self))) return rc;
    drop(a->run);
    a->run = kit_shape_new(0);
    drop_geometry(a);
    drop(a->clip);
    if (a->run == nullptr) return KIT_E_VMerror;
    return ask_clip(self, &a->clip, nullptr);
}

int alias_preimage(kit_device* self, kit_image* image) {
    AliasState* a = alias_of(self);
    const dualres_state* s = state_of(self);
    if (!collecting(s)) return kit_forward(&device_procs::preimage, self, image);
    // The earlier objects are finished before the image is painted, so they get the ramp width of
    // their own kind and not the image's.
    if (a->run != nullptr && !kit_region_empty(a->run)) {
        if (const int rc = anti_alias(self, a, s); rc != 0) return rc;
    }
    const int rc = kit_forward(&device_procs::preimage, self, image);
    if (rc != 0) return rc;
    // The image's outline as the kit paints it, cut to the clip.
    kit_shape* outline = nullptr;
    if (const int q = clip_copy(self, a); q != 0) return q;
    if (const int q = ask_clip(self, nullptr, &outline); q != 0) return q;
    drop_geometry(a);
    // With no outline the geometry stays kNone, and alias_postimage then adds nothing.
    if (outline != nullptr) {
        a->area = kit_region_intersect(outline, a->clip);
        kit_destroy(&outline->header);
        if (a->area == nullptr) return KIT_E_VMerror;
        a->geometry = kArea;
    }
    return 0;
}

int alias_postimage(kit_device* self, kit_image* image) {
    const int rc = kit_forward(&device_procs::postimage, self, image);
    AliasState* a = alias_of(self);
    if (rc != 0 || !collecting(state_of(self)) || a->geometry == kNone) return rc;
    // The area has waited since alias_preimage and joins the run only now that the image has ended
    // without an error. Clearing painted selects acw2 in anti_alias.
    a->painted = 0;
    a->operation = kFill;
    return add_union(self, a);
}

// Slot names the procedure to forward to, so linear and radial shadings share this code.
template <kit_shading_proc device_procs::*Slot>
int alias_shading(kit_device* self, kit_shading* shading) {
    const int rc = kit_complete_call(kit_forward(Slot, self, shading));
    AliasState* a = alias_of(self);
    if (rc != 0 || !collecting(state_of(self))) return rc;
    kit_point corners[4];
    // A shading without an outline is painted but not collected, and that is no error.
    if (kit_shading_outline(shading, corners) != 0) return 0;
    // Starts inside out, so the first corner sets all four sides. Corners (0,3), (4,0), (7,4) and
    // (3,7) give the box 0,0 to 7,7, which is larger than the tilted shape itself.
    kit_box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const kit_point& p : corners)
        box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    drop_geometry(a);
    a->area = kit_region_box(&box);
    if (a->area == nullptr) return KIT_E_VMerror;
    a->geometry = kArea;
    a->painted = 1;
    a->operation = kFill;
    return add_union(self, a);
}

int alias_user(kit_device* self, uint32_t number, void* data, int length) {
    AliasState* a = alias_of(self);
    switch (number) {
    case KIT_MSG_SPLIT_CT: a->mode = kContone; break;
    case KIT_MSG_SPLIT_LW:
        // The contone part is over: its run is ramped before the mode changes and before the
        // message reaches the next device.
        if (const dualres_state* s = state_of(self); collecting(s) && a->run != nullptr) {
            if (const int rc = anti_alias(self, a, s); rc != 0) return rc;
        }
        a->mode = kLinework;
        break;
    case KIT_MSG_SPLIT_ON:
    case KIT_MSG_SPLIT_OFF: a->mode = kLinework; break;
    default: return kit_forward_message(number, data, length, self);
    }
    // The device record gets a copy of the mode before the split message is passed on.
    if (dualres_state* s = state_of(self)) s->alias_mode = a->mode;
    return kit_forward_message(number, data, length, self);
}

int alias_page(kit_device* self) {
    AliasState* a = alias_of(self);
    // Nothing collected on the previous page may reach the new one. The stop option is read once
    // here and holds for the whole page.
    drop(a->run);
    drop(a->clip);
    drop_geometry(a);
    if (const dualres_state* s = state_of(self)) {
        a->run = kit_shape_new(0);
        if (a->run == nullptr) return KIT_E_VMerror;
        a->stop = s->astop;
    }
    return kit_forward(&device_procs::page, self);
}

int alias_init(kit_device* self) {
    // Zeroed memory matters: the drop functions take a null pointer to mean that there is nothing
    // to destroy.
    auto* a = static_cast<AliasState*>(kit_zalloc(sizeof(AliasState)));
    if (a == nullptr) return KIT_E_VMerror;
    // Fills and strokes are not collected until KIT_MSG_SPLIT_CT changes the mode.
    a->mode = kLinework;
    a->stop = 1;
    self->priv = a;
    return 0;
}

int alias_fini(kit_device* self) {
    // A null priv, as after a failed init or an earlier fini, is passed over.
    if (AliasState* a = alias_of(self)) {
        drop(a->run);
        drop(a->clip);
        drop_geometry(a);
        kit_free(a);
        self->priv = nullptr;
    }
    return 0;
}

// Slots not named here stay null from the empty initialiser.
device_procs make_procs() {
    device_procs p{};
    p.flags = 2;
    p.path = alias_path;
    p.shape = alias_shape;
    p.fill = alias_fill;
    p.stroke = alias_stroke;
    p.clip = alias_clip;
    p.preimage = alias_preimage;
    p.postimage = alias_postimage;
    p.init = alias_init;
    p.fini = alias_fini;
    p.page = alias_page;
    p.linear = alias_shading<&device_procs::linear>;
    p.radial = alias_shading<&device_procs::radial>;
    p.user = alias_user;
    return p;
}

}  // namespace

const device_procs aliasdv_procs = make_procs();
