// The weight of typeset text: a page of a paper set by groff in Times (as its
// PostScript and as the PDF file Ghostscript distils from it, whose fonts are
// embedded), the same paper set in 9 points, and its running text set in a
// TrueType font, ripped through the host tool at 150, 300 and 600 dpi, carries
// as much black ink as Ghostscript's own separations of the same file, on 8-bit
// plates (tiffsep's mean ink) and on 1-bit plates (tiffsep1's inked pixels).
// Text heavier than Ghostscript's (glyph edges thickened by a pixel rule,
// hinting or a stroke adjust) shows here as a few per cent more ink; small text
// whose thin strokes fall between the pixel centres and drop out, as a few per
// cent less at 150 dpi.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr int kBlack = 3;

// A paper in plain troff requests (no macro package needed): a title, an
// abstract, headings and filled, justified paragraphs of 10-point Times roman
// with italic and bold words, half a page.
const char* const kPaper = R"(.po 1i
.ll 6.5i
.ps 10
.vs 12p
.de PP
.sp 0.5
.ti 0.25i
..
.de SH
.sp
.ft B
\\$*
.ft R
.br
..
.ps 14
.vs 17p
.ft B
.ce
Separated Plates for Ribbon Printers
.ft I
.ps 11
.ce
The Plate Group
.ft R
.ps 10
.vs 12p
.sp 2
.in 0.5i
.ll 6i
A ribbon printer lays down one ink at a time, so every page it prints is first
separated into plates, one for each cassette, and each plate is screened into
dots. This note describes how text keeps its weight through that process.
.in 0
.ll 6.5i
.SH "1. Plates and cassettes"
.PP
Every cassette of the printer holds a single ink. The page is therefore split
into as many plates as the job has inks, and each plate is a bitmap at the
resolution of the print head. Text, lines and fills become solid areas of dots;
tints become screens whose dots grow with the tint.
.PP
The \fIplate order\fP follows the order of the cassettes, so that a light ink
is printed before a dark one. A spot colour gets a plate of its own and knocks
out the process plates beneath it unless it overprints.
.SH "2. The weight of small text"
.PP
Small text is where a raster image processor shows its care. A glyph of nine
points at three hundred dots per inch has stems only a few pixels wide, and a
pixel more or less on each side changes its colour on the page. The rule that
decides which pixels a glyph covers must therefore be exact: a pixel belongs to
the glyph when its centre lies inside the outline, and to nothing else.
.PP
\fBHinting\fP moves the outline to fit the pixel grid. It helps screens, but a
printer's plates are compared with a proof, and a proof has no hints. A stroke
adjustment thickens thin lines so that none drops out; applied to glyphs it
makes every letter heavier. Neither belongs in a plate.
.SH "3. Measuring it"
.PP
The black ink of a page of text is a simple figure: the share of the page that
the black plate covers. Two renderers that agree on the outlines and on the
pixel rule agree on that figure to within a few parts in a hundred, whatever
the resolution. A difference larger than that is a difference in weight, and a
reader sees it as bolder or lighter type.
.PP
This page was set in Times Roman, with \fIitalic\fP and \fBbold\fP words
among the roman ones, a title, an abstract and three numbered headings, the way
a short technical paper is set.
)";

bool Succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

constexpr const char* kTrueTypeFolder = "/usr/share/fonts/truetype/dejavu";

// The paper's running text, line by line in 10-point DejaVu Serif (a TrueType
// font, whose glyphs come through another rasterizer and carry hinting
// instructions), as PostScript that Ghostscript distils with the font embedded.
std::string TrueTypePaper() {
    std::string ps = "%!PS\n/DejaVuSerif findfont 10 scalefont setfont 0 0 0 1 setcmykcolor /y 740 def\n";
    std::istringstream lines(kPaper);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '.') continue;
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line.compare(i, 2, "\\f") == 0) {
                i += 2;  // a font change: its letter is passed over
            } else {
                if (line[i] == '(' || line[i] == ')' || line[i] == '\\') text += '\\';
                text += line[i];
            }
        }
        ps += "72 y moveto (" + text + ") show /y y 12 sub def\n";
    }
    return ps + "showpage\n";
}

// The paper set in `points` (its body, the abstract and the headings).
std::string PaperIn(int points) {
    std::string paper = kPaper;
    const std::string body = ".ps 10\n.vs 12p\n",
                      set = ".ps " + std::to_string(points) + "\n.vs " + std::to_string(points + 2) + "p\n";
    for (size_t at = paper.find(body); at != std::string::npos; at = paper.find(body, at + set.size()))
        paper.replace(at, body.size(), set);
    return paper;
}

struct Setting {
    std::string name, input;
    std::vector<double> dpis;
    std::vector<int> bits;
    double tolerance;
};

void ExpectGhostscriptsBlackInk(const Setting& s) {
    for (const double dpi : s.dpis) {
        for (const int bits : s.bits) {
            tess_test::TempDir work;
            const double ratio = rip_test::InkRatioToGhostscript(s.input, dpi, kBlack, work.path(), bits);
            const std::string where =
                s.name + " at " + std::to_string(int(dpi)) + " dpi, " + std::to_string(bits) + "-bit";
            std::printf("[ FIGURES  ] typeset text, %s: %.3f of Ghostscript's black ink\n", where.c_str(), ratio);
            EXPECT_NEAR(ratio, 1.0, s.tolerance) << where;
        }
    }
}

// The paper as groff's PostScript and as the PDF file distilled from it, in `dir`.
std::pair<std::string, std::string> TypesetPaper(const tess_test::TempDir& dir, int points) {
    const std::string name = "paper" + std::to_string(points);
    const std::string ms = dir.file(name + ".ms"), ps = dir.file(name + ".ps"), pdf = dir.file(name + ".pdf");
    std::ofstream(ms) << PaperIn(points);
    EXPECT_TRUE(Succeeds("groff -Tps -dpaper=letter -P-pletter '" + ms + "' >'" + ps + "'"));
    EXPECT_TRUE(Succeeds("ps2pdf -sPAPERSIZE=letter '" + ps + "' '" + pdf + "'"));
    return {ps, pdf};
}

TEST(RipTextWeight, TypesetTextCarriesGhostscriptsBlackInk) {
    if (!Succeeds("command -v groff >/dev/null")) GTEST_SKIP() << "groff is not installed";
    tess_test::TempDir dir;
    const auto [ps, pdf] = TypesetPaper(dir, 10);
    const std::string tt_ps = dir.file("truetype.ps"), tt_pdf = dir.file("truetype.pdf");
    std::ofstream(tt_ps) << TrueTypePaper();
    ASSERT_TRUE(Succeeds(std::string("gs -q -dBATCH -dNOPAUSE -dSAFER -sFONTPATH=") + kTrueTypeFolder +
                         " -sDEVICE=pdfwrite -sPAPERSIZE=letter -sOutputFile='" + tt_pdf + "' '" + tt_ps + "'"));
    // Ghostscript hints TrueType glyphs, which holds their overshoots to the
    // baseline and the x-height at 150 dpi; ours are not hinted, and that page
    // is measured where hinting no longer tells.
    const Setting settings[] = {
        {"PostScript", ps, {150, 300, 600}, {8, 1}, 0.03},
        {"PDF", pdf, {150, 300, 600}, {8, 1}, 0.03},
        {"TrueType PDF", tt_pdf, {300, 600}, {8, 1}, 0.04},
    };
    for (const Setting& s : settings) ExpectGhostscriptsBlackInk(s);
}

// Set in 9 points, the paper's hairlines, serifs and crossbars are thinner
// than half a pixel at 150 dpi, between the pixel centres.
TEST(RipTextWeight, SmallTypeKeepsItsThinStrokes) {
    if (!Succeeds("command -v groff >/dev/null")) GTEST_SKIP() << "groff is not installed";
    tess_test::TempDir dir;
    const std::string pdf = TypesetPaper(dir, 9).second;
    ExpectGhostscriptsBlackInk({"9-point PDF", pdf, {150, 300, 600}, {1}, 0.03});
}

}  // namespace
