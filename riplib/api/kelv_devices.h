#pragma once
#include "riplib/kit/api/kit_device.h"

// The output devices the kit opens by the name before the first ';' of the
// device string, in this order: "dualres", "qbxaa", "qbxband", "qbxpage". The
// devices live above this library: the library's start-up registers each open
// procedure here; a device that nobody registered refuses its open, and the kit
// reports configurationerror.
extern kit_device_entry kelv_devices[];

// Installs the open procedure of the named device (NULL: it refuses again).
// Returns 0, or -1 for a name that is not in the table.
int kelv_register_device(const char* name, kit_open_proc open);
