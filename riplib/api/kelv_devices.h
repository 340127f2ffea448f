#pragma once
#include "riplib/kit/api/kit_device.h"

// The output devices the kit opens by the name before the first ';' of the
// device string, in this order: "dualres", "qbxaa", "qbxband", "qbxpage".
extern const kit_device_entry kelv_devices[];
