#pragma once
#include "riplib/kit/api/kit_device.h"

// The recording node at the bottom of the chain a band device is opened on:
// what reaches it goes into the open band device's display list (g_band_canvas),
// except what belongs to playback (the band clip, the end of the page and of the
// job, pre-scaling and the contone mode), which goes to the playback chain or is
// answered here. Its device's record is the output device's; its fini ends the
// band device.
extern const device_procs kit_band_record_procs;
