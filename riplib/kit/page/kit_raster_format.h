#pragma once
#include <cstdint>

// The band layouts that the raster-format message (0x10504) asks for. The first
// word of a request: bits 23 to 29 the bits per pixel, bits 19 to 22 set for one
// plane per colorant, 0x20 / 0x40 / 0x80 gray / RGB / CMYK samples (the KIT_RF_
// names of kit_page.h), 0x400 ink (rather than light) values, 0x8000 the host's
// qvras interface.
struct kit_raster_layout {
    int separated;     // one plane per colorant
    int bits;          // per sample: 1 or 8
    int samples;       // per pixel of a composite plane (1 for separated planes)
    int colour_model;  // kit_colour_model of a composite plane; 0: the page's
};

// 0 and the layout, or KIT_E_rangecheck for a word the kit cannot render.
int kit_decode_raster_format(uint32_t word, kit_raster_layout* layout);
