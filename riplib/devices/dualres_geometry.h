#pragma once
#include "riplib/kit/api/kit_records.h"

// Geometry the dual-resolution playback filters hand the kit in another pass's
// pixels. Each returns a new object (one reference), or NULL out of memory.

// The path with every point and its box multiplied by `scale`.
kit_path* dualres_scaled_path(const kit_path* path, double scale);
// The closed polygon through the corners.
kit_path* dualres_polygon_path(const kit_point* corners, int count);
// A region of spans scaled: each span a rectangle from round(scale x0) to
// round(scale x1), at least one pixel wide, between round(scale y) and
// round(scale (y + 1)), at least one row high.
kit_shape* dualres_scaled_shape(const kit_shape* shape, double scale);
