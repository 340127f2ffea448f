#pragma once
#include "riplib/kit/api/kit_band_canvas.h"

// The band memory of the banded output devices and its description for the kit.

// Reserves the band memory: the total size, or the band size when no total size
// is set or it is below the band size (the total size then reads as not set, -1).
// NULL when the block cannot be had.
void* device_band_memory(int band_size, int* total_size);

// The kit's description of the band memory: the temp folder, the block, then
// (band size, threshold) when no total size is set, else (total size, band size).
kit_bandspec device_bandspec(const char* temp_folder, void* memory, int band_size, int threshold, int total_size,
                             int buffer_size);

// The threads that render bands: the device string's count, else the host's
// KELV_BAND_WORKERS (the configuration record has no field for it), else 0: the
// kit takes one per core.
int device_band_workers(int configured);
