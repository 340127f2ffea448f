#pragma once
#include <cstdint>

#include "riplib/devices/qbxband.h"
#include "riplib/kit/api/kit_records.h"

// Colors-fill screening of one image's area of a band: the image's contone
// values (one byte per pixel, 255 full ink) become the bits of the 1-bit band by
// error diffusion on a serpentine path, modulated by the band device's noise
// table. The diffusion state of the image is kept in the band device's record,
// so the next band of the same image carries on where this one stopped.

// The band: the 8-bit rows the kit rendered the image's samples into and the
// 1-bit rows (64-bit words, least significant bit first) they are screened into,
// line for line and pixel for pixel. Ink is a set bit before the mask, which
// gives the plate's polarity (its low half for the first 32 pixels of a word).
struct colorsfill_band {
    const uint8_t* contone;
    int contone_stride;  // bytes per line
    uint8_t* bits;
    int bits_stride;  // bytes per line, a multiple of 8
    uint64_t mask;
    int first_line;  // the page line of the first row
    int lines;
    int columns;
};

// Screens the pixels of `area` (page lines and columns; those outside the band
// are left alone) with the diffusion entry of the record's current image, made
// when needed. 0, or KIT_E_VMerror when the entry cannot be made.
int colorsfill_screen(const colorsfill_band& band, const kit_shape* area, qbxband_record* record);
