/*
 * Writes small TIFF files whose header and ink pattern the test chooses, including ones made to be
 * refused or to fail on reading. Write sets the tags first, since the scanline size and strip
 * numbers come from them, then packs and stores the strips plane by plane. The extra ink tag
 * passes through libtiff's global tag extender, which SimulationTagKnown swaps in and puts back.
 */
#include "tests/viewer/engine/QPMFixture.h"

#include <tiffio.h>

#include <algorithm>
#include <memory>

namespace viewer_test {

namespace {

constexpr ttag_t kTagCMYKEquivalent = 34032;

// The extender that was installed before ours. There is room for one, so only one
// SimulationTagKnown may live at a time, and Write makes its own.
TIFFExtendProc g_previous = nullptr;

void Extend(TIFF* tif) {
    static const TIFFFieldInfo fields[] = {{kTagCMYKEquivalent, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM,
                                            1, 1, const_cast<char*>("CMYKEquivalent")}};
    TIFFMergeFieldInfo(tif, fields, 1);
    // An extender replaces the earlier one, so tags registered by others stay known only if it is
    // called from here.
    if (g_previous) g_previous(tif);
}

}  // namespace

SimulationTagKnown::SimulationTagKnown() { g_previous = TIFFSetTagExtender(Extend); }
SimulationTagKnown::~SimulationTagKnown() { TIFFSetTagExtender(g_previous); }

bool QPMFixture::InkAt(int plane, uint32_t x, uint32_t y) const {
    // In plane 1, row 0 has ink at x = 0, 1, 4, 5; every three rows the pattern moves one pixel to
    // the left.
    if (ink) return ink(plane, x, y);
    // Plane p: vertical bands p+1 pixels wide, on every other band, shifted by the row.
    return ((x + y / 3) / uint32_t(plane + 1)) % 2 == 0;
}

bool QPMFixture::Write(const std::string& path) const {
    SimulationTagKnown known;  // the tag can only be written when libtiff knows it
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tif) return false;
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
    if (photometric == PHOTOMETRIC_SEPARATED && samples != 4)
        TIFFSetField(t, TIFFTAG_INKSET, uint16_t(INKSET_MULTIINK));
    if (!inkNames.empty()) {
        std::string names;
        // Each name keeps its closing zero, and the count passed below includes them: "Cyan" and
        // "Gold" make 10 bytes.
        for (const std::string& name : inkNames) names += name + '\0';
        TIFFSetField(t, TIFFTAG_INKNAMES, int(names.size()), names.data());
        TIFFSetField(t, TIFFTAG_NUMBEROFINKS, uint16_t(inkNames.size()));
    }
    if (!cmykEquivalent.empty())
        TIFFSetField(t, kTagCMYKEquivalent, uint16_t(cmykEquivalent.size()), cmykEquivalent.data());
    const size_t line = static_cast<size_t>(TIFFScanlineSize(t));
    const int planes = separate ? samples : 1;
    // With rowsPerStrip at 0xFFFFFFFF the step becomes the image height, which gives one strip per
    // plane.
    const uint32_t rows = std::min(rowsPerStrip, height);
    std::vector<uint8_t> strip;
    if (tinyStrips) {
        const uint8_t bytes[16] = {};
        // Raw writes store the bytes as given, so no buffer of the declared strip size is needed.
        for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(t); ++strip)
            if (TIFFWriteRawStrip(t, strip, const_cast<uint8_t*>(bytes), sizeof bytes) < 0) return false;
        return true;
    }
    for (int p = 0; p < planes; ++p) {
        for (uint32_t top = 0; top < height; top += rows) {
            const uint32_t count = std::min(rows, height - top);
            strip.assign(line * count, 0);
            for (uint32_t y = 0; y < count; ++y) {
                uint8_t* row = strip.data() + line * y;
                for (uint32_t x = 0; x < width; ++x) {
                    // Pixel 10 sets bit 0x20 of byte 1.
                    if (bits == 1 && InkAt(p, x, top + y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
                    if (bits == 8 && separate) row[x] = InkAt(p, x, top + y) ? 255 : 0;
                }
            }
            const tstrip_t index = TIFFComputeStrip(t, top, uint16_t(p));
            // Strips are numbered through all planes: with 6 strips per plane, number 7 is the
            // second strip of plane 1. The default of -1 matches none.
            const bool cut = int(index) == shortStrip;
            if ((cut ? TIFFWriteRawStrip(t, index, strip.data(), tmsize_t(strip.size() / 2))
                     : TIFFWriteEncodedStrip(t, index, strip.data(), tmsize_t(strip.size()))) < 0)
                return false;
        }
    }
    return true;
}

}  // namespace viewer_test
