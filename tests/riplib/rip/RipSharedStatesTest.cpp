// The display list keeps what many objects have in common once (their colours,
// their images' set-ups, the rest of their graphics states) and finds it again
// for the objects that follow. Ripped through the host tool, objects drawn
// after thousands of others of colours, places and images of their own give
// the plates they give on a page by themselves.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

// Named apart: the files of this binary are built as one.
namespace rip_shared_states {

constexpr double kDpi = 72;  // a pixel a point
const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};
// The objects under test lie above this line of the page (points from its
// foot); the crowd before them below it.
constexpr int kTop = 420;

// The four process plates of the first page of `input`, ripped into `dir`.
::testing::AssertionResult RipPlates(const tess_test::TempDir& dir, const std::string& input, const std::string& stem,
                                     std::vector<rip_test::Plane>* plates) {
    return rip_test::RipProcessPlates(input, kDpi, dir.file(stem + ".tif"), dir.file(stem + ".log"), plates);
}

// The ink of the rows above kTop (US Letter, 792 points).
std::vector<uint8_t> TopInk(const rip_test::Plane& plane) {
    const size_t rows = size_t((792 - kTop) * kDpi / 72);
    return std::vector<uint8_t>(plane.ink.begin(), plane.ink.begin() + long(rows * size_t(plane.width)));
}

// PostScript procedures the pages share: a square of side 10 at (x, y) in
// the CMYK colour of number i, and an 8 x 8 gray image in a square of side
// s at (x, y), turned by a degrees and clipped to the circle in that square,
// with the Decode array d.
const char* const kProcedures = R"(
/img 64 string def 0 1 63 { img exch dup 37 mul 255 and put } for
/sq { /i exch def i 7 mod 7 div i 11 mod 11 div i 13 mod 13 div i 3 mod 4 div setcmykcolor 10 10 rectfill } def
/im { /d exch def /a exch def /s exch def gsave translate a rotate /DeviceGray setcolorspace
      newpath s 2 div dup dup 0 360 arc clip newpath s s scale
      << /ImageType 1 /Width 8 /Height 8 /BitsPerComponent 8 /Decode d
         /ImageMatrix [8 0 0 -8 0 8] /DataSource img >> image grestore } def
)";

// The crowd: thousands of squares and images below kTop, each square in a
// colour of its own (some of them the colours of the objects under test), each
// image at a place and turn of its own.
const char* const kCrowd = R"(
0 1 2999 { /k exch def k 60 mod 9 mul 20 add k 60 idiv 7 mul 20 add k sq } for
0 1 1499 { /k exch def k 50 mod 11 mul 20 add k 50 idiv 8 mul 10 add 10 k 17 mul 360 mod [0 1] im } for
)";

TEST(RipSharedStates, ObjectsAfterACrowdOfOthersGiveThePlatesTheyGiveAlone) {
    const struct {
        const char* what;
        std::string objects;  // above kTop
    } cases[] = {
        {"squares in colours the crowd has",
         "0 1 39 { dup 10 mod 50 mul 40 add exch dup 10 idiv 40 mul 450 add exch 75 mul 3000 add 3000 mod sq } "
         "for\n"},
        {"squares in one colour after many", "0 1 19 { 30 mul 40 add 700 42 sq } for\n"},
        {"images set up as the crowd's, at places and turns of their own",
         "0 1 9 { dup 50 mul 40 add 500 3 -1 roll 33 mul 40 exch [0 1] im } for\n"},
        {"images with a Decode of their own among them",
         "0 1 9 { dup 50 mul 40 add 600 3 -1 roll dup 2 mod 0 eq { [1 0] } { [0 1] } ifelse exch 21 mul exch 30 3 1 "
         "roll im } for\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tess_test::TempDir dir;
        std::ofstream(dir.file("alone.ps")) << "%!PS\n" << kProcedures << c.objects << "showpage\n";
        std::ofstream(dir.file("crowd.ps")) << "%!PS\n" << kProcedures << kCrowd << c.objects << "showpage\n";
        std::vector<rip_test::Plane> alone, crowd;
        ASSERT_TRUE(RipPlates(dir, dir.file("alone.ps"), "alone", &alone));
        ASSERT_TRUE(RipPlates(dir, dir.file("crowd.ps"), "crowd", &crowd));
        long inked = 0;
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(crowd[i].width, alone[i].width);
            const std::vector<uint8_t> a = TopInk(alone[i]), b = TopInk(crowd[i]);
            for (const uint8_t v : a) inked += v != 0;
            EXPECT_TRUE(a == b) << kProcess[i] << " differs";
        }
        EXPECT_GT(inked, 1000) << "the objects ink the plates";
    }
}

}  // namespace rip_shared_states
