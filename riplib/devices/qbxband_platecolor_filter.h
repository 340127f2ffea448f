#pragma once
#include "riplib/kit/api/kit_device.h"

// The band device's plate-colour filter: takes the plate colour of a
// "PlateColor: <name>" comment into qbxband_plate_color and passes every message on.
extern const device_procs qbxband_platecolor_filter;

int qbxband_platecolor(kit_device* device, uint32_t number, void* data, int length);
