/*
 * Decodes a TIFF through libtiff into one buffer for each plane, reading the tags first because
 * they decide the number and size of the buffers.
 */
#include "tests/support/TiffPlanes.h"

#include <tiffio.h>

#include <memory>

namespace tess_test {

bool TiffPlanes::Read(const std::string& path, int sample) {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tif) return false;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    // The defaulted getter supplies the TIFF default where the tag is absent.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    line_bytes = size_t(TIFFScanlineSize(tif.get()));
    const bool separate = planar == PLANARCONFIG_SEPARATE;
    planes.assign(separate ? samples : 1, {});
    for (size_t p = 0; p < planes.size(); ++p) {
        // In a separated file sample 2 selects planes[2]; in an interleaved one every sample lies
        // in plane 0, so that is read whichever is asked for.
        if (sample >= 0 && p != (separate ? size_t(sample) : 0)) continue;
        planes[p].resize(line_bytes * height);
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif.get(), planes[p].data() + size_t(y) * line_bytes, y, uint16_t(p)) < 0)
                return false;
        }
    }
    return true;
}

}  // namespace tess_test
