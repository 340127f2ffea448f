#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Ripping a file through the host tool and reading back the plates it wrote.
namespace rip_test {

// One 8-bit plane: ink from 0 (none) to 255 (full).
struct Plane {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;

    int At(int x, int y) const { return ink[size_t(y) * size_t(width) + size_t(x)]; }
};

// Sample `sample` of a TIFF (separate planes or chunky pixels), or the only
// sample of a gray one; a plane stored as light (min-is-black gray) is turned into ink.
bool ReadPlane(const std::string& path, int sample, bool light_is_min_black, Plane* plane);

// Runs the host tool on `input` with unscreened 8-bit plates at `dpi`, the spot
// plates named after the process ones, and any further `options` of the tool;
// its messages go to `log`. 0 on success.
int Rip(const std::string& input, double dpi, const std::vector<std::string>& spots, const std::string& out,
        const std::string& log, const std::string& options = "");

}  // namespace rip_test
