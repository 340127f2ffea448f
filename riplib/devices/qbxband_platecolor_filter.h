#pragma once
#include <string>

#include "riplib/kit/api/kit_device.h"

// The band device's plate-colour filter: takes the plate colour of a
// "PlateColor: <name>" comment into qbxband_plate_color and passes every message
// on. Bands may be played back through it on several threads at once: it writes
// the name under a lock, and qbxband_plate_color_now reads it under that lock.
extern const device_procs qbxband_platecolor_filter;

// The plate colour taken last; empty: none.
std::string qbxband_plate_color_now();

int qbxband_platecolor(kit_device* device, uint32_t number, void* data, int length);
