/*
 * Holds the table of raster functions and one shared pointer to the table in use, which the band
 * loop looks up anew for its calls.
 */
#include "riplib/kit/page/kit_band_engine.h"

namespace {

// Filled by position, so the order must match the struct: end_band, clip_pop and image_end share a
// signature, and swapped they would still compile.
const kit_band_engine kRasterEngine = {
    kit_raster_new,         kit_raster_free,          kit_raster_begin_band,    kit_raster_end_band,
    kit_raster_fill,        kit_raster_stroke,        kit_raster_clip_push,     kit_raster_clip_pop,
    kit_raster_band_clip,   kit_raster_shading,       kit_raster_image_begin,   kit_raster_image_row,
    kit_raster_image_end,   kit_raster_glyph,         kit_raster_group,         kit_raster_clip_region,
    kit_raster_path_region, kit_raster_contone_plane, kit_raster_keep_screened, kit_raster_line_bytes,
    kit_raster_reset,       kit_raster_page_bytes,
};
const kit_band_engine* g_engine = &kRasterEngine;

}  // namespace

// The table is not copied: it must outlive every renderer made with it, since those destroy their
// raster through it. Switch only between passes, as a running pass would hand its rasters to the
// new engine.
void kit_band_set_engine(const kit_band_engine* engine) { g_engine = engine != nullptr ? engine : &kRasterEngine; }

const kit_band_engine* kit_band_engine_in_use() { return g_engine; }

bool kit_band_engine_is_raster() { return g_engine == &kRasterEngine; }
