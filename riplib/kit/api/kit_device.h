#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_guard.h"
#include "riplib/kit/api/kit_records.h"

// Devices and the device chain. A chain runs from its top device down to the
// output device; the kit calls, for each slot, the first device from the top
// whose slot is set. A filter does its work and passes the call on with
// kit_forward; an empty slot is skipped; a slot set to kelv_zero_proc ends the
// call there with 0.

struct kit_device;

// Slot procedures. Every slot takes its device first; numbers are the slot numbers.
typedef int (*kit_color_proc)(kit_device*, int reason);                              // 1
typedef int (*kit_extra_proc)(kit_device*, intptr_t argument);                       // 2, 3, 4, 19, 24, 25
typedef int (*kit_path_proc)(kit_device*, kit_path* path, int argument);             // 5
typedef int (*kit_shape_proc)(kit_device*, kit_shape* shape);                        // 6
typedef int (*kit_fill_proc)(kit_device*, int rule);                                 // 7
typedef int (*kit_stroke_proc)(kit_device*, kit_stroke_params* stroke);              // 8
typedef int (*kit_clip_proc)(kit_device*, int kind);                                 // 9 (kind 4: band clip)
typedef int (*kit_text_proc)(kit_device*, kit_text* text, int argument);             // 10
typedef int (*kit_image_setup_proc)(kit_device*, kit_image* image);                  // 11, 12
typedef int (*kit_image_proc)(kit_device*, kit_image* image, kit_image_row* row);    // 13
typedef int (*kit_node_proc)(kit_device*);                                           // 14, 15, 16
typedef int (*kit_setfont_proc)(kit_device*, int reason);                            // 17
typedef int (*kit_glyphs_proc)(kit_device*, kit_glyphs* glyphs);                     // 18
typedef int (*kit_pattern_proc)(kit_device*, kit_pattern* pattern);                  // 20
typedef int (*kit_shading_proc)(kit_device*, kit_shading* shading);                  // 21, 22
typedef int (*kit_user_proc)(kit_device*, uint32_t number, void* data, int length);  // 23

struct device_procs {
    uint32_t flags;
    kit_color_proc color;            // 1
    kit_extra_proc extra2;           // 2
    kit_extra_proc extra3;           // 3
    kit_extra_proc extra4;           // 4
    kit_path_proc path;              // 5
    kit_shape_proc shape;            // 6
    kit_fill_proc fill;              // 7
    kit_stroke_proc stroke;          // 8
    kit_clip_proc clip;              // 9
    kit_text_proc text;              // 10
    kit_image_setup_proc preimage;   // 11
    kit_image_setup_proc postimage;  // 12
    kit_image_proc image;            // 13
    kit_node_proc init;              // 14: the device is installed
    kit_node_proc fini;              // 15: the device is removed
    kit_node_proc page;              // 16: page start (the kit erases the page)
    kit_setfont_proc setfont;        // 17
    kit_glyphs_proc glyphs;          // 18
    kit_extra_proc extra19;          // 19
    kit_pattern_proc setpattern;     // 20
    kit_shading_proc linear;         // 21
    kit_shading_proc radial;         // 22
    kit_user_proc user;              // 23: messages
    kit_extra_proc extra24;          // 24
    kit_extra_proc extra25;          // 25
};

enum kit_device_flags : uint32_t {
    KIT_DEV_LINEWORK_PASS = 0x2000,  // set on a node while the linework pass plays back
    // In a playback filter's procs: it keeps nothing between calls that bands
    // played back at the same time on other threads could disturb, so the band
    // loop may play several bands through copies of it at once. A bit of its own:
    // the filters' procs carry flag words of their own (0x6002, 0x50006002), which
    // must not read as this.
    KIT_DEV_CONCURRENT = 0x00800000,
};

struct kit_device {
    void* priv;  // the device's private data
    const device_procs* procs;
    kit_device* next;  // the device below; NULL for the last
    uint32_t flags;    // kit_device_flags of this node
};

struct kit_chain {
    kit_device* top;
};

// Returns 0 whatever it is called with. Stored in any slot (or used as a hook) it
// ends the call there: `procs.fini = kelv_zero_proc;`.
struct kit_zero_proc_t {
    template <typename... A>
    using proc = int (*)(A...);
    template <typename... A>
    constexpr operator proc<A...>() const {
        return [](A...) { return 0; };
    }
};
inline constexpr kit_zero_proc_t kelv_zero_proc{};

// ---- Building chains ----------------------------------------------------------------
// A new node with the procedures (kept by pointer) and private data, placed on top
// of the chain, so it is called before every device installed earlier. Its init
// slot runs; a non-zero init result removes the node again and is returned.
int kit_install(kit_chain* chain, const device_procs* procs, void* priv, kit_device** out);
// The same, placed directly below `after`.
int kit_insert_after(kit_chain* chain, kit_device* after, const device_procs* procs, void* priv, kit_device** out);
// The same, placed directly above `below` (a canvas puts its filters over its own node this way);
// rangecheck when `below` is not in the chain.
int kit_insert_above(kit_chain* chain, kit_device* below, const device_procs* procs, void* priv, kit_device** out);
// Runs the device's fini slot, unlinks and frees the node; returns fini's result,
// or rangecheck when the device is not in the chain.
int kit_remove(kit_chain* chain, kit_device* device);
// Removes every device from the top down.
void kit_remove_all(kit_chain* chain);

// The chain that kit_send_message and the interpreter address: the current page
// device's chain. NULL when no page device is open.
kit_chain* kit_current_chain();
void kit_set_current_chain(kit_chain* chain);

// ---- Calling ------------------------------------------------------------------------
// The first device from `from` down whose slot is set, or NULL.
template <typename Proc>
kit_device* kit_find_slot(Proc device_procs::*slot, kit_device* from) {
    for (kit_device* d = from; d != nullptr; d = d->next) {
        if (d->procs != nullptr && d->procs->*slot != nullptr) return d;
    }
    return nullptr;
}

// Calls the slot of the first device from `from` down that has it; 0 when none has.
template <typename Proc, typename... Args>
int kit_call_from(Proc device_procs::*slot, kit_device* from, Args... args) {
    kit_device* d = kit_find_slot(slot, from);
    return d != nullptr ? (d->procs->*slot)(d, args...) : 0;
}

// The kit calls a chain from its top. Whatever a device throws ends here as
// the kit's error: the interpreter and the host above cannot unwind.
template <typename Proc, typename... Args>
int kit_call(Proc device_procs::*slot, kit_chain* chain, Args... args) {
    return kit_guarded([&] { return kit_call_from(slot, chain->top, args...); });
}

// A filter passes the call on to the devices below itself.
template <typename Proc, typename... Args>
int kit_forward(Proc device_procs::*slot, kit_device* self, Args... args) {
    return kit_call_from(slot, self->next, args...);
}

// Passes a message on to the devices below `device`.
int kit_forward_message(uint32_t number, void* data, int length, kit_device* device);
// Sends a message down the current chain from its top; 0 when there is no chain.
int kit_send_message(uint32_t number, void* data, int length);

// Kit replies of the user slot and of band procedures.
enum kit_reply {
    KIT_REPLY_CONTINUE = 0,
    KIT_REPLY_AGAIN = 2,  // render again / continuation scheduled
    KIT_REPLY_HANDLED = 10,
};

// A continuation runs once the current device call has returned to the kit.
typedef int (*kit_continuation_proc)(void* data);
int kit_schedule_continuation(kit_continuation_proc proc, void* data);  // 0 or VMerror
int kit_run_continuations();  // runs the queue in order; first non-zero result, else 0
// The caller's side of a continued call: a slot that replied KIT_REPLY_AGAIN
// left its work to continuations (a filter that converted a shading draws it
// from there), which must run before anything else is painted. Returns their
// result for that reply, else the reply itself.
int kit_complete_call(int reply);

// ---- Device table ----------------------------------------------------------------
// An output device's open procedure gets the whole device string. It returns the
// device, or NULL with *error 0 (refused: the kit reports configurationerror) or a
// kit error code.
typedef kit_device* (*kit_open_proc)(const char* options, int* error);

struct kit_device_entry {
    const char* name;
    kit_open_proc open;
};
