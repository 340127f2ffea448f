// Small pages written here, each showing one thing a RIP can get wrong (edges
// of small text and hairlines, transparency groups, orientation, the
// resolution a job sees, ...), ripped through the host tool and compared with
// Ghostscript's own separations of the same page by the corpus rule. Solid
// text and line pages are also ripped to 1-bit plates and must ink about as
// many pixels as Ghostscript's 1-bit separations do.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/riplib/filters/TestCmykProfile.h"
#include "tests/support/Jpeg2000Files.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr double kDpi = 150;
// Pages of large flat areas, whose colours are compared, not their edges.
constexpr double kFlatDpi = 72;

struct Page {
    const char* name;
    const char* suffix;  // ".ps" or ".pdf"
    std::string text;
};

void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

// A one-page PDF on US Letter of `content` with `resources`; `more` are
// objects 5, 6, ... for the resources to point to; `page` more entries of the page.
std::string LetterPdf(const std::string& content, const std::string& resources,
                      const std::vector<std::string>& more = {}, const std::string& page = "") {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources " + resources + " " + page +
            " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return tess_test::PdfFromObjects(objects);
}

// A form XObject (object 5 on) with its bounding box, matrix and group, if any.
std::string Form(const std::string& content, const std::string& bbox, const std::string& extra) {
    return "<< /Type /XObject /Subtype /Form /BBox [" + bbox + "] " + extra + " /Length " +
           std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// An sRGB profile, as Little CMS makes it.
std::vector<unsigned char> SrgbProfileBytes() {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// ---- The pages --------------------------------------------------------------------

// Text from 5 to 9 points in the base fonts, black on white.
const char* const kSmallText = R"(%!PS
/lines { /y 720 def
  [/Times-Roman /Helvetica /Courier /Times-Bold /Helvetica-Oblique] {
    /f exch def 5 1 9 { /s exch def f findfont s scalefont setfont
      72 y moveto (The quick brown fox jumps over the lazy dog, 0123456789 ABCDEFGHIJKLM) show
      /y y s 3 add sub def } for } forall } def
0 0 0 1 setcmykcolor lines showpage
)";

// Lines from hairlines to 2.25 pt, straight, slanted, curved, dashed and
// joined, and a row of abutting thin rectangles.
const char* const kLines = R"(%!PS
0 0 0 1 setcmykcolor
0 1 15 { /i exch def
  i 0.1 mul setlinewidth 72 i 20 mul add 100 moveto 40 500 rlineto stroke
  i 0.15 mul setlinewidth 300 100 i 25 mul add moveto 250 15 rlineto stroke } for
0.5 setlinewidth 1 setlinecap 450 600 80 0 360 arc stroke
2 setlinewidth 0 setlinejoin 100 650 moveto 150 720 lineto 200 650 lineto 250 720 lineto stroke
0 setlinewidth 300 700 moveto 550 740 lineto stroke
[3 2] 0 setdash 1 setlinewidth 300 500 moveto 550 500 lineto stroke [] 0 setdash
0 1 40 { /i exch def i 0.7 mul 72 add 50 0.35 30 rectfill } for
showpage
)";

// Plain and transparency groups under a translating and scaling matrix: each
// form fills its whole bounding box, so a clip put in the wrong place hides it.
const std::string kGroups = LetterPdf(
    "q 1 0 0 1 40 420 cm /Plain Do Q q 1 0 0 1 320 420 cm /Group Do Q "
    "q 1.25 0 0 1.1 40 40 cm /Scaled Do Q q 0.5 0 0 0.5 320 40 cm /Knockout Do Q",
    "<< /XObject << /Plain 5 0 R /Group 6 0 R /Scaled 7 0 R /Knockout 8 0 R >> >>",
    {Form("0 0 0 1 k 0 0 250 330 re f 1 0 0 0 k 50 50 150 200 re f", "0 0 250 330", ""),
     Form("0 1 0 0 k 0 0 250 330 re f 0 0 1 0 k 30 30 100 100 re f", "0 0 250 330",
          "/Group << /S /Transparency /CS /DeviceCMYK >>"),
     Form("0 0 1 0 k 0 0 200 300 re f 1 0 0 0 k 20 200 100 80 re f", "0 0 200 300",
          "/Group << /S /Transparency /I true >>"),
     Form("0 0 0 1 k 0 0 500 660 re f 0 1 0 0 k 100 100 300 200 re f", "0 0 500 660",
          "/Group << /S /Transparency /I true /K true >>")});

// A page of text running up the page and a magenta box at its top left: the
// PDF writer's automatic rotation would turn it to landscape.
const char* const kRotatedText = R"(%!PS
/Helvetica findfont 14 scalefont setfont 0 0 0 1 setcmykcolor
gsave 560 60 translate 90 rotate
0 1 30 { /i exch def 0 i -16 mul moveto (Rotated text fills most of this page, line after line.) show } for
grestore
0 1 0 0 setcmykcolor 40 650 120 100 rectfill
showpage
)";

// Bars sized from the resolution the job is told: both are 3 inches wide when
// the job sees the resolution it is ripped at.
const char* const kItsResolution = R"(%!PS
currentpagedevice /HWResolution get 0 get /dpi exch def
0 0 0 1 setcmykcolor 72 500 216 150 dpi div mul 100 rectfill
matrix defaultmatrix 0 get abs /scale exch def
1 0 0 0 setcmykcolor 72 300 216 150 72 div mul scale div 100 rectfill
showpage
)";

// Triangle meshes (free-form and lattice), which are painted as many small
// flat fills: neighbours must leave no seam between them.
const char* const kMeshShadings = R"(%!PS
<< /ShadingType 4 /ColorSpace /DeviceCMYK /DataSource [
  0 100 100 1 0 0 0   0 500 100 0 1 0 0   0 300 500 0 0 1 0.2
  0 500 100 0 1 0 0   0 300 500 0 0 1 0.2   0 550 600 1 1 0 0 ] >> shfill
<< /ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 3 /DataSource [
  100 600 0  200 600 0.5  300 600 1  100 700 1  200 700 0.5  300 700 0 ] >> shfill
showpage
)";

// An 8-bit Indexed image over CMYK with three entries whose samples run past
// the highest index (to 255): those take the last entry.
const std::string kIndexedOutOfRange =
    LetterPdf("q 400 0 0 300 100 300 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
              {"<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /BitsPerComponent 8 "
               "/ColorSpace [/Indexed /DeviceCMYK 2 <FF000000 00FF0000 0000FF00>] /Filter /ASCIIHexDecode "
               "/Length 9 >>\nstream\n000102FF>\nendstream"});

// Fills in CIE-based spaces, which without colour management take the device
// space of their number of components (Lab, which has none, is converted, and
// Ghostscript converts it through its own CMYK profile: not compared).
const std::string kCieSpaces = LetterPdf(
    "/G cs 0.3 sc 50 400 250 300 re f /R cs 0.2 0.5 0.8 sc 320 400 250 300 re f "
    "/G cs 0.8 sc 50 50 250 300 re f /R cs 0.9 0.1 0.4 sc 320 50 250 300 re f",
    "<< /ColorSpace << /G [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>] "
    "/R [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] >>] >> >>");

// A tiling pattern whose cells line up with the page's pattern space (the
// pattern's matrix), wherever the fills using it lie and whatever the CTM at
// the fill. Its step is a whole number of pixels at the resolution compared:
// Ghostscript rounds a tile's step to whole pixels.
const std::string kPatternPhase =
    LetterPdf("/Pattern cs /P scn 53 407 301 203 re f q 1 0 0 1 17 -211 cm /Pattern cs /P scn 61 400 200 200 re f Q",
              "<< /Pattern << /P 5 0 R >> >>",
              {"<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 48 48] /XStep 48 /YStep 48 "
               "/Matrix [1 0 0 1 7 13] /Resources << >> /Length 51 >>\nstream\n"
               "0 0 0 1 k 0 0 24 24 re f 1 0 0 0 k 24 24 24 24 re f\nendstream"});

// Transparency. A 50 % cyan-over-magenta square and a 40 % stroke over
// both (constant alpha of fills and strokes).
const std::string kConstantAlpha = LetterPdf(
    "1 0 0 0 k 72 400 300 300 re f /A gs 0 1 0 0 k 222 250 300 300 re f "
    "/S gs 0 0 0 1 K 12 w 100 100 m 500 700 l S",
    "<< /ExtGState << /A << /ca 0.5 >> /S << /CA 0.4 >> >> >>");

// Every blend mode: a bar of the same colour across the edge of a cyan and
// black backdrop, so that each blends with the backdrop on the left and with
// bare paper (the page group's transparent backdrop) on the right.
std::string BlendModesPage() {
    static const char* const kModes[] = {
        "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
        "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};
    std::string content = "0.7 0 0 0.1 k 40 40 270 712 re f ", states;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "/B" + std::to_string(i);
        content += name + " gs 0.2 0.8 0.5 0 k 150 " + std::to_string(50 + i * 44) + " 300 36 re f ";
        states += name + " << /BM /" + kModes[i] + " >> ";
    }
    return LetterPdf(content, "<< /ExtGState << " + states + ">> >>");
}

// Groups over a yellow backdrop: a knockout group of two 60 % squares (the
// second knocks the first out where they overlap), an isolated group whose
// squares multiply with each other but not with the backdrop, and a plain
// group painted at 50 % (its overlap is not darker than its squares).
const std::string kGroupCompositing = LetterPdf(
    "0 0 1 0 k 40 40 532 712 re f q 1 0 0 1 60 500 cm /K Do Q q 1 0 0 1 330 500 cm /I Do Q "
    "q 0.8 0 0 0.8 60 150 cm /A gs /P Do Q",
    "<< /XObject << /K 5 0 R /I 6 0 R /P 7 0 R >> /ExtGState << /A << /ca 0.5 >> >> >>",
    {Form("/H gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /H << /ca 0.6 >> >> >>"),
     Form("/M gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /I true >> /Resources << /ExtGState << /M << /BM /Multiply >> >> >>"),
     Form("1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240", "/Group << /S /Transparency >>")});

// Soft masks: a magenta bar under a luminosity mask of a gray ramp (white to
// black, over a black backdrop outside it), and a black bar under an alpha
// mask of a 50 % and a full rectangle.
const std::string kSoftMasks = LetterPdf(
    "1 0 0 0 k 40 420 532 100 re f q /L gs 0 1 0 0 k 72 380 468 180 re f Q q /M gs 0 0 0 1 k 72 100 468 150 re f Q",
    "<< /ExtGState << /L << /SMask << /S /Luminosity /G 5 0 R /BC [0] >> >> "
    "/M << /SMask << /S /Alpha /G 6 0 R >> >> >> >>",
    {Form("/R sh", "100 0 512 792",
          "/Group << /S /Transparency /CS /DeviceGray >> /Resources << /Shading << /R << /ShadingType 2 "
          "/ColorSpace /DeviceGray /Coords [100 0 512 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] "
          "/N 1 >> /Extend [true true] >> >> >>"),
     Form("/H gs 0 g 100 120 200 100 re f 1 g 350 120 150 100 re f", "0 0 612 792",
          "/Group << /S /Transparency >> /Resources << /ExtGState << /H << /ca 0.5 >> >> >>")});

// Alpha soft masks given a backdrop colour: black leaves the mask as its
// content's alpha; another colour (gray, RGB or CMYK, with a transfer function
// on one) makes it full over the group's box and the colour's luminosity
// outside it, as Ghostscript takes them. Each masks a magenta bar over cyan.
std::string AlphaMasksOnBackdropsPage() {
    struct Mask {
        const char* space;
        const char* backdrop;
        const char* transfer;
    };
    const Mask masks[] = {{"/DeviceGray", "[0]", ""},
                          {"/DeviceGray", "[0.5]", ""},
                          {"/DeviceRGB", "[1 0 0]", ""},
                          {"/DeviceCMYK", "[0 0 0 0.5]", ""},
                          {"/DeviceGray", "[0.5]", "/TR << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.2] /N 1 >>"}};
    std::string content = "1 0 0 0 k 40 40 532 712 re f ", states;
    std::vector<std::string> forms;
    for (int i = 0; i < 5; ++i) {
        const std::string y = std::to_string(60 + i * 140), name = "/M" + std::to_string(i);
        content += "q " + name + " gs 0 1 0 0 k 60 " + y + " 490 120 re f Q ";
        states += name + " << /SMask << /S /Alpha /G " + std::to_string(5 + i) + " 0 R /BC " + masks[i].backdrop + " " +
                  masks[i].transfer + " >> >> ";
        forms.push_back(Form("/H gs 0 g 100 " + std::to_string(70 + i * 140) + " 200 100 re f",
                             "80 " + std::to_string(50 + i * 140) + " 400 " + std::to_string(170 + i * 140),
                             std::string("/Group << /S /Transparency /CS ") + masks[i].space +
                                 " >> /Resources << /ExtGState << /H << /ca 0.6 >> >> >>"));
    }
    return LetterPdf(content, "<< /ExtGState << " + states + ">> >>", forms);
}

// Bitmap glyphs, as a TeX paper's Type 3 fonts bring them: image masks of
// two samples a pixel at this resolution (lines one sample wide on every
// fourth sample, slanting), placed by their glyph procedures on whole pixels
// and half a pixel off, where pixel centres fall on the edges between samples.
// The glyphs stand on whole pixels: Ghostscript puts a cached glyph there.
std::string BitmapGlyphsPage() {
    constexpr int kSide = 64;
    std::string bits;
    for (int y = 0; y < kSide; ++y) {
        for (int byte = 0; byte < kSide / 8; ++byte) {
            int b8 = 0;
            for (int b = 0; b < 8; ++b) b8 = b8 << 1 | ((byte * 8 + b) % 4 == (y / 4) % 4 ? 1 : 0);
            bits += char(b8);
        }
    }
    // Glyph space: a unit is a sample, half a pixel here; the image at (offset, offset).
    const auto glyph = [&](int offset) {
        const std::string o = std::to_string(offset);
        const std::string body = "70 0 0 0 66 66 d1 q 64 0 0 64 " + o + " " + o +
                                 " cm BI /IM true /W 64 /H 64 /BPC 1 /D [1 0] ID\n" + bits + "\nEI Q";
        return "<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
    };
    // 0.48 pt a pixel; glyphs 35 pixels apart.
    std::string content = "0 0 0 1 k BT /F 1 Tf ";
    for (int row = 0; row < 45; ++row) {
        content += "1 0 0 1 " + std::to_string(48.0) + " " + std::to_string(24 + row * 16.8) + " Tm (" +
                   std::string(16, row % 2 ? 'a' : 'b') + ") Tj ";
    }
    content += "ET";
    return LetterPdf(content, "<< /Font << /F 5 0 R >> >>",
                     {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 66 66] /FontMatrix [0.24 0 0 0.24 0 0] "
                      "/CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
                      "/FirstChar 97 /LastChar 98 /Widths [70 70] /Resources << >> >>",
                      glyph(0), glyph(1)});
}

// Type 3 text in the clip render modes: "aa" of a glyph that fills its left
// half, shown invisibly to clip (7) and, lower, filled in magenta and clipping
// (4); a black bar over each then shows only inside the glyphs.
const std::string kType3TextClips = LetterPdf(
    "BT /F 200 Tf 7 Tr 100 450 Td (aa) Tj ET 0 0 0 1 k 50 420 500 260 re f "
    "q BT /F 200 Tf 4 Tr 0 1 0 0 k 100 100 Td (aa) Tj ET 0 0 0 1 k 50 150 500 50 re f Q",
    "<< /Font << /F 5 0 R >> >>",
    {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
     "/CharProcs << /a 6 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
     "/Widths [1000] /Resources << >> >>",
     "<< /Length 41 >>\nstream\n1000 0 0 0 1000 1000 d1 0 0 500 1000 re f\nendstream"});

// Luminosity masks given backdrop colours (gray, RGB, CMYK), whose content (a
// gray ramp) covers only part of the masked bar: outside it the mask is the
// backdrop's luminosity.
std::string LuminosityMasksOnBackdropsPage() {
    const std::pair<const char*, const char*> masks[] = {{"/DeviceGray", "[0.5]"},
                                                         {"/DeviceRGB", "[0.2 0.6 0.9]"},
                                                         {"/DeviceCMYK", "[0 0 0 0.3]"},
                                                         {"/DeviceGray", "[1]"}};
    std::string content = "1 0 0 0 k 40 40 532 712 re f ", states;
    std::vector<std::string> forms;
    for (int i = 0; i < 4; ++i) {
        const std::string y = std::to_string(60 + i * 170), name = "/M" + std::to_string(i);
        content += "q " + name + " gs 0 1 0.3 0 k 60 " + y + " 490 140 re f Q ";
        states += name + " << /SMask << /S /Luminosity /G " + std::to_string(5 + i) + " 0 R /BC " + masks[i].second +
                  " >> >> ";
        forms.push_back(Form("/R sh", "150 " + std::to_string(40 + i * 170) + " 450 " + std::to_string(190 + i * 170),
                             std::string("/Group << /S /Transparency /CS ") + masks[i].first +
                                 " >> /Resources << /Shading << /R << /ShadingType 2 /ColorSpace /DeviceGray "
                                 "/Coords [150 0 450 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] "
                                 "/N 1 >> >> >> >>"));
    }
    return LetterPdf(content, "<< /ExtGState << " + states + ">> >>", forms);
}

// Groups painted under a soft mask: a non-isolated group whose squares
// multiply with the backdrop, a non-isolated knockout group, and an isolated
// one, each under a luminosity mask of a gray ramp; the last group sets a soft
// mask inside itself, over its own content only.
const std::string kGroupsUnderSoftMasks = LetterPdf(
    "0 0 1 0 k 40 40 532 712 re f 0.3 0 0 0 k 40 400 532 40 re f "
    "q /L gs 1 0 0 1 60 480 cm /N Do Q q /L gs 1 0 0 1 320 480 cm /K Do Q "
    "q /L gs 1 0 0 1 60 120 cm /I Do Q q 1 0 0 1 320 120 cm /S Do Q",
    "<< /XObject << /N 5 0 R /K 6 0 R /I 7 0 R /S 8 0 R >> /ExtGState << /L << /SMask << /S /Luminosity /G 9 0 R "
    "/BC [0] >> >> >> >>",
    {Form("/M gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency >> /Resources << /ExtGState << /M << /BM /Multiply >> >> >>"),
     Form("/H gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /H << /ca 0.6 >> >> >>"),
     Form("/M gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /I true >> /Resources << /ExtGState << /M << /BM /Multiply >> >> >>"),
     Form("/L gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency >> /Resources << /ExtGState << /L << /SMask << /S /Luminosity /G 9 0 R "
          "/BC [0] >> >> >> >>"),
     Form("/R sh", "0 0 612 792",
          "/Group << /S /Transparency /CS /DeviceGray >> /Resources << /Shading << /R << /ShadingType 2 "
          "/ColorSpace /DeviceGray /Coords [0 0 612 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.1] "
          "/N 1 >> /Extend [true true] >> >> >>")});

// Knockout groups over a black-and-yellow backdrop: elements at 60 % and in
// Multiply (each composes with the group's backdrop, not with the elements
// under it), a knockout group that is isolated, and one holding a plain group
// and a fill under Screen.
const std::string kKnockoutGroups = LetterPdf(
    "0 0 1 0 k 40 40 532 712 re f 0 0 0 0.6 k 40 300 266 300 re f "
    "q 1 0 0 1 60 480 cm /A Do Q q 1 0 0 1 320 480 cm /B Do Q q 1 0 0 1 60 120 cm /C Do Q "
    "q 1 0 0 1 320 120 cm /D Do Q",
    "<< /XObject << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R >> >>",
    {Form("/H gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /H << /ca 0.6 >> >> >>"),
     Form("/M gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /M << /BM /Multiply /ca 0.8 >> >> >>"),
     Form("/H gs 1 0 0 0 k 0 0 150 150 re f 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /K true /I true >> /Resources << /ExtGState << /H << /ca 0.6 >> >> >>"),
     Form("/G Do /S gs 0 1 0 0 k 75 75 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /S << /BM /Screen /ca 0.7 >> >> "
          "/XObject << /G 9 0 R >> >>"),
     Form("1 0 0 0 k 0 0 150 150 re f 0.5 0 0 0.5 k 50 50 150 150 re f", "0 0 240 240",
          "/Group << /S /Transparency >>")});

// Groups painted in blend modes, at 70 %, over a cyan and black backdrop: a
// non-isolated group and an isolated one for each mode, so that the group's
// result, not each element, blends with the backdrop.
std::string GroupsInBlendModesPage() {
    static const char* const kModes[] = {"Multiply",  "Screen",     "Overlay",   "Darken",
                                         "ColorBurn", "Difference", "Exclusion", "Luminosity"};
    std::string content = "0.7 0 0 0.1 k 40 40 270 712 re f 0 0 0 0.8 k 310 40 100 712 re f ", states;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "/B" + std::to_string(i), y = std::to_string(50 + i * 88);
        content +=
            "q " + name + " gs 1 0 0 1 120 " + y + " cm /N Do Q q " + name + " gs 1 0 0 1 330 " + y + " cm /I Do Q ";
        states += name + " << /BM /" + kModes[i] + " /ca 0.7 >> ";
    }
    const std::string squares = "0.2 0.8 0.5 0 k 0 0 150 70 re f 0 0 0.9 0.1 k 60 20 150 50 re f";
    return LetterPdf(content, "<< /ExtGState << " + states + ">> /XObject << /N 5 0 R /I 6 0 R >> >>",
                     {Form(squares, "0 0 220 80", "/Group << /S /Transparency >>"),
                      Form(squares, "0 0 220 80", "/Group << /S /Transparency /I true >>")});
}

// Constant alpha on what is not a plain fill: an image, a shading, a group
// (its overlap not darker), a self-crossing stroke (its crossing not darker)
// and a fill in alpha inside a group in alpha.
const std::string kConstantAlphaOnEverything = LetterPdf(
    "0 0 1 0 k 40 40 532 712 re f /A gs q 200 0 0 150 60 560 cm /Im Do Q "
    "q 330 560 220 150 re W n /Sh sh Q /P Do "
    "/S gs 1 0 0 0 K 20 w 320 300 m 550 450 l 550 300 l 320 450 l S",
    "<< /ExtGState << /A << /ca 0.5 >> /S << /CA 0.6 >> >> /XObject << /Im 5 0 R /P 6 0 R >> "
    "/Shading << /Sh << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [330 0 550 0] /Function << /FunctionType 2 "
    "/Domain [0 1] /C0 [1 0 0 0] /C1 [0 1 0 0.5] /N 1 >> >> >> >>",
    {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceCMYK "
     "/Filter /ASCIIHexDecode /Length 36 >>\nstream\nFF000000 00FF0000 000000FF 80800000>\nendstream",
     Form("1 0 0 0 k 60 100 150 150 re f 0 1 0 0 k 135 175 150 150 re f /B gs 0 0 0 1 k 100 60 100 100 re f",
          "0 0 612 792", "/Group << /S /Transparency >> /Resources << /ExtGState << /B << /ca 0.5 >> >> >>")});

// Groups that blend in a colour space of their own (RGB on these CMYK
// plates): their content is composited in RGB and the result converted to the
// plates at the group's end.
const std::string kRgbPageGroup = "/Group << /S /Transparency /CS /DeviceRGB >>";
const std::string kHelvetica = "/F << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A page whose own group is RGB: text in RGB and CMYK black and a colour,
// and two overlapping boxes at 60 %.
const std::string kRgbPageGroupWithText = LetterPdf(
    "BT /F 40 Tf 60 690 Td (RGB black text) Tj 0 0 0 1 k 0 -60 Td (CMYK black text) Tj "
    "0.8 0.1 0.1 rg 0 -60 Td (Red text) Tj ET /A gs 0.1 0.4 0.9 rg 60 150 300 300 re f 0.9 0.8 0.1 rg 250 60 300 300 "
    "re f",
    "<< /Font << " + kHelvetica + " >> /ExtGState << /A << /ca 0.6 >> >> >>", {}, kRgbPageGroup);

// An isolated RGB group holding its own backdrop, an RGB blue, across whose
// edge a bar in each blend mode is painted: the modes blend in RGB.
std::string BlendModesInAnRgbGroupPage() {
    static const char* const kModes[] = {
        "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
        "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};
    std::string group = "0.2 0.6 0.9 rg 40 40 270 712 re f ", states;
    for (int i = 0; i < 16; ++i) {
        const std::string name = "/B" + std::to_string(i);
        group += name + " gs 0.9 0.3 0.2 rg 150 " + std::to_string(50 + i * 44) + " 300 36 re f ";
        states += name + " << /BM /" + kModes[i] + " >> ";
    }
    return LetterPdf(
        "/G Do", "<< /XObject << /G 5 0 R >> >>",
        {Form(group, "0 0 612 792",
              "/Group << /S /Transparency /I true /CS /DeviceRGB >> /Resources << /ExtGState << " + states + ">> >>")});
}

// Knockout groups on a page whose group is RGB, over an RGB yellow: two 60 %
// squares (the second knocks the first out) and two in Multiply.
const std::string kKnockoutGroupsInAnRgbPage =
    LetterPdf("0.95 0.9 0.2 rg 40 40 532 712 re f q 1 0 0 1 60 450 cm /A Do Q q 1 0 0 1 320 450 cm /B Do Q",
              "<< /XObject << /A 5 0 R /B 6 0 R >> >>",
              {Form("/H gs 0.1 0.7 0.9 rg 0 0 150 150 re f 0.9 0.1 0.5 rg 75 75 150 150 re f", "0 0 240 240",
                    "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /H << /ca 0.6 >> >> >>"),
               Form("/M gs 0.1 0.7 0.9 rg 0 0 150 150 re f 0.9 0.1 0.5 rg 75 75 150 150 re f", "0 0 240 240",
                    "/Group << /S /Transparency /K true >> /Resources << /ExtGState << /M << /BM /Multiply >> >> >>")},
              kRgbPageGroup);

// On a page whose group is RGB, a non-isolated group of squares in Multiply
// under a luminosity mask of a gray ramp.
const std::string kNonIsolatedGroupUnderASoftMask =
    LetterPdf("0.95 0.9 0.2 rg 40 40 532 712 re f 0.3 0.5 0.6 rg 40 400 532 40 re f q /L gs 1 0 0 1 120 300 cm /N Do Q",
              "<< /XObject << /N 5 0 R >> /ExtGState << /L << /SMask << /S /Luminosity /G 6 0 R /BC [0] >> >> >> >>",
              {Form("/M gs 0.1 0.7 0.9 rg 0 0 250 250 re f 0.9 0.1 0.5 rg 120 120 250 250 re f", "0 0 400 400",
                    "/Group << /S /Transparency >> /Resources << /ExtGState << /M << /BM /Multiply >> >> >>"),
               Form("/R sh", "0 0 612 792",
                    "/Group << /S /Transparency /CS /DeviceGray >> /Resources << /Shading << /R << /ShadingType 2 "
                    "/ColorSpace /DeviceGray /Coords [100 0 512 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1] "
                    "/C1 [0.1] /N 1 >> /Extend [true true] >> >> >>")},
              kRgbPageGroup);

// An isolated group in an ICC-based RGB space (sRGB, made here) with its own
// backdrop and bars in Difference: what they leave is RGB's difference.
std::string IccBasedRgbGroupWithDifferencePage() {
    const std::vector<unsigned char> srgb = SrgbProfileBytes();
    const std::string group =
        "0.2 0.6 0.9 rg 40 200 300 400 re f 0.9 0.8 0.1 rg 300 200 250 400 re f "
        "/D gs 1 1 1 rg 100 450 400 100 re f 0.9 0.3 0.2 rg 100 250 400 100 re f";
    return LetterPdf("0 0 1 0 k 40 40 532 120 re f /G Do", "<< /XObject << /G 5 0 R >> >>",
                     {Form(group, "0 0 612 792",
                           "/Group << /S /Transparency /I true /CS [/ICCBased 6 0 R] >> /Resources << /ExtGState << "
                           "/D << /BM /Difference >> >> >>"),
                      "<< /N 3 /Length " + std::to_string(srgb.size()) + " >>\nstream\n" +
                          std::string(srgb.begin(), srgb.end()) + "\nendstream"});
}

// An isolated knockout RGB group of two 60 % squares over a CMYK backdrop:
// where they overlap the second replaces the first, over a transparent backdrop.
const std::string kKnockoutIsolatedOverlap = LetterPdf(
    "0 0 1 0 k 40 40 532 712 re f q 1 0 0 1 100 250 cm /K Do Q", "<< /XObject << /K 5 0 R >> >>",
    {Form("/H gs 0.1 0.7 0.9 rg 0 0 250 250 re f 0.9 0.1 0.5 rg 150 150 250 250 re f", "0 0 400 400",
          "/Group << /S /Transparency /I true /K true /CS /DeviceRGB >> /Resources << /ExtGState << /H << /ca 0.6 >> "
          ">> >>")});

// Black and two colours in RGB, painted in an isolated RGB group and, on the
// other page, straight on the page.
const std::string kRgbBoxes =
    "0 0 0 rg 100 500 200 200 re f 0.2 0.6 0.9 rg 320 500 200 200 re f 0.9 0.8 0.1 rg 100 250 200 200 re f";
const std::string kRgbBlackBoxInAGroup =
    LetterPdf("0 0 1 0 k 40 40 532 100 re f /G Do", "<< /XObject << /G 5 0 R >> >>",
              {Form(kRgbBoxes, "0 0 612 792", "/Group << /S /Transparency /I true /CS /DeviceRGB >>")});
const std::string kRgbBlackBoxOnThePage = LetterPdf("0 0 1 0 k 40 40 532 100 re f " + kRgbBoxes, "<< >>");

// JPEG 2000 images with SMaskInData: a 16 x 12 RGB file (made with
// opj_compress) with a fourth component, opaque on its left half and a ramp on
// its right. Where the file's header declares that component its opacity (a
// channel definition box, added here), it is the image's soft mask over the
// yellow backdrop; where it does not, it is left out.
const char* const kJp2WithAFourthComponent =
    "0000000c6a5020200d0a870a00000014667479706a703220000000006a7032200000002d6a70326800000016696864720000000c00000010"
    "0004070700000000000f636f6c7201000000000010000001996a703263ff4fff5100320000000000100000000c0000000000000000000000"
    "100000000c00000000000000000004070101070101070101070101ff52000c00000001010104040001ff5c00074040484850ff6400250001"
    "43726561746564206279204f70656e4a5045472076657273696f6e20322e352e30ff90000a00000000011b0001ff93df8160122755d98eb4"
    "85f0e62fee38af4f7b13bc980fb7ea3292ddd88779b8c8b8f464be9b8ad3691cbd6461ad579fdf815836ca45a38564911b113ea44a23e4ce"
    "a7524e00456ede971cd62b2bfc2b90b227aec9c3d20b1cdd333e06f2df8150277d78e757c6b26a83c69fb4e8095d9c92b677443af51791cb"
    "038350ad110f527ea5adb949cc75406028df8158221968c8c6a90dd244c3daf3aba2c2bb0eeeac091c9fe8eb30072bddde1c10f32614ff1e"
    "c065b90c08696fc07c23c0f903c00900369cf82564212f408dc364f80cbf0ecc7776c0f902c0f90180369d281f3f41e604c1f38483e70c36"
    "9d289f41e604bf9077c7da1107ce1e03e406220984bcb2a987c4698ae9006d5e1f61557fffd9";

// A 16 x 12 JPEG 2000 image of `file` with the dictionary's further entries.
std::string Jp2Image(const std::string& file, const std::string& extra) {
    return "<< /Type /XObject /Subtype /Image /Width 16 /Height 12 " + extra + " /Filter /JPXDecode /Length " +
           std::to_string(file.size()) + " >>\nstream\n" + file + "\nendstream";
}

std::string Jp2OpacityPage() {
    const std::string jp2 = tess_test::FromHex(kJp2WithAFourthComponent);
    return LetterPdf("0 0 1 0 k 40 40 532 712 re f q 480 0 0 300 66 440 cm /D Do Q q 480 0 0 300 66 80 cm /U Do Q",
                     "<< /XObject << /D 5 0 R /U 6 0 R >> >>",
                     {Jp2Image(tess_test::WithOpacityChannel(jp2), "/SMaskInData 1"), Jp2Image(jp2, "/SMaskInData 1")});
}

// JPEG 2000 images in sYCC, which Poppler does not read right: chroma
// subsampled 4:2:0 without a colour space and with DeviceRGB and a Decode
// that inverts it, not subsampled, and 4:2:0 with an opacity channel that,
// without SMaskInData, is left out.
std::string Jp2YccPage() {
    const std::string ycc420 = tess_test::FromHex(tess_test::kJp2Ycc420);
    return LetterPdf(
        "0 0 1 0 k 40 40 532 712 re f q 240 0 0 180 46 480 cm /A Do Q q 240 0 0 180 326 480 cm /B Do Q "
        "q 240 0 0 180 46 120 cm /C Do Q q 240 0 0 180 326 120 cm /D Do Q",
        "<< /XObject << /A 5 0 R /B 6 0 R /C 7 0 R /D 8 0 R >> >>",
        {Jp2Image(ycc420, ""), Jp2Image(ycc420, "/ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]"),
         Jp2Image(tess_test::FromHex(tess_test::kJp2Ycc444), ""),
         Jp2Image(tess_test::WithOpacityChannel(tess_test::FromHex(tess_test::kJp2Ycc420Alpha)), "")});
}

// Damaged files, which Ghostscript repairs: the same page (fills, a stroke
// and a form) with every offset of its table wrong, without its trailer, and
// with stream lengths that are wrong (the page's too long, the form's too
// short).
enum class Damage { Offsets, Trailer, StreamLengths };
std::string DamagedPage(Damage damage) {
    const std::string content =
        "1 0 0 0 k 72 400 300 300 re f 0 0 0 1 K 6 w 100 100 m 500 700 l S q 2 0 0 2 300 150 cm /F Do Q";
    const std::string form = "0 0 1 0 k 0 0 100 100 re f";
    std::string pdf = LetterPdf(content, "<< /XObject << /F 5 0 R >> >>", {Form(form, "0 0 100 100", "")});
    const auto replace = [&](const std::string& from, const std::string& to) {
        pdf.replace(pdf.find(from), from.size(), to);
    };
    switch (damage) {
    case Damage::Offsets: replace("%PDF-1.4\n", "%PDF-1.4\n% seventeen bytes\n"); break;
    case Damage::Trailer: pdf.erase(pdf.find("trailer"), pdf.find("startxref") - pdf.find("trailer")); break;
    case Damage::StreamLengths:
        replace("/Length " + std::to_string(content.size()) + " ",
                "/Length " + std::to_string(content.size() + 50) + " ");
        replace("/Length " + std::to_string(form.size()) + " ", "/Length 9 ");
        break;
    }
    return pdf;
}

const Page kPages[] = {
    {"SmallText", ".ps", kSmallText},
    {"Lines", ".ps", kLines},
    {"GroupsUnderTranslationAndScale", ".pdf", kGroups},
    {"RotatedTextKeepsItsOrientation", ".ps", kRotatedText},
    {"TheJobSeesItsResolution", ".ps", kItsResolution},
    {"MeshShadingsWithoutSeams", ".ps", kMeshShadings},
    {"IndexedLookupsOutOfRange", ".pdf", kIndexedOutOfRange},
    {"CieBasedSpacesAsDeviceSpaces", ".pdf", kCieSpaces},
    {"TilingPatternPhase", ".pdf", kPatternPhase},
    {"ConstantAlpha", ".pdf", kConstantAlpha},
    {"BlendModes", ".pdf", BlendModesPage()},
    {"GroupCompositing", ".pdf", kGroupCompositing},
    {"SoftMasks", ".pdf", kSoftMasks},
    {"AlphaMasksOnBackdropColours", ".pdf", AlphaMasksOnBackdropsPage()},
    {"BitmapGlyphsHalfAPixelOff", ".pdf", BitmapGlyphsPage()},
    {"Type3TextInClipModes", ".pdf", kType3TextClips},
    {"LuminosityMasksOnBackdropColours", ".pdf", LuminosityMasksOnBackdropsPage()},
    {"GroupsUnderSoftMasks", ".pdf", kGroupsUnderSoftMasks},
    {"KnockoutGroups", ".pdf", kKnockoutGroups},
    {"GroupsInBlendModes", ".pdf", GroupsInBlendModesPage()},
    {"ConstantAlphaOnEverything", ".pdf", kConstantAlphaOnEverything},

    {"Jpeg2000OpacityInTheFile", ".pdf", Jp2OpacityPage()},
    {"Jpeg2000InYcc", ".pdf", Jp2YccPage()},
    {"DamagedTableOffsets", ".pdf", DamagedPage(Damage::Offsets)},
    {"DamagedWithoutTrailer", ".pdf", DamagedPage(Damage::Trailer)},
    {"DamagedStreamLengths", ".pdf", DamagedPage(Damage::StreamLengths)},
};

const Page kGroupSpacePages[] = {
    {"RgbPageGroupWithText", ".pdf", kRgbPageGroupWithText},
    {"BlendModesInAnRgbGroup", ".pdf", BlendModesInAnRgbGroupPage()},
    {"KnockoutGroupsInAnRgbPage", ".pdf", kKnockoutGroupsInAnRgbPage},
    {"NonIsolatedGroupUnderASoftMask", ".pdf", kNonIsolatedGroupUnderASoftMask},
    {"IccBasedRgbGroupWithDifference", ".pdf", IccBasedRgbGroupWithDifferencePage()},
    {"KnockoutIsolatedOverlap", ".pdf", kKnockoutIsolatedOverlap},
    {"RgbBlackBoxInAGroup", ".pdf", kRgbBlackBoxInAGroup},  // last: see RipGroupSpaceTest
};

class RipReferenceTest : public ::testing::TestWithParam<Page> {};

TEST_P(RipReferenceTest, PlatesAgreeWithGhostscriptsSeparations) {
    const Page& p = GetParam();
    tess_test::TempDir dir;
    const std::string input = dir.file(std::string("page") + p.suffix);
    std::ofstream(input, std::ios::binary) << p.text;
    rip_test::ExpectAgreesWithGhostscript(p.name, input, kDpi, dir.path());
}

std::string NameOf(const ::testing::TestParamInfo<Page>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Pages, RipReferenceTest, ::testing::ValuesIn(kPages), NameOf);

// Without colour management on either side: Ghostscript, also with its fast
// colour, converts a group's result through its default profiles (RGB black a
// rich black), and so do we; the colours painted into the group convert the
// plain way on both sides.
class RipGroupSpaceFastColourTest : public ::testing::TestWithParam<Page> {};

TEST_P(RipGroupSpaceFastColourTest, PlatesAgreeWithGhostscriptsSeparations) {
    const Page& p = GetParam();
    tess_test::TempDir dir;
    const std::string input = dir.file(std::string("page") + p.suffix);
    std::ofstream(input, std::ios::binary) << p.text;
    rip_test::ExpectAgreesWithGhostscript(p.name, input, kFlatDpi, dir.path());
}

INSTANTIATE_TEST_SUITE_P(Pages, RipGroupSpaceFastColourTest, ::testing::ValuesIn(kGroupSpacePages), NameOf);

// Colour managed on both sides with the same profiles (sRGB in, a CMYK
// profile in and out), the group's result converted as the page's RGB. The
// RGB black box (the last page) is left out: Ghostscript's managed conversion
// of a group's result uses black point compensation, which the page's colours
// here do not (AGroupsResultConvertsAsThePagesColoursOfItsSpace).
class RipGroupSpaceTest : public ::testing::TestWithParam<Page> {};

TEST_P(RipGroupSpaceTest, ManagedPlatesAgreeWithGhostscriptsManagedSeparations) {
    const Page& p = GetParam();
    tess_test::TempDir dir;
    const rip_test::Profiles profiles{dir.file("cmyk.icc"), dir.file("srgb.icc"), dir.file("cmyk.icc")};
    tess_test::SaveSrgbProfile(profiles.rgb_input);
    tess_test::SaveCmykProfile(profiles.output);
    const std::string input = dir.file(std::string("page") + p.suffix);
    std::ofstream(input, std::ios::binary) << p.text;
    rip_test::ExpectAgreesWithGhostscript(p.name, input, kFlatDpi, dir.path(), &profiles);
}

INSTANTIATE_TEST_SUITE_P(Pages, RipGroupSpaceTest,
                         ::testing::ValuesIn(std::begin(kGroupSpacePages), std::end(kGroupSpacePages) - 1), NameOf);

// Colour managed, an RGB group's result takes the page's own conversion of
// RGB: black and two colours in a group give the plates the same colours on
// the page do. (Ghostscript uses black point compensation there, which the
// page's colours here do not. Without colour management a group's result goes
// through Ghostscript's default profiles, as the pages above compare.)
TEST(RipGroupSpace, AGroupsResultConvertsAsThePagesColoursOfItsSpace) {
    tess_test::TempDir dir;
    const std::string rgb = dir.file("srgb.icc"), cmyk = dir.file("cmyk.icc");
    tess_test::SaveSrgbProfile(rgb);
    tess_test::SaveCmykProfile(cmyk);
    std::ofstream(dir.file("group.pdf"), std::ios::binary) << kRgbBlackBoxInAGroup;
    std::ofstream(dir.file("page.pdf"), std::ios::binary) << kRgbBlackBoxOnThePage;
    const std::string options = "--iccout '" + cmyk + "' --iccin '" + rgb + "," + cmyk + "'";
    for (const char* name : {"group", "page"}) {
        ASSERT_EQ(rip_test::Rip(dir.file(std::string(name) + ".pdf"), kFlatDpi, {},
                                dir.file(std::string(name) + ".tif"), dir.file("riptool.log"), options),
                  0)
            << name;
    }
    for (int plate = 0; plate < 4; ++plate) {
        rip_test::Plane group, page;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("group.tif"), plate, false, &group));
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("page.tif"), plate, false, &page));
        const rip_test::Agreement a = rip_test::Compare(group, page);
        EXPECT_LE(a.mean_difference, 0.001) << "plate " << plate;
        EXPECT_EQ(a.close_share, 1) << "plate " << plate;
    }
}

// A page's own RGB group: on a page without other transparency it changes
// nothing (a CMYK black stays on the black plate); on a page with some, the
// page blends in RGB and that black goes to the plates through RGB, as
// Ghostscript's default profiles take RGB black (a rich black).
TEST(RipGroupSpace, APagesOwnGroupTakesEffectOnAPageWithTransparency) {
    tess_test::TempDir dir;
    for (const bool transparency : {false, true}) {
        const std::string pdf = LetterPdf(std::string("0 0 0 1 k 100 500 200 200 re f") +
                                              (transparency ? " /A gs 1 0 0 0 k 350 100 100 100 re f" : ""),
                                          "<< /ExtGState << /A << /ca 0.5 >> >> >>", {}, kRgbPageGroup);
        std::ofstream(dir.file("page.pdf"), std::ios::binary) << pdf;
        ASSERT_EQ(rip_test::Rip(dir.file("page.pdf"), kFlatDpi, {}, dir.file("page.tif"), dir.file("riptool.log")), 0);
        int ink[4];
        for (int plate = 0; plate < 4; ++plate) {
            rip_test::Plane p;
            ASSERT_TRUE(rip_test::ReadPlane(dir.file("page.tif"), plate, false, &p));
            ink[plate] = p.At(int(200 * kFlatDpi / 72), int((792 - 600) * kFlatDpi / 72));
        }
        const int expected[2][4] = {{0, 0, 0, 255}, {184, 173, 171, 226}};
        for (int plate = 0; plate < 4; ++plate)
            EXPECT_NEAR(ink[plate], expected[transparency][plate], 2)
                << "plate " << plate << " transparency " << transparency;
    }
}

// A subsampled sYCC file's own opacity channel under SMaskInData is its soft
// mask: the page paints as the same picture given in RGB with a soft-mask
// image of that channel does. (Ghostscript cannot be asked: it fails on such
// a file.)
TEST(RipReferenceJpeg2000, ASubsampledFilesOpacityChannelIsItsSoftMask) {
    std::string rgb, alpha;
    const int kColours[4][3] = {{230, 30, 40}, {40, 200, 60}, {30, 50, 220}, {250, 200, 40}};
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            for (int k = 0; k < 3; ++k) rgb += char(kColours[(x >= 8 ? 1 : 0) + (y >= 6 ? 2 : 0)][k]);
            alpha += char(x < 8 ? 255 : (x - 8) * 32 + 15);
        }
    }
    const std::string backdrop = "0 0 1 0 k 40 40 532 712 re f q 500 0 0 700 56 46 cm /I Do Q";
    const std::string jp2 = tess_test::WithOpacityChannel(tess_test::FromHex(tess_test::kJp2Ycc420Alpha));
    const auto sampled = [](const std::string& dict, const std::string& samples) {
        return "<< /Type /XObject /Subtype /Image /Width 16 /Height 12 /BitsPerComponent 8 " + dict + " /Length " +
               std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream";
    };
    const std::string pages[] = {
        LetterPdf(backdrop, "<< /XObject << /I 5 0 R >> >>", {Jp2Image(jp2, "/SMaskInData 1")}),
        LetterPdf(backdrop, "<< /XObject << /I 5 0 R >> >>",
                  {sampled("/ColorSpace /DeviceRGB /SMask 6 0 R", rgb), sampled("/ColorSpace /DeviceGray", alpha)})};
    tess_test::TempDir dir;
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "jpx" : "apart";
        std::ofstream(dir.file(name + ".pdf"), std::ios::binary) << pages[i];
        ASSERT_EQ(rip_test::Rip(dir.file(name + ".pdf"), kDpi, {}, dir.file(name + ".tif"), dir.file(name + ".log")),
                  0);
    }
    for (int plate = 0; plate < 4; ++plate) {
        rip_test::Plane jpx, apart;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("jpx.tif"), plate, false, &jpx));
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("apart.tif"), plate, false, &apart));
        const rip_test::Agreement a = rip_test::Compare(jpx, apart);
        EXPECT_LE(a.mean_difference, 0.005) << "plate " << plate;
        EXPECT_GE(a.close_share, 0.99) << "plate " << plate;
    }
}

// Solid black text and lines on 1-bit plates ink within 10 % of the pixels
// Ghostscript's 1-bit separations ink (flat tints are not compared: our screens
// give exact tones, Ghostscript's do not).
TEST(RipReferenceInk, SolidTextAndLinesInkAsGhostscriptDoes) {
    const Page pages[] = {kPages[0], kPages[1]};
    for (const Page& p : pages) {
        for (double dpi : {300.0, 600.0}) {
            tess_test::TempDir dir;
            const std::string input = dir.file(std::string("page") + p.suffix);
            std::ofstream(input) << p.text;
            const double ratio = rip_test::InkRatioToGhostscript(input, dpi, 3, dir.path());
            std::printf("[ FIGURES  ] %s at %d dpi: %.3f of Ghostscript's black pixels\n", p.name, int(dpi), ratio);
            EXPECT_NEAR(ratio, 1.0, 0.1) << p.name << " at " << dpi << " dpi";
        }
    }
}

}  // namespace
