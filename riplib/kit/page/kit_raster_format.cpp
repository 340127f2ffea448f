/*
 * Unpacks a raster-format word into a local layout, copied out only after the checks, so a refused
 * word leaves the caller's layout as it was.
 */
#include "riplib/kit/page/kit_raster_format.h"

#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/api/kit_page.h"

int kit_decode_raster_format(uint32_t word, kit_raster_layout* layout) {
    const int pixel_bits = int((word >> KIT_RF_PIXEL_BITS_SHIFT) & 0x7F);
    kit_raster_layout l{};
    if ((word & KIT_RF_SEPARATED) != 0) {
        l = {1, pixel_bits, 1, 0};
    } else {
        l.colour_model = (word & KIT_RF_CMYK)   ? KIT_MODEL_CMYK
                         : (word & KIT_RF_RGB)  ? KIT_MODEL_RGB
                         : (word & KIT_RF_GRAY) ? KIT_MODEL_GRAY
                                                : 0;
        const int components = l.colour_model == KIT_MODEL_CMYK ? 4 : l.colour_model == KIT_MODEL_RGB ? 3 : 1;
        // An RGB pixel of 32 (or, 1-bit, 4) bits carries a fourth sample (unused, or alpha).
        l.samples = l.colour_model == KIT_MODEL_RGB && (pixel_bits == 32 || pixel_bits == 4) ? 4 : components;
        l.bits = pixel_bits / l.samples;
        // The division truncates: 10 RGB bits give 3 a sample, 9 in all, and are refused.
        if (l.bits * l.samples != pixel_bits) return KIT_E_rangecheck;
    }
    // Zero pixel bits pass the product test above and are refused here.
    if (l.bits != 1 && l.bits != 8) return KIT_E_rangecheck;
    *layout = l;
    return 0;
}
