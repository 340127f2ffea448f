#pragma once
#include "riplib/kit/api/kit_device.h"

// The linework-and-contone playback filter of the dual-resolution device,
// first below the display list. Steered by the recorded CT and LW messages it
// carries out the split pass by pass: in the linework pass linework objects
// pass and contone objects are painted in the marker colour (images only by
// their outline), so the linework raster reads transparent there; in the
// contone pass linework is dropped and contone objects are drawn scaled from
// linework to contone pixels.

// The device's procedures, for the dual-resolution device's playback chain.
extern const device_procs markdv_procs;
