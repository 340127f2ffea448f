/*
 * Counts the tiles that cover a raster. ComputeTiling turns tile and overlap into dots at the
 * resolution of each direction, counts in whole dots, clips the tile to the raster and turns it
 * back into lengths, so the tile returned is rounded to the dot grid.
 */
#include "printers/models/ComputeTiling.h"

namespace {

const Ostrel::UnitPair kMillimetres(Ostrel::Unit_Millimeter, Ostrel::Unit_None);

// Tiles of tile dots, overlapping by overlap dots, that cover size dots.
int CountTiles(int size, int tile, int overlap) {
    if (tile >= size) return 1;
    if (overlap > 0) {
        // Each tile after the first adds tile - overlap dots. For size 250, tile 100 and overlap
        // 10 the division gives 150 / 90 + 1 = 2, which leaves 60 dots uncovered, so a third tile
        // is added.
        int count = (size - tile) / (tile - overlap) + 1;
        if (size - (tile - overlap) * (count - 1) - tile > 0) ++count;
        return count;
    }
    return size / tile + (size % tile != 0 ? 1 : 0);
}

}  // namespace

int ToDots(const Ostrel::Quantity& length, const Ostrel::Quantity& resolution) {
    const double perMillimetre = resolution.ValueIn(Ostrel::UnitsDotsPerMillimetre());
    // 10.04 mm at 12 dots per mm is 120.48, which becomes 120.
    return static_cast<int>(length.ValueIn(kMillimetres) * perMillimetre + 0.5);
}

Ostrel::Quantity FromDots(int dots, const Ostrel::Quantity& resolution) {
    return Ostrel::Quantity(dots / resolution.ValueIn(Ostrel::UnitsDotsPerMillimetre()), kMillimetres);
}

void ComputeTiling(const Ostrel::Dimension& tileSize, const Ostrel::Quantity& overlap,
                   const Ostrel::Dimension& resolution, int width, int height, Ostrel::Dimension& actualTile,
                   int& across, int& down) {
    across = down = 1;
    actualTile = tileSize;
    // On this return actualTile keeps the size asked for.
    if (tileSize.GetWidth() <= overlap || tileSize.GetHeight() <= overlap) {
        across = down = 0;
        return;
    }
    int tw = ToDots(tileSize.GetWidth(), resolution.GetWidth());
    int th = ToDots(tileSize.GetHeight(), resolution.GetHeight());
    const int ox = ToDots(overlap, resolution.GetWidth());
    const int oy = ToDots(overlap, resolution.GetHeight());
    // A tile that rounds to nothing, or to no more than the overlap, cannot step on.
    if (tw < 1 || th < 1 || (ox > 0 && tw <= ox) || (oy > 0 && th <= oy)) {
        across = down = 0;
        return;
    }
    across = CountTiles(width, tw, ox);
    down = CountTiles(height, th, oy);
    if (tw > width) tw = width;
    if (th > height) th = height;
    actualTile.Set(FromDots(tw, resolution.GetWidth()), FromDots(th, resolution.GetHeight()));
}
