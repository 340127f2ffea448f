// The dual-resolution device end to end, through the host tool on the real
// library: a page with linework and an image gives its linework raster at the
// linework resolution.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

// A black stroke along the bottom and a 2 x 2 RGB image (red, green / blue,
// gray) in the upper right quarter of a one-inch page.
const char* const kLineworkAndImage = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 72 72
0 0 0 1 setcmykcolor 4 setlinewidth 8 8 moveto 64 8 lineto stroke
gsave 36 36 translate 28 28 scale 2 2 8 [2 0 0 -2 0 2] <FF000000FF000000FF808080> false 3 colorimage grestore
showpage
)";

TEST(RipDualres, LineworkRasterAtTheLineworkResolution) {
    tess_test::TempDir dir;
    const std::string input = dir.file("page.eps"), lw = dir.file("lw.tif"), log = dir.file("log.txt");
    std::ofstream(input) << kLineworkAndImage;
    ASSERT_EQ(rip_test::Rip(input, 1200, {}, lw, log, "--device dualres --ctdpi 300"), 0)
        << tess_test::ReadFileBytes(log);
    rip_test::Plane magenta, black;
    ASSERT_TRUE(rip_test::ReadPlane(lw, 1, false, &magenta));
    ASSERT_TRUE(rip_test::ReadPlane(lw, 3, false, &black));
    ASSERT_EQ(black.width, 1200);
    ASSERT_EQ(black.height, 1200);
    // The stroke: 4 points wide around y = 8 points from the bottom.
    EXPECT_EQ(black.At(600, 1067), 255);
    EXPECT_EQ(black.At(600, 1000), 0);
    EXPECT_EQ(magenta.At(600, 1067), 0);
    // Without the plate and mark filters nothing sends an object to the contone
    // raster: the image (its red sample at the top left) is linework and the
    // page has no contone raster.
    EXPECT_EQ(magenta.At(700, 200), 255);
    EXPECT_EQ(black.At(700, 200), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("lw-2.tif")));
}

}  // namespace
