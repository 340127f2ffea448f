// The distilled page's content read by the kit's fitted reader gives the same
// plates, byte for byte, as read by Poppler's interpreter alone (the library
// reads every page through Poppler when KELV_CONTENT_READER is "poppler"):
// pages of each operator the reader reads, and of what it hands on or leaves
// to Poppler whole (text, spot colours and overprint, images, shadings,
// patterns, an inline image).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

// One test page: a label for failure messages and the body of a PostScript program. The body holds
// neither the %!PS header nor the showpage, because the test adds both around it.
struct Page {
    const char* what;
    const char* program;
};

// Each page must put enough cyan or black on the plates to pass the ink count at the end of the
// loop; a page in magenta and yellow alone would fail there.
const Page kPages[] = {
    {"fills in gray, RGB and CMYK, curves, both fill rules",
     "0.3 setgray 50 50 200 100 rectfill 1 0 0.25 setrgbcolor 300 100 moveto 500 100 lineto 500 300 400 350 300 300 "
     "curveto closepath fill 0 0 0 1 setcmykcolor 100 300 moveto 100 300 300 500 300 300 curveto 100 500 200 600 "
     "200 600 curveto closepath eofill 0.7 0.2 0 0 setcmykcolor 300 450 moveto 500 450 lineto 400 650 lineto "
     "closepath 350 500 moveto 450 500 lineto 400 600 lineto closepath eofill"},
    {"strokes with their line parameters in each space, closed and dashed",
     "4 setlinewidth 1 setlinecap 1 setlinejoin 0 setgray 50 50 moveto 500 700 lineto stroke 2 setlinecap "
     "0 setlinejoin 3 setmiterlimit 1 0 0 setrgbcolor 100 100 moveto 300 120 lineto 120 300 lineto closepath stroke "
     "[12 4] 2 setdash 0 1 1 0 setcmykcolor 0.5 setlinewidth 50 600 moveto 550 600 lineto stroke"},
    {"clips of both rules inside saved states",
     "gsave 100 100 300 200 rectclip 0 0 1 0 setcmykcolor 0 0 612 792 rectfill grestore gsave 100 400 moveto "
     "500 400 lineto 300 700 lineto closepath 200 450 moveto 400 450 lineto 300 600 lineto closepath eoclip newpath "
     "0.5 setgray 0 0 612 792 rectfill grestore 0.2 setgray 20 20 40 40 rectfill"},
    {"text, a spot colour with overprint",
     "/Helvetica findfont 36 scalefont setfont 0.4 setgray 72 600 moveto (Fitted) show "
     "[/Separation /Spot /DeviceCMYK { dup 0 exch 0 } ] setcolorspace 0.8 setcolor true setoverprint "
     "100 100 200 200 rectfill /Times-Bold findfont 48 scalefont setfont 72 400 moveto (Overprinted) show"},
    {"an image, a shading and a pattern",
     "gsave 100 400 translate 200 200 scale 16 16 8 [16 0 0 16 0 0] { <00407fff8040c0e0> } image "
     "grestore << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 100 500 100] /Function "
     "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> shfill "
     "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 /PaintProc { pop 0 0 10 10 "
     "rectfill } >> matrix makepattern setpattern 300 500 200 200 rectfill"},
    {"a small image written inline",
     "0.5 setgray 50 50 100 100 rectfill gsave 200 200 translate 50 50 scale 2 2 8 [2 0 0 2 0 0] <00ff80c0> image "
     "grestore"},
};

// Rips the input at 150 dpi with the chosen reader and returns the bytes of the whole output file.
// A failed rip is recorded as a test failure and gives an empty string, so the caller goes on.
std::string rip(const std::string& input, const std::string& out, const std::string& log, const char* bits,
                bool poppler) {
    // The variable is cleared for the fitted run too: a value of "poppler" inherited from the
    // shell would otherwise have Poppler compared with itself.
    if (poppler) setenv("KELV_CONTENT_READER", "poppler", 1);
    else unsetenv("KELV_CONTENT_READER");
    const int rc = rip_test::Rip(input, 150, {}, out, log, std::string("--bits ") + bits);
    // Cleared before the result is checked, so the setting does not reach later rips of this
    // process, whether or not this one failed.
    unsetenv("KELV_CONTENT_READER");
    EXPECT_EQ(rc, 0) << input;
    return rc == 0 ? tess_test::ReadFileBytes(out) : std::string();
}

TEST(RipContentReader, PlatesAreThoseOfPopplersReadingOfThePage) {
    tess_test::TempDir dir;
    for (const Page& page : kPages) {
        const std::string input = dir.file("page.ps");
        // The temporary stream is closed at the end of this statement, so the program is on disk
        // before the first rip reads it.
        std::ofstream(input) << "%!PS\n" << page.program << "\nshowpage\n";
        for (const char* bits : {"1", "8"}) {
            const std::string fitted = rip(input, dir.file("fitted.tif"), dir.file("rip.log"), bits, false);
            const std::string poppler = rip(input, dir.file("poppler.tif"), dir.file("rip.log"), bits, true);
            // Two failed rips both give an empty string and would compare equal.
            EXPECT_FALSE(fitted.empty()) << page.what;
            EXPECT_TRUE(fitted == poppler) << page.what << ", " << bits << "-bit";
        }
        // The page paints something.
        rip_test::Plane black;
        // This file is left from the last turn of the loop above, so the 8-bit rip is what gets
        // counted.
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("poppler.tif"), 3, false, &black)) << page.what;
        rip_test::Plane cyan;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("poppler.tif"), 0, false, &cyan)) << page.what;
        // Guards against two blank pages that agree. A pixel with ink on both plates counts twice.
        // The 100-point gray square of the inline image page is about 208 pixels a side at 150
        // dpi, some 43,000 pixels, far above the bound.
        long inked = 0;
        for (uint8_t v : black.ink) inked += v != 0;
        for (uint8_t v : cyan.ink) inked += v != 0;
        EXPECT_GT(inked, 1000) << page.what;
    }
}

}  // namespace
