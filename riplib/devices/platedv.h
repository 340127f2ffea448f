#pragma once
#include "riplib/kit/api/kit_device.h"

// The plate filter of the dual-resolution device, on its recording chain: it
// classifies what a page paints, sending CT (the object goes to the contone
// raster) or LW (to the linework raster) ahead of each painting object, so that
// the messages are recorded with the objects and steer the playback. On the
// way it collects the page's linework colours into the device's palette, grows
// the contone box around the contone objects and keeps the plate colour of
// "PlateColor" comments. It reaches the device's record through the page-device
// query.

// Installs the device on top of the chain; the kit's install result.
int platedv_install(kit_chain* chain, kit_device** out = nullptr);
