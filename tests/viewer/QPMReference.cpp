/*
 * Unpacks the 1-bit planes of a TIFF into one flag per pixel, then works out directly from those
 * flags what one sample of a scaled tile should be. Read has to fill the planes first.
 * ReferenceCoverage then asks Window for the input columns and rows behind an output sample and
 * returns their inked share on a scale of 0 to 255, unrounded.
 */
#include "tests/viewer/QPMReference.h"

#include <tiffio.h>

#include <memory>

namespace viewer_test {

bool Plates::Read(const std::string& path) {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tif) return false;
    uint16_t samples = 1;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif.get())));
    planes.assign(samples, std::vector<bool>(size_t(width) * height));
    for (uint16_t p = 0; p < samples; ++p) {
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif.get(), line.data(), y, p) < 0) return false;
            // The leftmost pixel is the top bit: pixel 10 is bit 5 of byte 1.
            for (uint32_t x = 0; x < width; ++x) planes[p][size_t(y) * width + x] = (line[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return true;
}

namespace {

// The input samples [first, end) that one output sample averages along one axis.
void Window(int out, int inSize, int outSize, bool point, int& first, int& end) {
    const double scale = double(outSize) / inSize;
    const double centre = (out + 0.5) / scale;
    if (point) {
        first = int(centre);
        end = first + 1;
        return;
    }
    // The box: every input sample whose centre lies within half an output sample.
    first = inSize;
    end = 0;
    for (int j = int(centre - 0.5 / scale) - 1; j <= int(centre + 0.5 / scale) + 1; ++j) {
        if (j < 0 || j >= inSize) continue;
        const double x = scale * (j + 0.5 - centre);
        // Both ends count, with 1e-7 of slack for rounding, so neighbours can share a sample: 3
        // inputs to 2 outputs give [0, 2) and [1, 3).
        if (x + 1e-7 > -0.5 && x - 1e-7 <= 0.5) {
            first = std::min(first, j);
            end = std::max(end, j + 1);
        }
    }
}

}  // namespace

double ReferenceCoverage(const Plates& plates, size_t plane, const RECT& rect, int width, int height, bool point, int x,
                         int y) {
    int x0, x1, y0, y1;
    // The rectangle includes its right and bottom edges, hence the + 1.
    Window(x, rect.right - rect.left + 1, width, point, x0, x1);
    Window(y, rect.bottom - rect.top + 1, height, point, y0, y1);
    int set = 0, all = 0;
    for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx) {
            set += plates.At(plane, uint32_t(rect.left + xx), uint32_t(rect.top + yy));
            ++all;
        }
    }
    return all ? 255.0 * set / all : 0;
}

}  // namespace viewer_test
