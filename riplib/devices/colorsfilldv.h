#pragma once
#include "riplib/kit/api/kit_device.h"

// Colors-fill screening: the band device's playback filter for ";colorsfill".
// Sampled images are painted as contone values into the kit's contone bands
// and, at each image's end, screened in the image's area of the band by error
// diffusion (colorsfill_screen), their diffusion state kept from band to band.
extern const device_procs colorsfilldv_procs;
