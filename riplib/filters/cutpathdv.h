#pragma once
#include <string>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_records.h"

// The cut-path extraction filter: fills and strokes in one of the two cut
// separations ("Contour", "Trimweave") are not painted; their paths are written
// as text into the cut-path file, the contour the cutter follows. The file
// starts with the page rectangle and holds the cut paths up to the end of the
// first page.

// Closes an open file and takes the name of the file to write.
void cutpathdv_set_filename(const char* name);

// The canonical name of a cut separation ("Contour" or "Trimweave", whatever
// the case of the colorant's letters), or NULL for any other colorant.
const char* cutpathdv_cut_name(const kit_nameobj* colorant);

// The operator lines of a path: points as "%.4f %.4f ", each operator a letter
// and a line feed (m, l, c, v, y, h). With the page rectangle (x-min, y-min,
// x-max, y-max) y is written upward from its bottom edge, as the file holds it.
std::string cutpathdv_operators(const kit_path* path, const float* page_rect = nullptr);

// Installs the device on top of the chain.
int cutpathdv_install(kit_chain* chain, kit_device** out = nullptr);
