#pragma once
#include "riplib/kit/api/kit_device.h"

// The vignette-detection filter of the dual-resolution device: it holds the
// painting objects back in a ring of saved objects and, when a full ring of
// consecutive fills or strokes steps through gradually changing colours,
// announces them as contone (message CT) before releasing them in order;
// everything else it releases as linework (message LW).

// Installs the device on top of the chain with the ring's capacity (the
// vignette polygon count) and the colour tolerance in 8-bit steps for each of
// the four components; the kit's install result, VMerror when its record
// cannot be had.
int splitdv_install(kit_chain* chain, int capacity, int tolerance, kit_device** out = nullptr);
