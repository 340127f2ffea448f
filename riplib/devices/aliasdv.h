#pragma once
#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_queries.h"
#include "riplib/kit/api/kit_records.h"

// The anti-alias playback filter of the dual-resolution device: in the contone
// pass it collects the area each run of contone objects painted and, when the
// run ends, blends the contone pixels just outside that area's edges with the
// pixels on the edge, so the contone raster reaches a little beyond each
// contone object and the seam with the linework raster's transparent area
// softens.

// The longest ramp, in pixels.
enum { ALIASDV_MAX_RAMP = 3 };

// Blends the pixels outside the edges of `area` (device pixels of the band)
// with its edge pixels, over up to min(width, 3) pixels with the weights
// threshold, threshold / 2 and threshold / 4 (of 256), never beyond the band's
// bounds. With `stop` a ramp line ends after the first pixel beyond the nearest
// pixel outside the area that holds any non-zero byte. 8- and 32-bit bands.
void aliasdv_ramp_edges(const kit_band_raster& band, const kit_shape* area, int threshold, int width, bool stop);

// The device's procedures, for the dual-resolution device's playback chain.
extern const device_procs aliasdv_procs;
