#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace viewer_test {

// A small separated TIFF as the raster sink writes it: 1-bit planes, one per ink, in strips.
struct QPMFixture {
    uint32_t width = 64, height = 48;
    uint16_t bits = 1;
    uint16_t photometric = 5;  // separated
    bool separate = true;      // one plane per ink
    uint16_t samples = 4;
    std::vector<std::string> inkNames;  // empty: no InkNames tag
    uint32_t rowsPerStrip = 8;
    uint16_t compression = 1;
    std::vector<uint16_t> cmykEquivalent;  // empty: no tag
    float dpi = 720;
    // A strip (as libtiff numbers them) stored with only half its bytes, uncompressed: reading
    // it fails.
    int shortStrip = -1;
    // Every strip stored as 16 raw bytes whatever its size: for headers of huge images.
    bool tinyStrips = false;
    // Whether plane p has ink at (x, y); the default draws a different pattern per plane.
    std::function<bool(int plane, uint32_t x, uint32_t y)> ink;

    // Writes the file; false when libtiff refuses.
    bool Write(const std::string& path) const;
    bool InkAt(int plane, uint32_t x, uint32_t y) const;
};

// While it lives, libtiff knows the simulation tag as the raster sink registers it (a 16-bit
// count); without it the tag is read as an unknown one (a 32-bit count).
class SimulationTagKnown {
  public:
    SimulationTagKnown();
    ~SimulationTagKnown();
};

}  // namespace viewer_test
