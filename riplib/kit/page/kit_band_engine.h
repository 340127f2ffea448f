#pragma once
#include <cstddef>

#include "riplib/kit/raster/kit_raster.h"

// The engine behind the band loop; tests put a stand-in in its place.
struct kit_band_engine {
    kit_raster* (*create)(const kit_raster_setup* setup, int* error);
    void (*destroy)(kit_raster* raster);
    int (*begin_band)(kit_raster* raster, const kit_band* band);
    int (*end_band)(kit_raster* raster);
    int (*fill)(kit_raster* raster, const kit_path* path, int rule, const kit_gstate* gs);
    int (*stroke)(kit_raster* raster, const kit_path* path, const kit_stroke_params* stroke, const kit_gstate* gs);
    int (*clip_push)(kit_raster* raster, const kit_path* path, int rule);
    int (*clip_pop)(kit_raster* raster);
    int (*band_clip)(kit_raster* raster, const kit_box* box);
    int (*shading)(kit_raster* raster, const kit_shading* shading, const kit_gstate* gs);  // NULL: not painted
    // NULL: images are not painted.
    int (*image_begin)(kit_raster* raster, const kit_image* image, const kit_gstate* gs);
    int (*image_row)(kit_raster* raster, const kit_image_row* row);
    int (*image_end)(kit_raster* raster);
    // A text outline (device space); NULL: filled like a path.
    int (*glyph)(kit_raster* raster, const kit_path* outline, kit_point origin, const kit_gstate* gs);
    // Transparency groups and soft masks (message KIT_MSG_GROUP); NULL: ignored.
    int (*group)(kit_raster* raster, const kit_group* group, const kit_gstate* gs);
    // The clip in force and a path's area in the band as regions (new shapes);
    // NULL: the clip query gives no regions.
    kit_shape* (*clip_region)(kit_raster* raster);
    kit_shape* (*path_region)(kit_raster* raster, const kit_path* path, int rule);
    // Contone bands beside 1-bit planes (kit_raster_contone_plane,
    // kit_raster_keep_screened); NULL: the kit offers none.
    int (*contone_plane)(kit_raster* raster, const kit_plane* plane, uint8_t** data, size_t* stride);
    int (*keep_screened)(kit_raster* raster, const kit_shape* region);
    // The engine's own bytes per band line (kit_raster_line_bytes); NULL: none.
    size_t (*line_bytes)(const kit_raster_setup* setup, int planes);
    // Sets an engine up for another page or pass, keeping what it holds;
    // non-zero (or NULL): the engine is made afresh instead.
    int (*reset)(kit_raster* raster, const kit_raster_setup* setup);
    // The engine's own bytes for a page whatever its bands (kit_raster_page_bytes); NULL: none.
    size_t (*page_bytes)(const kit_raster_setup* setup, int planes);
};
// NULL puts the raster engine back.
void kit_band_set_engine(const kit_band_engine* engine);
// The engine the band loop paints with now.
const kit_band_engine* kit_band_engine_in_use();
// Whether that is the raster engine: only its calls may go to several threads,
// and only it keeps memory of its own for the page.
bool kit_band_engine_is_raster();
