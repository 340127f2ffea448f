#pragma once
#include <gtest/gtest.h>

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
// 1-bit planes read as 0 and 255.
bool ReadPlane(const std::string& path, int sample, bool light_is_min_black, Plane* plane);

// Runs the host tool on `input` with unscreened 8-bit plates at `dpi`, the spot
// plates named after the process ones, and any further `options` of the tool;
// its messages go to `log`. 0 on success.
int Rip(const std::string& input, double dpi, const std::vector<std::string>& spots, const std::string& out,
        const std::string& log, const std::string& options = "");

// The four process plates of the first page of `input` ripped as Rip does at
// `dpi` into `out`, its messages in `log`; a failure with those messages, or
// naming the plate missing.
::testing::AssertionResult RipProcessPlates(const std::string& input, double dpi, const std::string& out,
                                            const std::string& log, std::vector<Plane>* plates);

// How far one plate of ours is from a reference plate.
struct Agreement {
    double mean_difference = 1;  // mean absolute ink difference, 0..1
    double close_share = 0;      // share of pixels within 10 %
};
// Sizes may differ by a rounded pixel; the common part is compared.
Agreement Compare(const Plane& mine, const Plane& ref);

// Colour management of both rippings: the output profile and the RGB and CMYK
// input profiles, for the host tool's configuration and Ghostscript's ICC options.
struct Profiles {
    std::string output, rgb_input, cmyk_input;
};

// Ripped at `dpi`, `input` agrees on every page and plate with Ghostscript's
// own contone separations (tiffsep, non-managed colour): a mean difference of
// at most 2 % and 97 % of the pixels within 10 % (the corpus rule). tiffsep
// gives every spot colour of the page a plate of its own, so the file is ripped
// with those spots as plates too and each of them is compared. Both rippings
// go into `dir`; the figures of each page and plate are printed under `label`.
// An EPS file is ripped on its bounding box, a PDF on its media boxes, anything
// else on US Letter. With `profiles` both are colour managed with them
// (Ghostscript's own ICC colour in place of its non-managed one).
void ExpectAgreesWithGhostscript(const std::string& label, const std::string& input, double dpi, const std::string& dir,
                                 const Profiles* profiles = nullptr);

// The ink of the host tool's plate `plate` (0-based, process plates first) of
// the first page of `input` at `dpi` over the ink of Ghostscript's separation
// of that plate: with 1-bit plates the pixels inked over those tiffsep1 inks,
// with 8-bit plates the mean ink over tiffsep's. -1 when either cannot be made
// or read. The files go into `dir`.
double InkRatioToGhostscript(const std::string& input, double dpi, int plate, const std::string& dir, int bits = 1);

}  // namespace rip_test
