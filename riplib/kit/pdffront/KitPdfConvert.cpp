/*
 * Turns Poppler's colours, colour spaces, overprint settings, names and dictionary entries into
 * the kit's forms. Most of the work is in process_values, which either converts a colour directly
 * or first has underlying_colour take it one space down, then calls itself on the result.
 * device_space_of picks the device space that replaces a CIE-based one, and
 * reaches_device_stand_in tells whether such a replacement waits further down the chain. The only
 * state kept between calls is the three static device spaces.
 */
#include "riplib/kit/pdffront/KitPdfConvert.h"

#include <poppler/Dict.h>

#include "riplib/kit/api/kit_objects.h"

namespace kitpdf {

// The full key wins when both are present; an entry whose value is null counts as absent.
Object dict_entry(Dict* dict, const char* key, const char* abbreviation) {
    Object value = dict->lookup(key);
    if (value.isNull()) return dict->lookup(abbreviation);
    return value;
}

uint32_t space_word(GfxColorSpace* cs) {
    switch (cs->getMode()) {
    case csDeviceGray: return KIT_CS_GRAY;
    case csCalGray: return KIT_CS_CIEBasedA;
    case csDeviceRGB: return KIT_CS_RGB;
    case csCalRGB:
    case csLab:
    case csICCBased: {
        const int n = cs->getNComps();
        // The component count alone decides here, so Lab, with three, becomes CIEBasedABC.
        return n == 1 ? KIT_CS_CIEBasedA : n == 4 ? KIT_CS_CIEBasedDEFG : KIT_CS_CIEBasedABC;
    }
    case csDeviceCMYK: return KIT_CS_CMYK;
    case csIndexed:
        // The base's word is cut to its kind bits before it is merged, so nothing else in it can
        // alter the outer space's word.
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

namespace {

// The device space a CIE-based space stands for; NULL for any other space.
GfxColorSpace* device_space_of(GfxColorSpace* cs) {
    // These live as long as the program and are shared by every call, so a caller must not delete
    // the space it gets.
    static GfxDeviceGrayColorSpace gray;
    static GfxDeviceRGBColorSpace rgb;
    static GfxDeviceCMYKColorSpace cmyk;
    const GfxColorSpaceMode mode = cs->getMode();
    if (mode != csCalGray && mode != csCalRGB && mode != csICCBased) return nullptr;
    switch (cs->getNComps()) {
    case 1: return &gray;
    case 3: return &rgb;
    case 4: return &cmyk;
    default: return nullptr;
    }
}

// Whether the colours of `cs` reach a CIE-based space that stands for a device space.
bool reaches_device_stand_in(GfxColorSpace* cs) {
    // A Separation over ICCBased gives true and is unwrapped by hand; one over DeviceCMYK gives
    // false and keeps Poppler's own conversion.
    switch (cs->getMode()) {
    case csIndexed: return reaches_device_stand_in(static_cast<GfxIndexedColorSpace*>(cs)->getBase());
    case csSeparation: return reaches_device_stand_in(static_cast<GfxSeparationColorSpace*>(cs)->getAlt());
    case csDeviceN: return reaches_device_stand_in(static_cast<GfxDeviceNColorSpace*>(cs)->getAlt());
    default: return device_space_of(cs) != nullptr;
    }
}

// The colour of the space an Indexed, Separation or DeviceN colour leads to,
// the space returned; NULL for other spaces.
GfxColorSpace* underlying_colour(GfxColorSpace* cs, const GfxColor* colour, GfxColor* out) {
    double in[gfxColorMaxComps] = {}, values[gfxColorMaxComps] = {};
    const Function* function = nullptr;
    GfxColorSpace* next = nullptr;
    if (cs->getMode() == csSeparation) {
        auto* separation = static_cast<GfxSeparationColorSpace*>(cs);
        function = separation->getFunc();
        next = separation->getAlt();
    } else if (cs->getMode() == csDeviceN) {
        auto* devicen = static_cast<GfxDeviceNColorSpace*>(cs);
        function = devicen->getTintTransformFunc();
        next = devicen->getAlt();
    }
    // A Separation or DeviceN without a function falls through to the NULL return, and
    // process_values then converts it as it stands.
    if (function != nullptr) {
        for (int i = 0; i < cs->getNComps() && i < gfxColorMaxComps; ++i) in[i] = colToDbl(colour->c[i]);
        function->transform(in, values);
        for (int i = 0; i < next->getNComps() && i < gfxColorMaxComps; ++i) out->c[i] = dblToCol(values[i]);
        return next;
    }
    if (cs->getMode() != csIndexed) return nullptr;
    // Indices past either end take the nearest entry.
    auto* indexed = static_cast<GfxIndexedColorSpace*>(cs);
    GfxColorSpace* base = indexed->getBase();
    const int n = base->getNComps(), high = indexed->getIndexHigh();
    // Rounds to the nearest entry, then clamps: with a highest index of 15, 2.6 reads entry 3 and
    // 20 reads entry 15.
    int index = int(colToDbl(colour->c[0]) + 0.5);
    index = index < 0 ? 0 : index > high ? high : index;
    double low[gfxColorMaxComps], range[gfxColorMaxComps];
    base->getDefaultRanges(low, range, high);
    const unsigned char* entry = indexed->getLookup() + size_t(index) * size_t(n);
    // A table byte spans the base's own range: with low -100 and range 200, byte 0 gives -100 and
    // byte 255 gives 100.
    for (int i = 0; i < n && i < gfxColorMaxComps; ++i) out->c[i] = dblToCol(low[i] + entry[i] / 255.0 * range[i]);
    return base;
}

}  // namespace

void process_values(GfxColorSpace* cs, const GfxColor* colour, kit_colour* out) {
    GfxColor mapped;
    if (GfxColorSpace* device = device_space_of(cs)) {
        // The component count is the same, so the colour's components are used unchanged.
        cs = device;
    } else if (cs->getMode() == csIndexed || reaches_device_stand_in(cs)) {
        // Poppler's own look-up paints an index out of range as zeros, and its
        // tint transforms end in its colorimetric conversion.
        if (GfxColorSpace* next = underlying_colour(cs, colour, &mapped)) {
            process_values(next, &mapped, out);
            return;
        }
    }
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
    // The slots hold the complement of the ink: none gives 65535, a quarter 49151 and full ink 0.
    out->cmyk[0] = uint16_t(0xFFFF - to16(cmyk.c));
    out->cmyk[1] = uint16_t(0xFFFF - to16(cmyk.m));
    out->cmyk[2] = uint16_t(0xFFFF - to16(cmyk.y));
    out->cmyk[3] = uint16_t(0xFFFF - to16(cmyk.k));
}

}  // namespace kitpdf
