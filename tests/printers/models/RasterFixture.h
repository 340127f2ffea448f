#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace printers_test {

// A plane of 1-bit rows, one byte per dot while a test builds it (0 or 1).
struct Plane {
    Plane(int width, int height) : width(width), height(height), dots(size_t(width) * size_t(height), 0) {}
    uint8_t& at(int x, int y) { return dots[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int x, int y) const { return dots[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Plane&) const = default;
    int width, height;
    std::vector<uint8_t> dots;
};

// Random dots, about one in density set.
Plane RandomPlane(int width, int height, unsigned seed, int density = 3);

struct RasterFile {
    std::vector<Plane> planes;
    std::vector<std::string> inkNames;  // empty: no InkNames tag (CMYK)
    int bitsPerSample = 1;
    const char* cutPath = nullptr;  // tag 65052 bytes (with their zero) when set
};

// A ripped raster file as the raster sink writes one: planar, 1-bit, one strip per plane.
bool WriteRasterFile(const std::string& path, const RasterFile& raster);
// Every plane of a ripped raster file.
std::vector<Plane> ReadRasterPlanes(const std::string& path);

}  // namespace printers_test
