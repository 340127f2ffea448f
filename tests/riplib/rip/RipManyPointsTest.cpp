// Plates are the same, byte for byte, whatever the bands and however many
// workers render them: a filled path of many points, whose bands take more
// cells than the scanner keeps and are painted a part of their lines at a time
// (small bands are painted whole, a band of a large part of the page is cut in
// parts and those again), and strokes, of which a band flattens and strokes
// only what reaches its lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

// Rips `page` at 300 dpi, 1-bit, once for each of `options`, and checks that
// every run paints the black plate of the first; gives that plate.
void ExpectSamePlatesInAnyBands(const std::string& page, const std::vector<std::string>& options,
                                rip_test::Plane* first) {
    tess_test::TempDir dir;
    const std::string input = dir.file("page.ps");
    std::ofstream(input) << page;
    for (size_t i = 0; i < options.size(); ++i) {
        const std::string tiff = dir.file("plates" + std::to_string(i) + ".tif");
        ASSERT_EQ(rip_test::Rip(input, 300, {}, tiff, dir.file("rip.log"), "--bits 1 " + options[i]), 0) << options[i];
        rip_test::Plane plane;
        ASSERT_TRUE(rip_test::ReadPlane(tiff, 3, false, i == 0 ? first : &plane)) << options[i];
        if (i == 0) continue;
        EXPECT_EQ(plane.width, first->width);
        EXPECT_EQ(plane.height, first->height);
        EXPECT_TRUE(plane.ink == first->ink) << options[i] << " paints other pixels than " << options[0];
    }
}

long Inked(const rip_test::Plane& plane) {
    long inked = 0;
    for (uint8_t v : plane.ink) inked += v != 0;
    return inked;
}

TEST(RipManyPoints, APathOfManyPointsPaintsTheSamePlatesInAnyBands) {
    // 70000 points round a circle whose radius wavers by a few points: a path
    // the display list keeps as it is rather than copies.
    rip_test::Plane first;
    ExpectSamePlatesInAnyBands(
        "%!PS\n/n 70000 def 306 396 translate 250 0 moveto\n"
        "1 1 n 1 sub { /i exch def i 360 mul n div /a exch def\n"
        "  250 i 7 mod add a cos mul 250 i 7 mod add a sin mul lineto } for\n"
        "closepath 0 0 0 1 setcmykcolor fill showpage\n",
        {"--bandsize 20000 --workers 1", "--bandsize 8000000 --workers 1", "--bandsize 2000000 --workers 4"}, &first);
    // The disc of radius 250 to 256 points at 300 dpi: about 3.5 million pixels.
    EXPECT_GT(Inked(first), 3'300'000);
    EXPECT_LT(Inked(first), 3'800'000);
}

TEST(RipManyPoints, StrokesPaintTheSamePlatesInAnyBands) {
    // Thin strokes of round joins across the page. A band leaves out what of
    // a stroke lies beyond its lines, but the outline at the points it keeps
    // must still be the whole stroke's: bands of one line and of a few
    // differed by a pixel here and there, where a stroke's points beyond
    // them met at other joins.
    struct Case {
        const char* name;
        const char* paths;  // PostScript, p: a point on the page
        long inked_from, inked_to;
    };
    const Case cases[] = {
        // 300 curves some 3000 pixels long: about 2.2 million pixels.
        {"curves", "100 { p moveto 3 { p p p curveto } repeat stroke } repeat", 1'800'000, 2'600'000},
        // 2000 lines some 1500 pixels long, crossing: about 5.5 million.
        {"lines", "400 { p moveto 5 { p lineto } repeat stroke } repeat", 5'000'000, 6'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rip_test::Plane first;
        ExpectSamePlatesInAnyBands(
            std::string("%!PS\n/r { rand 1000 mod 1000 div } def /p { r 612 mul r 792 mul } def\n"
                        "1 srand 1 setlinejoin 0 0 0 1 setcmykcolor 0.6 setlinewidth\n") +
                c.paths + " showpage\n",
            {"--bandsize 8000000 --workers 1", "--bandsize 2000 --workers 1", "--bandsize 20000 --workers 1",
             "--bandsize 2000000 --workers 4"},
            &first);
        EXPECT_GT(Inked(first), c.inked_from);
        EXPECT_LT(Inked(first), c.inked_to);
    }
}

}  // namespace
