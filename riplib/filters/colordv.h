#pragma once
#include "riplib/kit/api/kit_device.h"

// The colour-management filter: converts the current colour (fills, strokes, text,
// uncoloured patterns, stencil masks) into the output colour model through the
// current colour engine, and answers the kit's colour-management messages. With
// the engine closed it converts nothing and every call passes on.

extern const device_procs colordv_procs;

// Splits a comma-separated list of profile names into kit strings (empty pieces
// included); 170 for NULL or empty text, 234 out of memory.
int colordv_split_list(const char* text, int* count, char*** names);
