#pragma once
#include "riplib/kit/api/kit_records.h"

// Regions: shapes (kit_shape) read as sets of pixels. Each span covers pixels
// x0 .. x1 - 1 of line y; the spans of an operand may come in any order and may
// overlap or touch. A result is a new shape in canonical form: sorted by line,
// then by x, disjoint and not touching within a line, its box the pixels'
// extent (x1, y1 exclusive; x0 > x1 for an empty region). NULL operands are
// empty regions; the result is NULL only when memory runs out.

kit_shape* kit_region_union(const kit_shape* a, const kit_shape* b);
kit_shape* kit_region_intersect(const kit_shape* a, const kit_shape* b);
// The pixels of a that are not in b.
kit_shape* kit_region_subtract(const kit_shape* a, const kit_shape* b);
// The region of a box's pixels whose centres lie inside it.
kit_shape* kit_region_box(const kit_box* box);
// Whether the region holds no pixel.
bool kit_region_empty(const kit_shape* region);

// With the fill rule of a path's region: the pixels whose centres the path
// covers (as an image paints them), not every pixel it touches (as a fill does).
constexpr int KIT_REGION_PIXEL_CENTRES = 0x100;
