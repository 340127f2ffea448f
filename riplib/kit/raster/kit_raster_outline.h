#pragma once
#include "agg_trans_affine.h"
#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/raster/kit_raster_scan.h"

// Outlines for the scanner: filled paths and stroked paths.

namespace kitraster {

// Adds the path (device space, moved by `transform`) to be filled. False when
// the path holds a coordinate that is not finite; nothing is added then.
bool AddFill(Scanner& scanner, const kit_path& path, const agg::trans_affine& transform);

// Adds the outline of the stroked path (device space). Width and dashes are in
// user space, which `ctm` maps to device space. `*thin` tells whether the
// stroke asked for less than a device pixel in every direction (hairlines among
// them): such a stroke is meant for the any-part rule, on contone pages too
// (see kit_raster_stroke), and inks the pixels its line passes through; any
// other stroke is at least one device pixel wide. False when the path or the
// parameters are not finite.
bool AddStroke(Scanner& scanner, const kit_path& path, const kit_stroke_params& stroke, const kit_matrix& ctm,
               bool* thin);

}  // namespace kitraster
