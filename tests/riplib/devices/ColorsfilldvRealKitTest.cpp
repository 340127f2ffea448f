// Colors-fill screening on the real kit, through the library's exports: the
// kit paints the image into its contone bands and the device screens it there.
#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/support/TempDir.h"

namespace {

using realkit_test::recorder;

// A 16 x 16 point page at 288 dpi (64 pixels a side), all of it a gray image
// of ink 128 (sample 127), or a flat fill of that gray.
const char kGrayImage[] = "gsave 16 16 scale 1 1 8 [1 0 0 -1 0 1] <7F> image grestore showpage\n";
const char kGrayFill[] = "0.498 setgray 0 0 16 16 rectfill showpage\n";

// The plates of the page's one file of planes (8 bytes a line), in plane order.
std::vector<std::vector<std::string>> RipPlates(const char* body, bool colorsfill, int bandsize) {
    tess_test::TempDir temp;
    realkit_test::Library lib;
    EXPECT_TRUE(lib.ok());
    kelv_config config = realkit_test::BandConfig(temp.path().c_str());
    config.separations = 2;
    config.dither = colorsfill ? 1 : 0;
    config.bandsize = bandsize;
    config.lwdpi = 288;
    recorder().line_bytes = 8;
    EXPECT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    EXPECT_EQ(lib.Job(realkit_test::PageJob({}, 16, 16, body)), 0) << recorder().out << recorder().err;
    std::vector<std::vector<std::string>> plates(4);
    if (recorder().files.size() != 1) {
        ADD_FAILURE() << recorder().files.size() << " files";
        return plates;
    }
    for (int plane = 0; plane < 4; ++plane) {
        if (recorder().files[0].lines.count(plane)) plates[size_t(plane)] = recorder().files[0].lines.at(plane);
    }
    return plates;
}

int Bits(const std::vector<std::string>& plate) {
    int bits = 0;
    for (const std::string& line : plate) {
        for (char c : line) bits += int(std::bitset<8>(uint8_t(c)).count());
    }
    return bits;
}

// Without noise the screening is deterministic: about half the bits of a
// mid-gray image, exactly the same in bands of 8 lines as in one band of the
// page, on the black plate alone; a flat fill of the same gray keeps the
// halftone screen.
TEST(ColorsfilldvRealKit, AMidGrayImageDiffusesToHalfItsBitsAlikeInAnyBands) {
    const auto tall = RipPlates(kGrayImage, true, 2000000);
    const auto banded = RipPlates(kGrayImage, true, 8 * 8);  // plates of 8 bytes a line
    ASSERT_EQ(tall[3].size(), 64u);
    EXPECT_NEAR(Bits(tall[3]), 64 * 64 / 2, 64 * 64 / 50);
    EXPECT_EQ(banded[3], tall[3]);
    for (int plate = 0; plate < 3; ++plate) EXPECT_EQ(Bits(tall[size_t(plate)]), 0);
    // Not the halftone screen's bits, which the same gray filled gets.
    const auto fill = RipPlates(kGrayFill, true, 2000000);
    const auto screened = RipPlates(kGrayImage, false, 2000000);
    EXPECT_EQ(fill[3], screened[3]);
    EXPECT_NE(tall[3], screened[3]);
}

}  // namespace
