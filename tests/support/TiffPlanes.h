#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tess_test {

// The planes of a TIFF (a ripped raster file, a plate file) as libtiff decodes
// them: each plane of a separated file (planar configuration 2), else the one
// plane of interleaved samples, line after line as stored.
struct TiffPlanes {
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, planar = 1;
    size_t line_bytes = 0;                     // of one stored line of a plane
    std::vector<std::vector<uint8_t>> planes;  // planes[p]: `height` lines of `line_bytes`

    // Reads the file's planes, or only the plane that holds sample `sample`
    // (the others stay empty); false when the file cannot be opened or a line
    // of a plane read cannot be decoded.
    bool Read(const std::string& path, int sample = -1);

    const uint8_t* Line(size_t plane, uint32_t y) const { return planes[plane].data() + size_t(y) * line_bytes; }
    // The pixel of a 1-bit plane, MSB first: 0 or 1.
    int Bit(size_t plane, uint32_t x, uint32_t y) const { return (Line(plane, y)[x / 8] >> (7 - x % 8)) & 1; }
};

}  // namespace tess_test
