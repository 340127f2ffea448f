#pragma once
#include <cstdint>

#include "riplib/kit/api/kit_device.h"

// The RGB/CMYK conversion filter: fixed formulas in place of the kit's own
// conversion between RGB and CMYK, for the current colour, the rows of sampled
// images and the colours of axial and radial shadings. No profiles.

// The conversion flags, set by the messages 0x20300 to 0x203FF.
enum cmykdv_flags : uint32_t {
    CMYKDV_RGB_TO_CMYK = 0x1,  // with grey-component replacement and under-colour removal
    CMYKDV_CMYK_TO_RGB = 0x2,
};

// 8-bit RGB light to CMYK, given as the complements of the ink amounts (255 -
// ink) in the order C, M, Y, K: the form of the kit's colour values.
void cmykdv_rgb_to_cmyk(uint8_t r, uint8_t g, uint8_t b, uint8_t out[4]);
// 8-bit CMYK ink amounts to RGB light.
void cmykdv_cmyk_to_rgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t out[3]);

// Installs the device on top of the chain with its flags 0 (everything passes);
// the kit's install result (VMerror when its record cannot be had).
int cmykdv_install(kit_chain* chain, kit_device** out = nullptr);
