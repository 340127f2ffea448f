#pragma once
#include "riplib/kit/api/kit_device.h"

// The pre-scaling playback filter of the dual-resolution device: in the
// contone pass an image whose samples are smaller than a device pixel is
// reduced with the rescaler's box filter before the kit renders it, so that
// each sample covers one device pixel; any other sampled image is marked for
// interpolation. Switched on by message 0x20100, off by 0x20101.

// The device's procedures, for the dual-resolution device's playback chain.
extern const device_procs prescaledv_procs;
