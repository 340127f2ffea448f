#include "riplib/kit/pdffront/KitPdfConvert.h"

#include "riplib/kit/api/kit_objects.h"

namespace kitpdf {

uint32_t space_word(GfxColorSpace* cs) {
    switch (cs->getMode()) {
    case csDeviceGray: return KIT_CS_GRAY;
    case csCalGray: return KIT_CS_CIEBasedA;
    case csDeviceRGB: return KIT_CS_RGB;
    case csCalRGB:
    case csLab:
    case csICCBased: {
        const int n = cs->getNComps();
        return n == 1 ? KIT_CS_CIEBasedA : n == 4 ? KIT_CS_CIEBasedDEFG : KIT_CS_CIEBasedABC;
    }
    case csDeviceCMYK: return KIT_CS_CMYK;
    case csIndexed:
        return KIT_CS_INDEXED | (space_word(static_cast<GfxIndexedColorSpace*>(cs)->getBase()) & KIT_CS_KIND_MASK);
    case csSeparation:
        return KIT_CS_SEPARATION | (space_word(static_cast<GfxSeparationColorSpace*>(cs)->getAlt()) & KIT_CS_KIND_MASK);
    case csDeviceN:
        return KIT_CS_DEVICEN | (space_word(static_cast<GfxDeviceNColorSpace*>(cs)->getAlt()) & KIT_CS_KIND_MASK);
    case csPattern: return KIT_CS_PATTERN;
    }
    return KIT_CS_GRAY;
}

uint32_t paint_flags(GfxState* state) {
    uint32_t flags = 0;
    if (state->getFillOverprint()) flags |= KIT_PAINT_OVERPRINT_FILL;
    if (state->getStrokeOverprint()) flags |= KIT_PAINT_OVERPRINT_STROKE;
    if (state->getOverprintMode() == 1) flags |= KIT_PAINT_OPM;
    return flags;
}

const kit_nameobj* name_of(const GooString* s) { return s != nullptr ? kit_name(s->c_str()) : nullptr; }

void process_values(GfxColorSpace* cs, const GfxColor* colour, kit_colour* out) {
    GfxGray gray;
    GfxRGB rgb;
    GfxCMYK cmyk;
    cs->getGray(colour, &gray);
    cs->getRGB(colour, &rgb);
    cs->getCMYK(colour, &cmyk);
    out->gray = to16(gray);
    out->rgb[0] = to16(rgb.r);
    out->rgb[1] = to16(rgb.g);
    out->rgb[2] = to16(rgb.b);
    out->cmyk[0] = uint16_t(0xFFFF - to16(cmyk.c));
    out->cmyk[1] = uint16_t(0xFFFF - to16(cmyk.m));
    out->cmyk[2] = uint16_t(0xFFFF - to16(cmyk.y));
    out->cmyk[3] = uint16_t(0xFFFF - to16(cmyk.k));
}

}  // namespace kitpdf
