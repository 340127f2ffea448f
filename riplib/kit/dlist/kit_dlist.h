#pragma once
#include <cstddef>
#include <cstdint>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/dlist/kit_dlist_store.h"

// The display list of a page: what reaches the bottom of the recording chain,
// kept with the graphics state each object was painted with and its device-space
// bounding box, and played back band by band into another chain. Each object
// remembers the clip it was painted under, so a band replays only the clips its
// objects need. Objects share the states they have in common and keep their
// paths packed, so its memory grows with what the page draws, not with the
// state each call carries.

struct kit_dlist;

// A new list keeps its blocks in memory, without a limit.
kit_dlist* kit_dlist_new();
void kit_dlist_free(kit_dlist* list);
// Forgets every object (the next page).
void kit_dlist_clear(kit_dlist* list);
// Keeps the list's blocks in memory up to `limit_bytes` and the rest in the
// temporary file `temp_path` (see kit_dlist_store_new). The list must be empty.
// Results: 0, KIT_E_VMerror, KIT_E_invalidaccess (the list holds blocks).
int kit_dlist_set_store(kit_dlist* list, size_t limit_bytes, const char* temp_path);
// The store that holds the bulk bytes of the list's objects (image rows); it is
// cleared and freed with the list.
kit_dlist_store* kit_dlist_blocks(kit_dlist* list);
// Once the page is recorded, before it is played back: writes out the store's
// waiting blocks (kit_dlist_store_seal) and lets go of what only the recording
// needs. Recording may go on after it, at some cost. 0, KIT_E_VMerror or
// KIT_E_ioerror.
int kit_dlist_seal(kit_dlist* list);

// Recording. Paths, shapes and stroke parameters are kept by reference; results
// are 0 or KIT_E_VMerror. Every call that reaches the list is kept in order; the
// painting ones (fill, stroke, text, shading, image) also as objects with a box.
int kit_dlist_fill(kit_dlist* list, kit_path* path, int rule, const kit_gstate* gs);
int kit_dlist_stroke(kit_dlist* list, kit_path* path, kit_stroke_params* stroke, const kit_gstate* gs);
// A shading (slot 21 or 22), copied with its samples; its box is its outline's,
// and one whose record cannot be read is not kept.
int kit_dlist_shading(kit_dlist* list, const kit_shading* shading, const kit_gstate* gs);
// Images: the set-up as it reaches the recorder, then each row in order, then
// the end, which adds the image as one object (its rows in the list's store).
// A begin while an image is open drops the open one. Results: 0,
// KIT_E_rangecheck, KIT_E_VMerror or the store's error; rows and an end without
// a begin are ignored.
int kit_dlist_image_begin(kit_dlist* list, const kit_image* image, const kit_gstate* gs);
int kit_dlist_image_row(kit_dlist* list, const kit_image_row* row);
int kit_dlist_image_end(kit_dlist* list);
// A NULL path (no current path) clips everything away.
int kit_dlist_clip_push(kit_dlist* list, kit_path* path, int rule);
// Goes back to the clip before the last push; a pop without a push is ignored.
void kit_dlist_clip_pop(kit_dlist* list);
// The innermost clip pushed and not popped (borrowed; NULL: none) with its rule,
// and the box that every clip in force leaves (infinite without a clip; x0 > x1
// when the clips leave nothing).
kit_path* kit_dlist_current_clip(const kit_dlist* list, int* rule, kit_box* box);

// The calls that paint nothing themselves, kept for the devices of a playback
// chain: the path (slot 5) and shape (6) calls, clips of other kinds (9), the
// colour (1), setpattern (20, the pattern copied), setfont (17), glyph runs
// (18, copied), the extra slots (2, 3, 4, 19, 24, 25) and messages (23, their
// bytes copied; a profile offer with its profile). Text (10) is kept whole; with
// an outline (KIT_TEXT_WITH_OUTLINE) it paints that outline.
int kit_dlist_path(kit_dlist* list, kit_path* path, int argument, const kit_gstate* gs);
int kit_dlist_shape(kit_dlist* list, kit_shape* shape, const kit_gstate* gs);
int kit_dlist_clip_other(kit_dlist* list, int kind, const kit_gstate* gs);
int kit_dlist_colour(kit_dlist* list, int reason, const kit_gstate* gs);
int kit_dlist_setpattern(kit_dlist* list, const kit_pattern* pattern, const kit_gstate* gs);
int kit_dlist_setfont(kit_dlist* list, int reason, const kit_gstate* gs);
int kit_dlist_glyphs(kit_dlist* list, const kit_glyphs* glyphs, const kit_gstate* gs);
int kit_dlist_text(kit_dlist* list, const kit_text* text, int argument, const kit_gstate* gs);
// `slot` is the slot number (2, 3, 4, 19, 24 or 25).
int kit_dlist_extra(kit_dlist* list, int slot, intptr_t argument, const kit_gstate* gs);
int kit_dlist_message(kit_dlist* list, uint32_t number, const void* data, int length, const kit_gstate* gs);

int kit_dlist_count(const kit_dlist* list);
// Memory the list holds, in bytes (objects, paths, clips and blocks kept in memory).
size_t kit_dlist_bytes(const kit_dlist* list);
// The union of the boxes of every object.
kit_box kit_dlist_box(const kit_dlist* list);
// How many lines the list's painting objects reach on average, as a band reads
// them: a few records at a time, in the order they were recorded. 0 for a list
// that paints nothing.
double kit_dlist_object_lines(const kit_dlist* list);
// Whether the page paints with transparency: a call was recorded under a
// graphics state with transparency active, or a group or soft mask message.
int kit_dlist_transparency(const kit_dlist* list);
// Whether the page holds an isolated group of a Gray or RGB colour space.
int kit_dlist_gray_rgb_groups(const kit_dlist* list);
// Whether an image of the page blends with what lies below it: its explicit or
// soft mask holds alpha between none and full.
int kit_dlist_blends(const kit_dlist* list);
// Whether the page holds an image (a stencil mask or samples).
int kit_dlist_images(const kit_dlist* list);

// Plays back into `chain` for one band (device space). The band's box goes in
// first as the band clip (clip kind 4), then every recorded call in the order it
// was recorded, each under the graphics state it was recorded with (a shading
// through its linear or radial slot, a continued call finished there; an image
// through its set-up, its rows and its end). What only the chain's last device
// (the painter) would get is cut to what it needs: painting objects whose box
// misses the band are left out, and when no device above it takes paths or
// clips, each painting object gets its clip pushes and pops and its path just
// before it. Calls that no device takes are left out. The current graphics
// state is restored afterwards. The first non-zero slot result ends it.
// Spilled blocks are read through `reader` (NULL: the store's own reads); bands
// may be played on several threads at once, each with a reader of its own, once
// the store is sealed (kit_dlist_store_seal).
int kit_dlist_play(kit_dlist* list, kit_chain* chain, const kit_box* band, kit_dlist_reader* reader = nullptr);
