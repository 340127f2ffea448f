#pragma once
#include "core/units/Dimension.h"
#include "core/units/Quantity.h"

// Lengths and dots at a resolution (dots per length), to the nearest whole dot.
int ToDots(const Ostrel::Quantity& length, const Ostrel::Quantity& resolution);
Ostrel::Quantity FromDots(int dots, const Ostrel::Quantity& resolution);

// How a raster of width x height dots falls into tiles of tileSize overlapping by overlap:
// the tiles across and down and the tile actually used (clipped to the raster), in lengths.
// Both counts are 0 when the overlap is as large as the tile. Each direction is counted on its
// own: a tile not smaller than the raster in a direction gives one tile that way.
void ComputeTiling(const Ostrel::Dimension& tileSize, const Ostrel::Quantity& overlap,
                   const Ostrel::Dimension& resolution, int width, int height, Ostrel::Dimension& actualTile,
                   int& across, int& down);
