// Small PostScript pages written here, ripped through the host tool into
// unscreened 8-bit plates, each with the ink it must leave on its plates.
// One table: a row is a page, the spot plates it needs and its checks (points
// of the page in PostScript's default user space, 72 to the inch, y up from the
// lower-left corner of US Letter); a row may add a check of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr double kDpi = 36;
constexpr double kPageHeightPt = 792;
const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};

// The plates of a ripped page by name.
class Plates {
  public:
    std::vector<std::string> names;
    std::vector<rip_test::Plane> planes;

    const rip_test::Plane* Find(const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return &planes[i];
        }
        return nullptr;
    }
    // The ink of the pixel under the point (x, y) of user space; -1 off the page.
    int At(const std::string& plate, double x_pt, double y_pt) const {
        const rip_test::Plane* p = Find(plate);
        const int x = int(x_pt * kDpi / 72), y = int((kPageHeightPt - y_pt) * kDpi / 72);
        if (p == nullptr || x < 0 || y < 0 || x >= p->width || y >= p->height) return -1;
        return p->At(x, y);
    }
};

struct InkCheck {
    const char* plate;
    double x_pt, y_pt;
    int ink;  // 0..255
    int tolerance = 8;
};

struct Fixture {
    const char* name;
    const char* postscript;
    std::vector<std::string> spots;
    std::vector<InkCheck> checks;
    std::function<void(const Plates&)> extra;  // optional
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// ---- The pages ------------------------------------------------------------------

// A spot rectangle knocks out the process plates under it.
const char* const kSpotRectangle = R"(%!PS
0 0 0 1 setcmykcolor 100 100 200 200 rectfill
[/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch}] setcolorspace
1 setcolor 100 100 100 200 rectfill
showpage
)";

// A 2 x 2 CMYK image over a 200 pt square at (100, 100): the first row (at the top)
// is full cyan, half magenta; the second yellow, quarter black.
const char* const kCmykImage = R"(%!PS
gsave 100 100 translate 200 200 scale
/DeviceCMYK setcolorspace
<< /ImageType 1 /Width 2 /Height 2 /BitsPerComponent 8 /Decode [0 1 0 1 0 1 0 1]
   /ImageMatrix [2 0 0 -2 0 2] /DataSource <FF000000 00800000 0000FF00 00000040> >> image
grestore showpage
)";

// A black square, then an 8 x 1 stencil mask in the spot colour Gold over it,
// its left half painting.
const char* const kSpotStencil = R"(%!PS
0 0 0 1 setcmykcolor 100 100 200 200 rectfill
[/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch}] setcolorspace 1 setcolor
gsave 100 100 translate 200 200 scale
8 1 true [8 0 0 -1 0 1] <F0> imagemask
grestore showpage
)";

// A 1-bit Indexed image over CMYK: index 0 cyan (left), 1 yellow (right).
const char* const kIndexedImage = R"(%!PS
gsave 100 100 translate 200 200 scale
[/Indexed /DeviceCMYK 1 <FF000000 0000FF00>] setcolorspace
<< /ImageType 1 /Width 2 /Height 1 /BitsPerComponent 1 /Decode [0 1]
   /ImageMatrix [2 0 0 -1 0 1] /DataSource <40> >> image
grestore showpage
)";

// A cyan square, then a gray image whose samples of 0 are keyed out: the left
// half (sample 0) shows the cyan below, the right half (sample 128) paints half black.
const char* const kColourKeyImage = R"(%!PS
1 0 0 0 setcmykcolor 100 100 200 200 rectfill
gsave 100 100 translate 200 200 scale
/DeviceGray setcolorspace
<< /ImageType 4 /Width 2 /Height 1 /BitsPerComponent 8 /Decode [0 1] /MaskColor [0]
   /ImageMatrix [2 0 0 -1 0 1] /DataSource <0080> >> image
grestore showpage
)";

// A black bar, then an axial shading in the spot colour Gold over it from tint 0
// at x = 100 to 1 at x = 300, not extended, clipped to the bar.
const char* const kSpotAxial = R"(%!PS
0 0 0 1 setcmykcolor 50 100 300 200 rectfill
<< /ShadingType 2 /ColorSpace [/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch}]
   /Coords [100 0 300 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>
gsave 50 100 300 200 rectclip shfill grestore
showpage
)";

// A black square, then a radial shading in Gold from tint 1 at the centre
// (200, 225) to 0.2 at radius 100.
const char* const kSpotRadial = R"(%!PS
0 0 0 1 setcmykcolor 50 100 300 250 rectfill
<< /ShadingType 3 /ColorSpace [/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch}]
   /Coords [200 225 0 200 225 100] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.2] /N 1 >> >>
shfill showpage
)";

// Tiling patterns. Coloured: in each 20 pt cell a 10 pt yellow square at its
// corner and a 5 pt cyan one beside it. Uncoloured: a 15 pt square in each 30 pt
// cell, painted in Gold at tint 0.6 (y 300..450), then in magenta (y 500..650).
const char* const kTilingPatterns = R"(%!PS
<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20
   /PaintProc { pop 0 0 1 0 setcmykcolor 0 0 10 10 rectfill 1 0 0 0 setcmykcolor 10 10 5 5 rectfill } >>
matrix makepattern setpattern
100 100 200 150 rectfill
<< /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 30 30] /XStep 30 /YStep 30
   /PaintProc { pop 0 0 15 15 rectfill } >>
matrix makepattern /U exch def
[/Pattern [/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch}]] setcolorspace
0.6 U setcolor 100 300 200 150 rectfill
[/Pattern /DeviceCMYK] setcolorspace
0 1 0 0 U setcolor 100 500 200 150 rectfill
showpage
)";

// An image whose rows outgrow what the display list keeps in memory (the band
// device keeps 1.5 MB; these 1600 rows of 400 CMYK samples are 2.5 MB), so the
// lower rows come back from the temporary file: over 200 x 600 pt at (100, 100),
// four bands of 150 pt from the top in cyan, magenta, yellow and none, and black
// rising row by row from none at the top to full at the bottom.
const char* const kSpilledImage = R"(%!PS
/row { /c exch def /s 1600 string def
  0 4 1596 { /x exch def 0 1 3 { /k exch def s x k add c k get put } for } for s } def
/quarters [ [255 0 0 0] row [0 255 0 0] row [0 0 255 0] row [0 0 0 0] row ] def
/n 0 def
gsave 100 100 translate 200 600 scale
400 1600 8 [400 0 0 -1600 0 1600] {
  quarters n 400 idiv get /b n 255 mul 1599 idiv def 3 4 1599 { 1 index exch b put } for /n n 1 add def
} false 4 colorimage
grestore showpage
)";

// The plate's ink from `from` to `to` (points) never falls, or never rises, and
// changes by at least `change` overall: a smooth ramp, not a step.
std::function<void(const Plates&)> Monotonic(const char* plate, double x0, double y0, double x1, double y1, bool rising,
                                             int change) {
    return [=](const Plates& plates) {
        const int steps = 40;
        int previous = plates.At(plate, x0, y0), first = previous;
        for (int i = 1; i <= steps; ++i) {
            const int v = plates.At(plate, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
            EXPECT_TRUE(rising ? v >= previous : v <= previous)
                << plate << " step " << i << ": " << previous << " then " << v;
            previous = v;
        }
        EXPECT_GE(std::abs(previous - first), change) << plate;
    };
}

// A Type 3 font of two glyphs on 200 pt squares at (100, 100) and (300, 100):
// "a" caches its shape (uncoloured) and fills its left half in the text's
// black; "b" sets its width only and fills its right half in its own magenta.
const char* const kType3Glyphs = R"(%!PS
8 dict begin
/FontType 3 def /FontMatrix [0.001 0 0 0.001 0 0] def /FontBBox [0 0 1000 1000] def
/Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
Encoding 97 /a put Encoding 98 /b put
/BuildGlyph { exch pop
  /a eq { 1000 0 0 0 1000 1000 setcachedevice 0 0 500 1000 rectfill }
        { 1000 0 setcharwidth 0 1 0 0 setcmykcolor 500 0 500 1000 rectfill } ifelse } def
/BuildChar { 1 index /Encoding get exch get 1 index /BuildGlyph get exec } def
currentdict end /Boxy exch definefont pop
/Boxy findfont 200 scalefont setfont
0 0 0 1 setcmykcolor 100 100 moveto (ab) show showpage
)";

// A page-wide black fill clipped by a 200 pt "O" at (100, 300), and a page-wide
// black image clipped by one at (350, 300): ink in the rings, none in their
// counters or beside them; after the restores a magenta square paints unclipped.
const char* const kTextClip = R"(%!PS
/Helvetica-Bold findfont 200 scalefont setfont
gsave 100 300 moveto (O) true charpath clip
0 0 0 1 setcmykcolor 0 0 612 792 rectfill grestore
gsave 350 300 moveto (O) true charpath clip
612 792 scale 1 1 8 [1 0 0 1 0 0] <00> image grestore
0 1 0 0 setcmykcolor 400 100 50 50 rectfill
showpage
)";

// The job's own black generation and under-colour removal on an RGB fill: all
// of min(c, m, y) goes to black and is taken off the others, as Ghostscript's
// own separations have it (cyan 0.4, magenta 0.2, yellow 0, black 0.4).
// Overprint: a spot rectangle (left) keeps the black under it; cyan in
// overprint mode 1 (middle) leaves the black alone; the same cyan in mode 0
// (right) knocks the black out.
const char* const kOverprint = R"(%!PS
0 0 0 1 setcmykcolor 100 100 300 200 rectfill
true setoverprint
[/Separation /Gold /DeviceCMYK {dup 0.2 mul exch dup 0.4 mul exch 0 exch}] setcolorspace
1 setcolor 100 100 100 200 rectfill
1 .setoverprintmode 1 0 0 0 setcmykcolor 200 100 100 200 rectfill
0 .setoverprintmode 1 0 0 0 setcmykcolor 300 100 100 200 rectfill
showpage
)";
const char kBlackGeneration[] = R"(%!PS
{} setblackgeneration {} setundercolorremoval
0.2 0.4 0.6 setrgbcolor 100 100 200 200 rectfill
showpage
)";

const Fixture kFixtures[] = {
    {"BlackGenerationAndUndercolourRemoval",
     kBlackGeneration,
     {},
     {{"Cyan", 200, 200, 102},
      {"Magenta", 200, 200, 51},
      {"Yellow", 200, 200, 0},
      {"Black", 200, 200, 102},
      {"Black", 50, 50, 0}}},
    {"OverprintKeepsWhatIsUnder",
     kOverprint,
     {"Gold"},
     {{"Gold", 150, 200, 255},
      {"Black", 150, 200, 255},
      {"Cyan", 250, 200, 255},
      {"Black", 250, 200, 255},
      {"Cyan", 350, 200, 255},
      {"Black", 350, 200, 0}}},
    {"SpotRectangleKnocksOut",
     kSpotRectangle,
     {"Gold"},
     {{"Gold", 150, 200, 255},
      {"Black", 150, 200, 0},
      {"Black", 250, 200, 255},
      {"Gold", 250, 200, 0},
      {"Black", 50, 200, 0}}},
    {"Type3Glyph",
     kType3Glyphs,
     {},
     {{"Black", 150, 200, 255},
      {"Black", 250, 200, 0},
      {"Magenta", 450, 200, 255},
      {"Magenta", 350, 200, 0},
      {"Black", 450, 200, 0},
      {"Magenta", 150, 200, 0}}},
    {"TextAsAClip",
     kTextClip,
     {},
     {{"Black", 120, 370, 255},
      {"Black", 178, 370, 0},
      {"Black", 300, 370, 0},
      {"Black", 120, 600, 0},
      {"Black", 370, 370, 255},
      {"Black", 428, 370, 0},
      {"Black", 570, 370, 0},
      {"Magenta", 425, 125, 255}}},
    {"CmykImageIntoItsFourPlates",
     kCmykImage,
     {},
     {{"Cyan", 150, 250, 255},
      {"Magenta", 150, 250, 0},
      {"Magenta", 250, 250, 128},
      {"Cyan", 250, 250, 0},
      {"Yellow", 150, 150, 255},
      {"Black", 150, 150, 0},
      {"Black", 250, 150, 64},
      {"Yellow", 250, 150, 0},
      {"Cyan", 50, 250, 0}}},
    {"StencilMaskInASpotColour",
     kSpotStencil,
     {"Gold"},
     {{"Gold", 150, 200, 255},
      {"Black", 150, 200, 0},
      {"Gold", 250, 200, 0},
      {"Black", 250, 200, 255},
      {"Cyan", 150, 200, 0},
      {"Magenta", 150, 200, 0}}},
    {"IndexedImage",
     kIndexedImage,
     {},
     {{"Cyan", 150, 200, 255}, {"Yellow", 150, 200, 0}, {"Cyan", 250, 200, 0}, {"Yellow", 250, 200, 255}}},
    {"ColourKeyMask",
     kColourKeyImage,
     {},
     {{"Cyan", 150, 200, 255}, {"Black", 150, 200, 0}, {"Cyan", 250, 200, 0}, {"Black", 250, 200, 127}}},
    {"AxialShadingInASpotColour",
     kSpotAxial,
     {"Gold"},
     {{"Gold", 102, 150, 0},
      {"Gold", 200, 150, 128},
      {"Gold", 297, 150, 252},
      {"Black", 200, 150, 0},
      {"Cyan", 200, 150, 0},
      {"Gold", 200, 250, 128},
      {"Black", 75, 150, 255},
      {"Gold", 75, 150, 0},
      {"Black", 325, 150, 255}},
     Monotonic("Gold", 100, 150, 298, 150, true, 240)},
    {"RadialShadingInASpotColour",
     kSpotRadial,
     {"Gold"},
     {{"Gold", 201, 226, 255},
      {"Gold", 250, 225, 153},
      {"Gold", 200, 175, 153},
      {"Black", 250, 225, 0},
      {"Black", 75, 125, 255},
      {"Gold", 75, 125, 0}},
     Monotonic("Gold", 200, 225, 298, 225, false, 190)},
    {"ImageRowsSpilledToTheTemporaryFile",
     kSpilledImage,
     {},
     {{"Cyan", 200, 625, 255},
      {"Magenta", 200, 625, 0},
      {"Magenta", 200, 475, 255},
      {"Cyan", 200, 475, 0},
      {"Yellow", 200, 325, 255},
      {"Magenta", 200, 325, 0},
      {"Yellow", 200, 175, 0},
      {"Cyan", 200, 175, 0},
      {"Black", 200, 625, 32},
      {"Black", 200, 325, 159},
      {"Black", 200, 175, 223},
      {"Black", 200, 50, 0}},
     Monotonic("Black", 200, 698, 200, 102, true, 240)},
    {"TilingPatternsColouredAndUncoloured",
     kTilingPatterns,
     {"Gold"},
     {{"Yellow", 105, 105, 255},
      {"Cyan", 112.5, 112.5, 255},
      {"Yellow", 117, 103, 0},
      {"Cyan", 117, 103, 0},
      {"Yellow", 245, 225, 255},
      {"Yellow", 50, 105, 0},
      {"Gold", 125, 305, 153},
      {"Black", 125, 305, 0},
      {"Gold", 110, 320, 0},
      {"Magenta", 125, 515, 255},
      {"Gold", 125, 515, 0},
      {"Magenta", 110, 530, 0},
      {"Magenta", 305, 515, 0}}},
};

class RipFixtureTest : public ::testing::TestWithParam<Fixture> {};

TEST_P(RipFixtureTest, PlatesShowThePage) {
    const Fixture& f = GetParam();
    tess_test::TempDir dir;
    const std::string input = dir.file("page.ps");
    std::ofstream(input) << f.postscript;
    ASSERT_EQ(rip_test::Rip(input, kDpi, f.spots, dir.file("out.tif"), dir.file("riptool.log")), 0)
        << "see the tool's messages: " << std::ifstream(dir.file("riptool.log")).rdbuf();
    Plates plates;
    plates.names.assign(std::begin(kProcess), std::end(kProcess));
    plates.names.insert(plates.names.end(), f.spots.begin(), f.spots.end());
    plates.planes.resize(plates.names.size());
    for (size_t i = 0; i < plates.names.size(); ++i)
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("out.tif"), int(i), false, &plates.planes[i])) << plates.names[i];
    for (const InkCheck& c : f.checks) {
        EXPECT_NEAR(plates.At(c.plate, c.x_pt, c.y_pt), c.ink, c.tolerance)
            << c.plate << " at (" << c.x_pt << ", " << c.y_pt << ")";
    }
    if (f.extra) f.extra(plates);
}

std::string NameOf(const ::testing::TestParamInfo<Fixture>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Pages, RipFixtureTest, ::testing::ValuesIn(kFixtures), NameOf);

// A PDF whose page tree names something that is not a page is refused with a
// message (the reader rebuilds the missing cross-reference table); one damaged
// beyond repair is refused, and the library's message names the damage.
TEST(RipToolInput, APdfThatCannotBeReadIsRefusedAndTheLibrarySaysWhy) {
    const struct {
        const char* what;
        const char* pdf;
        const char* says;  // in the log besides the refusal
    } cases[] = {
        {"a page that is not one",
         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj\n"
         "4 0 obj (not a page) endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n",
         ""},
        {"damaged beyond repair: no trailer, no catalog",
         "%PDF-1.4\n1 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n%%EOF\n",
         "The PDF file cannot be opened: the file is damaged: its cross-reference table or trailer is damaged, and "
         "no document catalog can be found among its 1 objects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tess_test::TempDir dir;
        const std::string input = dir.file("broken.pdf");
        std::ofstream(input) << c.pdf;
        const int rc = rip_test::Rip(input, kDpi, {}, dir.file("out.tif"), dir.file("riptool.log"));
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), 1);
        std::stringstream log;
        log << std::ifstream(dir.file("riptool.log")).rdbuf();
        EXPECT_NE(log.str().find("is not a readable PDF file"), std::string::npos) << log.str();
        EXPECT_NE(log.str().find(c.says), std::string::npos) << log.str();
    }
}

// An EPS file gets the host's showpage only when it made no page itself, as
// the interpreter tells: a "showpage" in a comment makes no page, and a file
// that shows its page gets no second one.
TEST(RipToolInput, AnEpsGetsAShowpageOnlyWhenItMadeNoPage) {
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"no showpage", "0 0 0 1 setcmykcolor 20 20 100 100 rectfill\n"},
        {"showpage only in a comment", "% then showpage\n0 0 0 1 setcmykcolor 20 20 100 100 rectfill\n"},
        {"its own showpage", "0 0 0 1 setcmykcolor 20 20 100 100 rectfill showpage\n"},
    };
    for (const auto& c : cases) {
        tess_test::TempDir dir;
        const std::string input = dir.file("page.eps");
        std::ofstream(input) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n" << c.body;
        ASSERT_EQ(rip_test::Rip(input, kDpi, {}, dir.file("out.tif"), dir.file("riptool.log")), 0) << c.what;
        rip_test::Plane black;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("out.tif"), 3, false, &black)) << c.what;
        EXPECT_EQ(black.At(int(60 * kDpi / 72), int(140 * kDpi / 72)), 255) << c.what;
        EXPECT_FALSE(std::ifstream(dir.file("out-2.tif")).good()) << c.what << ": a second page";
    }
}

// A file larger than the tool's input piece (1 MiB) comes through whole, fed in
// pieces as the program feeds one: a string across a piece's end keeps its
// length, the page after it rips, and an EPS file rips on the bounding box it
// names, before or after the first piece's end.
TEST(RipToolInput, AFileLargerThanAnInputPieceComesThroughWhole) {
    std::string padding;
    while (padding.size() < 1200000) padding += "% a comment line that only takes room in the file\n";
    const std::string rectangle = "0 0 0 1 setcmykcolor 20 20 100 50 rectfill\n";
    // A box comment whose numbers go on past the first piece (1 MiB and 4 bytes).
    const std::string header = "%!PS-Adobe-3.0 EPSF-3.0\n";
    const std::string across = header + "%" + std::string(1048580 - 20 - header.size() - 2, 'x') + "\n";
    const struct {
        const char* what;
        const char* name;
        std::string text;
        int width, height;  // the plate's, in pixels
        int x, y;           // a pixel of the rectangle
    } cases[] = {
        {"a string across a piece's end", "string.ps",
         "%!PS\n/s (" + std::string(1200000, 'x') +
             ") def\n0 0 0 s length 1200000 eq { 1 } { 0 } ifelse setcmykcolor 20 20 100 50 rectfill showpage\n",
         306, 396, 30, 370},
        {"an EPS box before the piece's end", "early.eps",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n" + padding + rectangle, 100, 50, 30, 27},
        {"an EPS box across the piece's end", "across.eps", across + "%%BoundingBox: 0 0 200 100\n" + rectangle, 100,
         50, 30, 27},
        {"an EPS box after the piece's end", "late.eps",
         "%!PS-Adobe-3.0 EPSF-3.0\n" + padding + "%%BoundingBox: 0 0 200 100\n" + rectangle, 100, 50, 30, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tess_test::TempDir dir;
        tess_test::WriteFileBytes(dir.file(c.name), c.text);
        ASSERT_EQ(rip_test::Rip(dir.file(c.name), kDpi, {}, dir.file("out.tif"), dir.file("riptool.log")), 0);
        rip_test::Plane black;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("out.tif"), 3, false, &black));
        EXPECT_EQ(black.width, c.width);
        EXPECT_EQ(black.height, c.height);
        EXPECT_EQ(black.At(c.x, c.y), 255);
        EXPECT_EQ(black.At(c.width - 2, 1), 0);
    }
}

// Each page of a job rips as it does as a job of its own, whatever the pages
// before it showed: pages share what they set up alike (screens, the outlines
// of the fonts they name), never what they set up otherwise. A job of three
// pages, the second set up otherwise and the third as the first, gives each
// page the plates of that page alone.
TEST(RipToolInput, EachPageOfAJobRipsAsItDoesAlone) {
    const std::string tints = "0.5 0.3 0.2 0.4 setcmykcolor 36 36 540 720 rectfill\n";
    const std::string round = "{dup mul exch dup mul add 1 exch sub}";
    const auto text = [](const char* font) {
        return std::string("/") + font + " findfont 40 scalefont setfont 0 0 0 1 setcmykcolor " +
               "72 600 moveto (Hamburgefonstiv) show 72 300 moveto (Quixotic jumps) show\n";
    };
    const struct {
        const char* what;
        std::string first, second;
    } cases[] = {
        {"screens", "20 45 " + round + " setscreen " + tints, "35 15 " + round + " setscreen " + tints},
        {"fonts", text("Times-Roman"), text("Helvetica")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string pages[] = {c.first + "showpage\n", c.second + "showpage\n", c.first + "showpage\n"};
        tess_test::TempDir dir;
        const auto rip = [&](const std::string& stem, const std::string& job) {
            std::ofstream(dir.file(stem + ".ps")) << "%!PS\n" << job;
            EXPECT_EQ(rip_test::Rip(dir.file(stem + ".ps"), 72, {}, dir.file(stem + ".tif"), dir.file(stem + ".log"),
                                    "--bits 1"),
                      0)
                << stem;
        };
        rip("job", pages[0] + pages[1] + pages[2]);
        for (int page = 0; page < 3; ++page) {
            const std::string stem = "page" + std::to_string(page + 1);
            rip(stem, pages[page]);
            const std::string in_job = dir.file(page == 0 ? "job.tif" : "job-" + std::to_string(page + 1) + ".tif");
            EXPECT_TRUE(tess_test::ReadFileBytes(in_job) == tess_test::ReadFileBytes(dir.file(stem + ".tif"))) << stem;
        }
        EXPECT_FALSE(tess_test::ReadFileBytes(dir.file("page1.tif")) == tess_test::ReadFileBytes(dir.file("page2.tif")))
            << "the second page differs on the plates";
    }
}

}  // namespace
