#include "riplib/kit/raster/kit_raster.h"

#include "riplib/kit/api/kit_errors.h"

kit_raster* kit_raster_new(const kit_raster_setup*, int* error) {
    *error = KIT_E_rangecheck;
    return nullptr;
}
void kit_raster_free(kit_raster*) {}
int kit_raster_begin_band(kit_raster*, const kit_band*) { return 0; }
int kit_raster_end_band(kit_raster*) { return 0; }
int kit_raster_fill(kit_raster*, const kit_path*, int, const kit_gstate*) { return 0; }
int kit_raster_stroke(kit_raster*, const kit_path*, const kit_stroke_params*, const kit_gstate*) { return 0; }
int kit_raster_rect(kit_raster*, const kit_box*, const kit_gstate*) { return 0; }
int kit_raster_shape(kit_raster*, const kit_shape*, const kit_gstate*) { return 0; }
int kit_raster_glyph(kit_raster*, const kit_path*, kit_point, const kit_gstate*) { return 0; }
int kit_raster_image_outline(kit_raster*, const kit_image*, const kit_colour*, const kit_gstate*) { return 0; }
int kit_raster_clip_push(kit_raster*, const kit_path*, int) { return 0; }
int kit_raster_clip_push_shape(kit_raster*, const kit_shape*) { return 0; }
int kit_raster_clip_pop(kit_raster*) { return 0; }
int kit_raster_band_clip(kit_raster*, const kit_box*) { return 0; }
