#include "tests/tools/riptool/RipPlates.h"

#include <tiffio.h>

#include <cstdlib>

namespace rip_test {

bool ReadPlane(const std::string& path, int sample, bool light_is_min_black, Plane* plane) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return false;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, photometric = 0, samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool invert = light_is_min_black && photometric == PHOTOMETRIC_MINISBLACK;
    plane->width = int(w);
    plane->height = int(h);
    plane->ink.assign(size_t(w) * h, 0);
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
    const bool chunky = planar == PLANARCONFIG_CONTIG && samples > 1;
    const size_t step = chunky ? samples : 1, first = chunky ? size_t(sample) : 0;
    bool ok = bits == 8 && sample < samples;
    for (uint32_t y = 0; ok && y < h; ++y) {
        ok = TIFFReadScanline(tif, line.data(), y, uint16_t(chunky ? 0 : sample)) >= 0;
        for (uint32_t x = 0; ok && x < w; ++x) {
            const uint8_t v = line[x * step + first];
            plane->ink[size_t(y) * w + x] = invert ? 255 - v : v;
        }
    }
    TIFFClose(tif);
    return ok;
}

int Rip(const std::string& input, double dpi, const std::vector<std::string>& spots, const std::string& out,
        const std::string& log, const std::string& options) {
    std::string command = std::string(RIPTOOL) + " --lib " + KELV3NT_PATH + " --libdir " + KELV_LIBDIR + " --dpi " +
                          std::to_string(dpi) + " --bits 8";
    for (const std::string& spot : spots) command += " --spot '" + spot + "'";
    if (!options.empty()) command += " " + options;
    command += " --out '" + out + "' '" + input + "' 2>'" + log + "'";
    return std::system(command.c_str());
}

}  // namespace rip_test
