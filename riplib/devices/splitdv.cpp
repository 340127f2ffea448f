/*
 * Holds painted objects back in a ring until it is known whether they form a vignette, a run of
 * like objects whose colour moves in small steps. The colour, geometry and fill or stroke calls
 * fill one slot between them; the operation completes the object, and vignette_step compares it
 * with the one before. A run that fills the ring is announced to the next device as contone, and
 * shorter runs and single objects leave in the mode in force, normally linework. Text, clips,
 * patterns, images and shadings empty the ring first, which keeps the painting order. The procs
 * share the SplitState in the device's priv.
 */
#include "riplib/devices/splitdv.h"

#include <cstdio>
#include <cstdlib>

#include "riplib/devices/dualres_colour.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_memory.h"
#include "riplib/kit/api/kit_messages.h"
#include "riplib/kit/api/kit_records.h"

namespace {

// Bits of SavedObject::flags, set as the parts of an object arrive. No bits set marks the slot as
// empty.
enum SlotFlags { kSavedColour = 1, kSavedGeometry = 2, kSavedOperation = 4 };
enum Geometry { kNoGeometry, kPath, kShape };
enum Operation { kNoOperation, kFill, kStroke, kText };
// kModeNone equals neither of the modes that are sent, so after it the next send_mode always sends
// its message.
enum Mode { kModeNone = 0, kModeContone = 1, kModeLinework = 2 };

// The painting parameters the kit compares when it tells whether two objects
// paint alike: all of them.
constexpr uint32_t kPaintCompareMask = 0x4BFF;

// One saved object. The graphics state is kept as it was when the colour and
// when the operation came, so that released objects are recorded as if they
// had passed at once (colour, painting parameters, matrix, stroke).
struct SavedObject {
    int flags;
    int reason;            // of the colour call
    kit_gstate colour_gs;  // at the colour call
    // The operation call overwrites the snapshot of the geometry call, so a finished object passes
    // both its geometry and its operation in the later state. The earlier snapshot is used only
    // when the object is released before its operation came.
    kit_gstate paint_gs;   // at the geometry or operation call
    int geometry;          // Geometry
    kit_path* path;        // counted
    int path_argument;
    kit_shape* shape;           // counted
    int operation;              // Operation
    int rule;                   // fill
    kit_stroke_params* stroke;  // counted
    kit_text* text;             // borrowed: text leaves at once
    int text_argument;
};

// The saved objects occupy count slots from oldest on, modulo capacity. While an object is being
// built, current is the last of those slots and is already counted; once its operation is saved,
// current moves to the slot after it.
struct SplitState {
    int enabled;
    int mode;
    int capacity;
    int count;
    // In steps of 256 of a 16-bit colour component, one limit per component.
    int tolerance[4];
    SavedObject* slots;
    int current;  // being filled
    int oldest;   // released next
};

SplitState* state_of(kit_device* self) { return static_cast<SplitState*>(self->priv); }

// Only reports: the callers carry on after it.
void notice(unsigned line) { std::printf("assert at %s:%u failed\n", __FILE__, line); }

// Gives back the references taken when the object was saved; the text is borrowed and is left
// alone. The reset also zeroes flags, which makes the slot empty again for take_slot.
void clear_slot(SavedObject& s) {
    if (s.path != nullptr) kit_destroy(&s.path->header);
    if (s.shape != nullptr) kit_destroy(&s.shape->header);
    if (s.stroke != nullptr) kit_destroy(&s.stroke->header);
    s = SavedObject{};
}

bool erase_colour() { return kit_current_gstate()->colour.erase != 0; }

// Tells the next device of a mode only when it changes, so callers may ask for the same mode
// repeatedly. A mode message affects what is forwarded after it, so its order against release
// matters.
int send_mode(kit_device* self, int mode) {
    SplitState* st = state_of(self);
    if (st->mode == mode) return 0;
    st->mode = mode;
    return kit_forward_message(mode == kModeContone ? KIT_MSG_SPLIT_CT : KIT_MSG_SPLIT_LW, nullptr, 0, self);
}

// Passes one saved object down in the graphics state it came in.
int pass_object(kit_device* self, SavedObject& s) {
    kit_gstate* gs = kit_current_gstate();
    int rc = 0;
    // An object may have any subset of its parts: a colour with nothing painted sends only the
    // colour calls, and an operation whose geometry was already forwarded sends only the
    // operation.
    if (s.flags & kSavedColour) {
        *gs = s.colour_gs;
        rc = kit_forward(&device_procs::extra2, self, intptr_t(0));
        if (rc == 0) rc = kit_forward(&device_procs::color, self, s.reason);
        if (rc != 0) return rc;
    }
    if (s.geometry != kNoGeometry) {
        *gs = s.paint_gs;
        rc = s.geometry == kPath ? kit_forward(&device_procs::path, self, s.path, s.path_argument)
                                 : kit_forward(&device_procs::shape, self, s.shape);
        if (rc != 0) return rc;
    }
    if (s.operation != kNoOperation) {
        *gs = s.paint_gs;
        rc = kit_forward(&device_procs::extra2, self, intptr_t(0));
        if (rc != 0) return rc;
        switch (s.operation) {
        case kFill: rc = kit_forward(&device_procs::fill, self, s.rule); break;
        case kStroke:
            // The state is made to point at the stroke parameters this slot holds a reference to,
            // the same ones the call passes.
            gs->stroke = s.stroke;
            rc = kit_forward(&device_procs::stroke, self, s.stroke);
            break;
        default: rc = kit_forward(&device_procs::text, self, s.text, s.text_argument); break;
        }
    }
    return rc;
}

// Releases the n oldest saved objects in their order; the interpreter's
// graphics state is put back afterwards.
int release(kit_device* self, int n) {
    SplitState* st = state_of(self);
    kit_gstate* gs = kit_current_gstate();
    // pass_object overwrites the live graphics state, so a copy is kept and put back after the
    // loop, also when an object failed.
    const kit_gstate kept = *gs;
    int rc = 0;
    for (int i = 0; i < n && st->count > 0 && rc == 0; ++i) {
        SavedObject& s = st->slots[st->oldest];
        rc = pass_object(self, s);
        // The slot is cleared even when passing failed, so a failed object is not sent a second
        // time. The objects behind it stay saved.
        clear_slot(s);
        st->oldest = (st->oldest + 1) % st->capacity;
        --st->count;
    }
    *gs = kept;
    return rc;
}

// Everything saved leaves, then linework holds.
int release_all(kit_device* self) {
    SplitState* st = state_of(self);
    if (st->slots == nullptr) return 0;
    // The objects leave in the mode in force, and linework is sent only after them. The tail of a
    // vignette already announced as contone therefore still goes out as contone.
    const int rc = release(self, st->count);
    // A release that failed leaves the ring where it stopped.
    if (rc == 0) st->current = st->oldest;
    return rc != 0 ? rc : send_mode(self, kModeLinework);
}

bool slot_empty(const SavedObject& s) { return s.flags == 0; }

// The slot to save into, counted when it was empty; NULL when the ring has no room.
SavedObject* take_slot(SplitState* st) {
    // A slot already begun is handed back without counting again, so the colour, geometry and
    // operation of one object add one to count.
    SavedObject& s = st->slots[st->current];
    if (slot_empty(s)) {
        if (st->count >= st->capacity) {
            std::printf("Error, exceeded saved object stack\n");
            return nullptr;
        }
        ++st->count;
    }
    return &s;
}

// Also false while the erase colour is set, so such painting goes straight down instead of into
// the ring.
bool enabled(kit_device* self) {
    return state_of(self)->enabled != 0 && state_of(self)->slots != nullptr && !erase_colour();
}

// An object that came without a colour call of its own was painted in the colour of its painting
// state.
const kit_colour& colour_of(const SavedObject& s) {
    return (s.flags & kSavedColour) != 0 ? s.colour_gs.colour : s.paint_gs.colour;
}

// Whether the newer object steps on from the older one as a vignette does.
bool steps_on(const SplitState& st, const SavedObject& older, const SavedObject& newer) {
    if ((newer.flags & kSavedColour) == 0) return false;
    const kit_colour& a = colour_of(older);
    const kit_colour& b = newer.colour_gs.colour;
    if (a.name != b.name) return false;
    uint16_t ca[4], cb[4];
    dualres_colour_components(a, ca);
    dualres_colour_components(b, cb);
    // The same colour is no step: the first two components must differ.
    if (ca[0] == cb[0] && ca[1] == cb[1]) return false;
    for (int i = 0; i < 4; ++i) {
        // The shift drops the low byte of the difference. With a tolerance of 3, a difference of
        // 1023 gives 3 and passes, while 1024 gives 4 and ends the run.
        if ((std::abs(int(ca[i]) - int(cb[i])) >> 8) > st.tolerance[i]) return false;
    }
    if (older.geometry != newer.geometry || older.operation != newer.operation) return false;
    if (!kit_paint_params_equal(&older.paint_gs.paint, &newer.paint_gs.paint, kPaintCompareMask)) return false;
    // Paths with charpath set do not continue a run, even when everything else matches.
    return !(newer.geometry == kPath && newer.path != nullptr && newer.path->charpath != 0);
}

// Called once the current object is complete. With four slots, objects 1 to 4 in steps fill the
// ring: contone is sent, 1 to 3 leave and 4 stays to be compared with 5. Object 7 fills it again
// and 4 to 6 leave. If 8 breaks the run, 7 leaves still as contone, then linework is sent and 8
// stays. A run broken before the ring is full gets no contone message.
int vignette_step(kit_device* self) {
    SplitState* st = state_of(self);
    int rc = 0;
    if (st->count > 1) {
        const SavedObject& newer = st->slots[st->current];
        // Adding capacity before subtracting keeps the index from going negative: with capacity 4
        // and current 0 the older slot is 3.
        const SavedObject& older = st->slots[(st->current + st->capacity - 1) % st->capacity];
        if (!steps_on(*st, older, newer)) {
            // The newest object is kept back, because it may be the start of the next run.
            rc = release(self, st->count - 1);
            if (rc == 0) rc = send_mode(self, kModeLinework);
        } else if (st->count == st->capacity) {
            // The message must precede the release, so that the first objects of the run already
            // arrive as contone.
            rc = send_mode(self, kModeContone);
            if (rc == 0) rc = release(self, st->count - 1);
        }
    }
    st->current = (st->current + 1) % st->capacity;
    return rc;
}

int split_color(kit_device* self, int reason) {
    if (!enabled(self)) {
        const int rc = send_mode(self, kModeLinework);
        return rc != 0 ? rc : kit_forward(&device_procs::color, self, reason);
    }
    SplitState* st = state_of(self);
    // A begun slot here means a colour came with no operation since the last one. What is saved is
    // passed on, the earlier colour call included, and the new object starts in an empty ring.
    if (!slot_empty(st->slots[st->current])) {
        if (const int rc = release_all(self); rc != 0) return rc;
    }
    SavedObject* s = take_slot(st);
    if (s == nullptr) return KIT_E_VMerror;
    s->flags |= kSavedColour;
    s->reason = reason;
    s->colour_gs = *kit_current_gstate();
    return 0;
}

// Saves the geometry of the object being built; a second geometry before its
// operation releases everything and goes on at once.
int save_geometry(kit_device* self, int kind, kit_path* path, int argument, kit_shape* shape) {
    // Expects enabled() to have been checked, since it uses the slots directly. A colour saved
    // just before shares the slot with this geometry.
    SplitState* st = state_of(self);
    SavedObject& current = st->slots[st->current];
    if ((current.flags & (kSavedGeometry | kSavedOperation)) != 0) {
        if ((current.flags & kSavedGeometry) != 0 && (current.flags & kSavedOperation) == 0) notice(__LINE__);
        if (const int rc = release_all(self); rc != 0) return rc;
        return kind == kPath ? kit_forward(&device_procs::path, self, path, argument)
                             : kit_forward(&device_procs::shape, self, shape);
    }
    SavedObject* s = take_slot(st);
    if (s == nullptr) return KIT_E_VMerror;
    s->flags |= kSavedGeometry;
    s->geometry = kind;
    s->paint_gs = *kit_current_gstate();
    if (kind == kPath) {
        s->path = path;
        s->path_argument = argument;
        // The reference keeps the path alive until clear_slot, as the object may be released many
        // calls later.
        if (path != nullptr) kit_ref(&path->header);
    } else {
        s->shape = shape;
        if (shape != nullptr) kit_ref(&shape->header);
    }
    return 0;
}

int split_path(kit_device* self, kit_path* path, int argument) {
    if (!enabled(self)) return kit_forward(&device_procs::path, self, path, argument);
    return save_geometry(self, kPath, path, argument, nullptr);
}

int split_shape(kit_device* self, kit_shape* shape) {
    if (!enabled(self)) return kit_forward(&device_procs::shape, self, shape);
    return save_geometry(self, kShape, nullptr, 0, shape);
}

// Completes the object in the current slot and lets vignette_step decide what leaves. Geometry
// that save_geometry forwarded at once leaves no mark in the slot, so the operation is then saved
// alone and follows that geometry down when it is released.
int save_operation(kit_device* self, int operation, int rule, kit_stroke_params* stroke) {
    SplitState* st = state_of(self);
    SavedObject& current = st->slots[st->current];
    if ((current.flags & kSavedOperation) != 0) {
        notice(__LINE__);
        if (const int rc = release_all(self); rc != 0) return rc;
        return operation == kFill ? kit_forward(&device_procs::fill, self, rule)
                                  : kit_forward(&device_procs::stroke, self, stroke);
    }
    if ((current.flags & kSavedGeometry) == 0) {
        notice(__LINE__);
        std::printf("cgr->saved does not have SAVE_ROP and does not have SAVE_GEOM\n");
    }
    SavedObject* s = take_slot(st);
    if (s == nullptr) return KIT_E_VMerror;
    s->flags |= kSavedOperation;
    s->operation = operation;
    s->rule = rule;
    s->paint_gs = *kit_current_gstate();
    // Only strokes bring parameters; for a fill the slot's pointer stays null.
    if (stroke != nullptr) s->stroke = reinterpret_cast<kit_stroke_params*>(kit_ref(&stroke->header));
    return vignette_step(self);
}

int split_fill(kit_device* self, int rule) {
    if (!enabled(self)) return kit_forward(&device_procs::fill, self, rule);
    return save_operation(self, kFill, rule, nullptr);
}

int split_stroke(kit_device* self, kit_stroke_params* stroke) {
    if (!enabled(self)) return kit_forward(&device_procs::stroke, self, stroke);
    return save_operation(self, kStroke, 0, stroke);
}

// Text is never part of a vignette: what is saved leaves before it, and the
// text leaves at once, as linework.
int split_text(kit_device* self, kit_text* text, int argument) {
    if (!enabled(self)) return kit_forward(&device_procs::text, self, text, argument);
    SplitState* st = state_of(self);
    if (int rc = release_all(self); rc != 0) return rc;
    // Going through the ring gives the text the same state switch and extra2 call as other
    // operations. The slot must be emptied before this function returns, because the text pointer
    // is not counted.
    SavedObject* s = take_slot(st);
    if (s == nullptr) return KIT_E_VMerror;
    s->flags |= kSavedOperation;
    s->operation = kText;
    s->text = text;
    s->text_argument = argument;
    s->paint_gs = *kit_current_gstate();
    st->current = (st->current + 1) % st->capacity;
    return release_all(self);
}

int split_clip(kit_device* self, int kind) {
    if (enabled(self)) {
        // The saved objects were painted under the old clip, so they must reach the next device
        // before the new one does.
        if (const int rc = release_all(self); rc != 0) return rc;
    }
    return kit_forward(&device_procs::clip, self, kind);
}

int split_setpattern(kit_device* self, kit_pattern* pattern) {
    if (enabled(self)) {
        if (const int rc = release_all(self); rc != 0) return rc;
    }
    return kit_forward(&device_procs::setpattern, self, pattern);
}

int split_preimage(kit_device* self, kit_image* image) {
    if (enabled(self)) {
        if (int rc = release_all(self); rc != 0) return rc;
        const bool sampled = image->kind == KIT_IMAGE_SAMPLED && image->ncomponents > 0;
        // This has to follow release_all, which ends by sending linework and would undo a contone
        // sent earlier.
        if (const int rc = send_mode(self, sampled ? kModeContone : kModeLinework); rc != 0) return rc;
    }
    return kit_forward(&device_procs::preimage, self, image);
}

int split_postimage(kit_device* self, kit_image* image) {
    // The end of the image is forwarded before the mode goes back, so it still falls under the
    // image's mode.
    const int rc = kit_forward(&device_procs::postimage, self, image);
    if (rc != 0 || !enabled(self) || state_of(self)->mode == kModeLinework) return rc;
    return release_all(self);
}

// The slot is a template argument, so one body serves both the linear and the radial proc. When
// enabled, each step runs only if those before it returned 0, and linework returns after the
// shading is done.
template <kit_shading_proc device_procs::*Slot>
int split_shading(kit_device* self, kit_shading* shading) {
    if (!enabled(self)) return kit_forward(Slot, self, shading);
    int rc = release_all(self);
    if (rc == 0) rc = send_mode(self, kModeContone);
    if (rc == 0) rc = kit_complete_call(kit_forward(Slot, self, shading));
    if (rc == 0) rc = release_all(self);
    return rc;
}

int split_user(kit_device* self, uint32_t number, void* data, int length) {
    SplitState* st = state_of(self);
    if (number >= 0x20200 && number <= 0x202FF) {
        switch (number) {
        // A mode message from above is only noted here and forwarded below. Noting it keeps
        // send_mode from repeating a mode the next device already has.
        case KIT_MSG_SPLIT_CT: st->mode = kModeContone; break;
        case KIT_MSG_SPLIT_LW: st->mode = kModeLinework; break;
        case KIT_MSG_SPLIT_ON:
            st->enabled = 1;
            st->mode = kModeLinework;
            break;
        case KIT_MSG_SPLIT_OFF:
            // What is saved would otherwise never leave: it goes first.
            if (st->enabled != 0) {
                if (const int rc = release_all(self); rc != 0) return rc;
            }
            st->enabled = 0;
            // With no mode recorded, the next colour call, which goes through send_mode even when
            // splitting is off, sends linework once.
            st->mode = kModeNone;
            break;
        default: return 0;  // the rest of the split's numbers end here
        }
    } else if ((number == KIT_MSG_RELEASE || number == KIT_MSG_GROUP) && st->enabled != 0) {
        // A transparency group's bounds keep their place among the objects.
        if (const int rc = release_all(self); rc != 0) return rc;
    }
    return kit_forward_message(number, data, length, self);
}

// Each page starts with an empty ring; what a failed page left saved is dropped.
int split_page(kit_device* self) {
    SplitState* st = state_of(self);
    for (int i = 0; i < st->capacity; ++i) clear_slot(st->slots[i]);
    st->count = st->current = st->oldest = 0;
    // Installation leaves enabled at zero, so saving starts with the first page, and a split
    // turned off by message is on again at the next one.
    st->enabled = 1;
    return kit_forward(&device_procs::page, self);
}

// Saved objects are dropped, not passed on; only their references are given back. Clearing priv
// makes a second call return at once.
int split_fini(kit_device* self) {
    SplitState* st = state_of(self);
    if (st == nullptr) return 0;
    for (int i = 0; i < st->capacity; ++i) clear_slot(st->slots[i]);
    kit_free(st->slots);
    kit_free(st);
    self->priv = nullptr;
    return 0;
}

device_procs make_procs() {
    device_procs p{};
    p.color = split_color;
    p.path = split_path;
    p.shape = split_shape;
    p.fill = split_fill;
    p.stroke = split_stroke;
    p.clip = split_clip;
    p.text = split_text;
    p.preimage = split_preimage;
    p.postimage = split_postimage;
    p.fini = split_fini;
    p.page = split_page;
    p.setpattern = split_setpattern;
    p.linear = split_shading<&device_procs::linear>;
    p.radial = split_shading<&device_procs::radial>;
    p.user = split_user;
    return p;
}

// One table for all devices of this kind; what differs between them lives in priv.
const device_procs kSplitProcs = make_procs();

}  // namespace

int splitdv_install(kit_chain* chain, int capacity, int tolerance, kit_device** out) {
    auto* st = static_cast<SplitState*>(kit_zalloc(sizeof(SplitState)));
    if (st == nullptr) return KIT_E_VMerror;
    // A ring of no slots could save nothing: one slot at least.
    st->capacity = capacity > 0 ? capacity : 1;
    // Recorded without a message, so the first linework request sends nothing.
    st->mode = kModeLinework;
    for (int& t : st->tolerance) t = tolerance;
    // Zeroed memory matters here: flags of 0 make every slot empty, and null pointers give
    // clear_slot nothing to release.
    st->slots = static_cast<SavedObject*>(kit_zalloc(sizeof(SavedObject) * size_t(st->capacity)));
    if (st->slots == nullptr) {
        kit_free(st);
        return KIT_E_VMerror;
    }
    const int rc = kit_install(chain, &kSplitProcs, st, out);
    // On failure the state still belongs to this function and is freed here; after success
    // split_fini frees it.
    if (rc != 0) {
        kit_free(st->slots);
        kit_free(st);
    }
    return rc;
}
