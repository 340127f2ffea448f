#pragma once
#include "printers/masks/MonoBitmap.h"

// The built-in mask "Optimized (Color Offset OFF)", 56 x 48.
inline constexpr const char* kOptimizedMaskName = "Optimized (Color Offset OFF)";
MonoBitmapPtr LoadBuiltInMaskBitmap();
