/*
 * Makes planes of random dots, writes planes to a TIFF file with one separate plane per ink, and
 * reads such a file back. In memory a dot is a byte; WriteRasterFile packs eight to a byte and
 * ReadRasterPlanes spreads them out again, so tests can compare whole planes. Tags are set before
 * the first scanline, since libtiff fixes the layout when writing starts.
 */
#include "tests/printers/models/RasterFixture.h"

#include "jobs/raster/RasterEverglaze.h"

#include <tiffio.h>

#include <cstring>
#include <memory>
#include <random>

#include "tests/support/TiffPlanes.h"

namespace printers_test {

// The standard fixes the output of mt19937, so a seed gives the same plane everywhere. Density
// must be at least 1: 1 sets every dot, 3 about a third.
Plane RandomPlane(int width, int height, unsigned seed, int density) {
    Plane plane(width, height);
    std::mt19937 random(seed);
    for (uint8_t& dot : plane.dots) dot = random() % static_cast<unsigned>(density) == 0;
    return plane;
}

bool WriteRasterFile(const std::string& path, const RasterFile& raster) {
    // Comes before the open, because libtiff applies tag extenders while opening a file.
    RasterEverglaze::InstallTagExtender();
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tif || raster.planes.empty()) return false;
    // The first plane sets the size for all, so the others must be at least as large.
    const int width = raster.planes[0].width, height = raster.planes[0].height;
    const auto samples = static_cast<uint16_t>(raster.planes.size());
    // TIFFSetField is variadic and converts nothing, so the casts must match the type each tag
    // expects.
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(raster.bitsPerSample));
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    if (!raster.inkNames.empty()) {
        std::string names;
        // Each name keeps its own zero: "C" and "M" give 4 bytes, and the count passed below
        // includes the zeros.
        for (const std::string& name : raster.inkNames) names += name + '\0';
        TIFFSetField(tif.get(), TIFFTAG_INKSET, uint16_t(INKSET_MULTIINK));
        TIFFSetField(tif.get(), TIFFTAG_NUMBEROFINKS, samples);
        TIFFSetField(tif.get(), TIFFTAG_INKNAMES, int(names.size()), names.c_str());
    } else {
        TIFFSetField(tif.get(), TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
    }
    if (raster.cutPath)
        TIFFSetField(tif.get(), RasterEverglaze::kTagCutPath, uint32_t(std::strlen(raster.cutPath) + 1),
                     raster.cutPath);
    const tmsize_t lineSize = TIFFScanlineSize(tif.get());
    std::vector<uint8_t> line{std::vector<uint8_t>(size_t(lineSize))};
    for (uint16_t p = 0; p < samples; ++p) {
        for (int y = 0; y < height; ++y) {
            std::fill(line.begin(), line.end(), 0);
            // At other depths the line stays zero, so those files hold blank rows. Dot 0 is the
            // high bit; dot 10 is 0x20 in byte 1.
            if (raster.bitsPerSample == 1)
                for (int x = 0; x < width; ++x)
                    if (raster.planes[p].at(x, y)) line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            if (TIFFWriteScanline(tif.get(), line.data(), uint32_t(y), p) < 0) return false;
        }
    }
    return true;
}

std::vector<Plane> ReadRasterPlanes(const std::string& path) {
    tess_test::TiffPlanes tiff;
    if (!tiff.Read(path)) return {};
    std::vector<Plane> planes;
    for (size_t p = 0; p < tiff.planes.size(); ++p) {
        Plane plane{int(tiff.width), int(tiff.height)};
        for (uint32_t y = 0; y < tiff.height; ++y) {
            for (uint32_t x = 0; x < tiff.width; ++x) plane.at(int(x), int(y)) = uint8_t(tiff.Bit(p, x, y));
        }
        planes.push_back(std::move(plane));
    }
    return planes;
}

}  // namespace printers_test
