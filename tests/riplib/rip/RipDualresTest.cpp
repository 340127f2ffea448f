// The dual-resolution device end to end, through the host tool on the real
// library with its recording and playback filters: a page with linework and an
// image gives its linework raster at the linework resolution, where the image
// leaves only the transparent marker, and its contone raster at the contone
// resolution, the image's edges ramped into the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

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

// The image is transparent in the linework raster (the marker is next to no
// ink) and drawn in the contone raster at 300 dpi, which holds no stroke.
TEST(RipDualres, TheImageOnlyInTheContoneRasterTheLineworkOnlyInTheLineworkRaster) {
    tess_test::TempDir dir;
    Rasters r;
    RipPage(dir, &r);
    for (const auto& [x, y] : {std::pair{700, 200}, {1000, 500}, {700, 500}}) {
        EXPECT_LE(r.magenta.At(x, y), 1) << x << "," << y;
        EXPECT_LE(r.black.At(x, y), 1) << x << "," << y;
    }
    ASSERT_TRUE(r.has_ct);
    EXPECT_EQ(r.ct_magenta.width, 300);
    EXPECT_EQ(r.ct_magenta.height, 300);
    EXPECT_EQ(r.ct_magenta.At(175, 50), 255);  // red
    EXPECT_EQ(r.ct_black.At(150, 267), 0);     // no stroke
}

// The image's edges are ramped into the page: left of its left edge (36 points
// at 300 dpi: column 150) half and a quarter of the edge's ink, then nothing
// (with the default stop the ramp ends after the pixel beyond the first one
// holding a byte, which the paper does); above its top edge alike.
TEST(RipDualres, TheContoneEdgesAreRamped) {
    tess_test::TempDir dir;
    Rasters r;
    RipPage(dir, &r);
    ASSERT_TRUE(r.has_ct);
    const rip_test::Plane& m = r.ct_magenta;
    const int edge = m.At(150, 50);
    EXPECT_GE(edge, 250);
    EXPECT_NEAR(m.At(149, 50), edge / 2, 2);
    EXPECT_NEAR(m.At(148, 50), edge / 4, 2);
    EXPECT_EQ(m.At(147, 50), 0);
    int top = 0;
    while (top < 100 && m.At(170, top) < 250) ++top;
    ASSERT_GT(top, 2);
    EXPECT_NEAR(m.At(170, top - 1), m.At(170, top) / 2, 2);
    EXPECT_NEAR(m.At(170, top - 2), m.At(170, top) / 4, 2);
}

}  // namespace
