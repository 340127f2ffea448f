#pragma once
#include <cstdint>

// The palette quantiser: median cut on a coarse 32 x 32 x 32 histogram, for
// paletted RGB output (GIF and the like).

enum { QUANT_PALETTE_ENTRIES = 256, QUANT_MAX_COLORS = 255 };

// Red, green and blue arrays of 16-bit components, as the host's palette slot
// takes them; entry 0 is white.
struct quant_palette {
    uint16_t red[QUANT_PALETTE_ENTRIES];
    uint16_t green[QUANT_PALETTE_ENTRIES];
    uint16_t blue[QUANT_PALETTE_ENTRIES];
};

// Builds a palette of `ncolors` entries (white and up to ncolors - 1 box colours)
// for width x height 4-byte pixels (red, green, blue, one ignored byte, row after
// row) and writes one palette index per pixel into `indices`. ncolors is taken
// into 1 to QUANT_MAX_COLORS. Returns 0, or the kit's VMerror when its working
// memory cannot be had.
int quant_median_cut(const uint8_t* pixels, uint8_t* indices, int width, int height, int ncolors,
                     quant_palette* palette);
