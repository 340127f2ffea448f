#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_records.h"

// The four device components of a colour as the dual-resolution devices compare
// and collect them: C, M, Y, K in the linework raster's convention (0xFFFF no
// ink), a process colour taken from the slot of its own model (gray is black
// ink only, RGB its complemented inks without black), a Separation or DeviceN
// colour as its first four tints.
inline void dualres_colour_components(const kit_colour& colour, uint16_t out[4]) {
    if ((colour.space & (KIT_CS_SEPARATION | KIT_CS_DEVICEN)) != 0 || colour.name != nullptr) {
        for (int i = 0; i < 4; ++i) out[i] = i < colour.ntints ? colour.tints[i] : 0;
        return;
    }
    switch (colour.space & KIT_CS_COMPONENT_MASK) {
    case 4:
        for (int i = 0; i < 4; ++i) out[i] = colour.cmyk[i];
        break;
    case 3:
        for (int i = 0; i < 3; ++i) out[i] = colour.rgb[i];
        out[3] = 0xFFFF;
        break;
    default:
        out[0] = out[1] = out[2] = 0xFFFF;
        out[3] = colour.gray;
        break;
    }
}

// The byte of the linework raster that a 16-bit component gives (255 no ink):
// the kit paints the nearest 8-bit value.
inline uint8_t dualres_colour_byte(uint16_t component) { return uint8_t((unsigned(component) + 128) / 257); }
