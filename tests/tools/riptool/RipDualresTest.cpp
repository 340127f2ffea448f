// The dual-resolution device end to end, through the host tool on the real
// library: a page with linework and an image gives its linework raster at the
// linework resolution and, once the split filters sort the page, its contone
// raster at the contone resolution.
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

// The page at 1200 dpi with its contone at 300: the magenta and black planes of
// the linework raster (lw.tif) and of the contone raster (lw-2.tif), if any.
struct Rasters {
    rip_test::Plane magenta, black, ct_magenta, ct_black;
    bool has_ct = false;
};

void RipPage(const tess_test::TempDir& dir, Rasters* r) {
    const std::string input = dir.file("page.eps"), lw = dir.file("lw.tif"), log = dir.file("log.txt");
    std::ofstream(input) << kLineworkAndImage;
    ASSERT_EQ(rip_test::Rip(input, 1200, {}, lw, log, "--device dualres --ctdpi 300"), 0)
        << tess_test::ReadFileBytes(log);
    ASSERT_TRUE(rip_test::ReadPlane(lw, 1, false, &r->magenta));
    ASSERT_TRUE(rip_test::ReadPlane(lw, 3, false, &r->black));
    ASSERT_EQ(r->black.width, 1200);
    ASSERT_EQ(r->black.height, 1200);
    // The stroke: 4 points wide around y = 8 points from the bottom.
    EXPECT_EQ(r->black.At(600, 1067), 255);
    EXPECT_EQ(r->black.At(600, 1000), 0);
    EXPECT_EQ(r->magenta.At(600, 1067), 0);
    const std::string ct = dir.file("lw-2.tif");
    r->has_ct = std::filesystem::exists(ct);
    if (r->has_ct) {
        ASSERT_TRUE(rip_test::ReadPlane(ct, 1, false, &r->ct_magenta));
        ASSERT_TRUE(rip_test::ReadPlane(ct, 3, false, &r->ct_black));
    }
}

// Without the plate and mark filters nothing sends an object to the contone
// raster: the image (its red sample at the top left) is linework and the page
// has no contone raster.
TEST(RipDualres, LineworkRasterAtTheLineworkResolution) {
    tess_test::TempDir dir;
    Rasters r;
    RipPage(dir, &r);
    EXPECT_EQ(r.magenta.At(700, 200), 255);
    EXPECT_EQ(r.black.At(700, 200), 0);
    EXPECT_FALSE(r.has_ct);
}

// With the plate and mark filters on the device's chains (run and passing with
// them before they were wired in; it takes the place of the test above then):
// the image is transparent in the linework raster (the marker is next to no
// ink) and drawn in the contone raster at 300 dpi, which holds no stroke.
TEST(RipDualres, DISABLED_TheImageOnlyInTheContoneRasterTheLineworkOnlyInTheLineworkRaster) {
    tess_test::TempDir dir;
    Rasters r;
    RipPage(dir, &r);
    EXPECT_LE(r.magenta.At(700, 200), 1);
    ASSERT_TRUE(r.has_ct);
    EXPECT_EQ(r.ct_magenta.width, 300);
    EXPECT_EQ(r.ct_magenta.height, 300);
    EXPECT_EQ(r.ct_magenta.At(175, 50), 255);  // red
    EXPECT_EQ(r.ct_black.At(150, 267), 0);     // no stroke
}

}  // namespace
