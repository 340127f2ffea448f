#pragma once
#include "riplib/kit/api/kit_device.h"

// Puts the output devices of this folder (dualres, qbxaa, qbxband, qbxpage) into
// the kit's device table.
void kelv_register_output_devices();

// Removes a banded device from the current chain with everything installed in
// front of it (a failed open's filters).
void output_device_release(kit_device* device);
