// A filled path of many points, whose bands take more cells than the scanner
// keeps and are painted a part of their lines at a time: its plates are the
// same, byte for byte, whatever the bands and however many workers render
// them (small bands are painted whole, a band of a large part of the page is
// cut in parts and those again).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

TEST(RipManyPoints, APathOfManyPointsPaintsTheSamePlatesInAnyBands) {
    tess_test::TempDir dir;
    const std::string input = dir.file("many.ps");
    // 70000 points round a circle whose radius wavers by a few points: a path
    // the display list keeps as it is rather than copies.
    std::ofstream(input) << "%!PS\n/n 70000 def 306 396 translate 250 0 moveto\n"
                            "1 1 n 1 sub { /i exch def i 360 mul n div /a exch def\n"
                            "  250 i 7 mod add a cos mul 250 i 7 mod add a sin mul lineto } for\n"
                            "closepath 0 0 0 1 setcmykcolor fill showpage\n";
    struct Run {
        const char* options;
        std::string tiff;
    };
    Run runs[] = {{"--bits 1 --bandsize 20000 --workers 1", ""},
                  {"--bits 1 --bandsize 8000000 --workers 1", ""},
                  {"--bits 1 --bandsize 2000000 --workers 4", ""}};
    for (size_t i = 0; i < std::size(runs); ++i) {
        runs[i].tiff = dir.file("plates" + std::to_string(i) + ".tif");
        ASSERT_EQ(rip_test::Rip(input, 300, {}, runs[i].tiff, dir.file("rip.log"), runs[i].options), 0)
            << runs[i].options;
    }
    rip_test::Plane first;
    ASSERT_TRUE(rip_test::ReadPlane(runs[0].tiff, 3, false, &first));
    long inked = 0;
    for (uint8_t v : first.ink) inked += v != 0;
    // The disc of radius 250 to 256 points at 300 dpi: about 3.5 million pixels.
    EXPECT_GT(inked, 3'300'000);
    EXPECT_LT(inked, 3'800'000);
    for (size_t i = 1; i < std::size(runs); ++i) {
        rip_test::Plane plane;
        ASSERT_TRUE(rip_test::ReadPlane(runs[i].tiff, 3, false, &plane)) << runs[i].options;
        EXPECT_EQ(plane.width, first.width);
        EXPECT_EQ(plane.height, first.height);
        EXPECT_TRUE(plane.ink == first.ink) << runs[i].options << " paints other pixels than " << runs[0].options;
    }
}

}  // namespace
