/*
 * Renders tiny PDFs through the colour usage device and checks which colours it reports through
 * its callback. Each test builds a PDF text and hands it to Render, which writes it to a temporary
 * file, opens it with poppler and displays page 1; Collect appends the reports to a vector in
 * drawing order. Count then tallies them by kind: 1 for gray, 3 for RGB and 4 for CMYK.
 */
#include "jobs/ColorUsageDev.h"

#include <gtest/gtest.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include <memory>
#include <vector>

#include "jobs/ColorUsagePdfReader.h"
#include "tests/jobs/TestPdf.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using jobs_test::StreamObject;
using jobs_test::TestPdf;

struct Report {
    int kind;
    std::vector<double> cmyk;
};

// The context is the vector that Render gives the device. A report without CMYK values comes with
// a null pointer and keeps an empty list.
void Collect(void* context, int kind, const double* cmyk) {
    Report report{kind, {}};
    if (cmyk) report.cmyk.assign(cmyk, cmyk + 4);
    static_cast<std::vector<Report>*>(context)->push_back(report);
}

// The reports of rendering page 1, after the initial state's (the device reports the
// default gray fill and stroke when the page starts).
std::vector<Report> Render(const std::string& pdf) {
    ColorUsagePdfReaderInit();
    tess_test::TempDir dir;
    std::string path = dir.file("page.pdf");
    tess_test::WriteFileBytes(path, pdf);
    PDFDoc doc(std::make_unique<GooString>(path.c_str()));
    EXPECT_TRUE(doc.isOk());
    std::vector<Report> reports;
    ColorUsageDev device(&Collect, &reports);
    // At 72 dpi one pixel is one point. The page is drawn to its media box, uncropped and in
    // screen mode, not print mode.
    doc.displayPages(&device, 1, 1, 72, 72, 0, true, false, false);
    EXPECT_GE(reports.size(), 2u);
    // A failed EXPECT does not leave the function, so the loop checks for an empty vector before
    // it calls front().
    for (int i = 0; i < 2 && !reports.empty(); ++i) {
        EXPECT_EQ(reports.front().kind, 1);
        reports.erase(reports.begin());
    }
    return reports;
}

int Count(const std::vector<Report>& reports, int kind) {
    int n = 0;
    for (const Report& r : reports) n += r.kind == kind;
    return n;
}

}  // namespace

// The k operator sets the fill alone; the stroke stays at its initial gray, whose report Render
// has already removed.
TEST(ColorUsageDev, CmykFillReportsItsValue) {
    std::vector<Report> reports = Render(TestPdf({{"0 0 0 1 k 0 0 10 10 re f"}}));
    ASSERT_EQ(Count(reports, 4), 1);
    EXPECT_EQ(reports.back().cmyk, (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(Count(reports, 1) + Count(reports, 3), 0);
}

TEST(ColorUsageDev, RgbAndGrayColoursAndOtherSpaces) {
    std::vector<Report> reports =
        Render(TestPdf({{"1 0 0 rg 0.5 G /CS0 cs 1 scn 0 0 10 10 re B",
                         "<< /ColorSpace << /CS0 [/Separation /Spot /DeviceCMYK 5 0 R] >> >>"}},
                       {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>"}));
    EXPECT_EQ(Count(reports, 3), 1);
    EXPECT_EQ(Count(reports, 1), 1);
    EXPECT_EQ(Count(reports, 4), 0);  // the separation is read from the resources instead
}

TEST(ColorUsageDev, ImagesReportTheirKind) {
    const std::string rgb = StreamObject(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8",
        std::string("\xff\x00\x00", 3));
    // The length is passed because the sample bytes are zeros: without it the string would end at
    // the first one and the stream would be empty.
    const std::string cmyk = StreamObject(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceCMYK "
        "/BitsPerComponent 8",
        std::string("\x00\x00\x00\x00", 4));
    // An RGB image, twice, and an inline gray image, drawn with a CMYK stroke colour set.
    std::vector<Report> reports =
        Render(TestPdf({{"/Im1 Do /Im1 Do q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q",
                         "<< /XObject << /Im1 5 0 R >> >>"}},
                       {rgb}));
    EXPECT_EQ(Count(reports, 3), 2);
    EXPECT_EQ(Count(reports, 1), 1);

    // A CMYK image may use every ink, whatever the stroke colour is.
    reports = Render(TestPdf({{"0 0 0 1 K /Im1 Do", "<< /XObject << /Im1 5 0 R >> >>"}}, {cmyk}));
    // One report is for the stroke colour and one for the image, which is drawn last. Its single
    // pixel is 0 0 0 0, yet full inks are expected.
    ASSERT_EQ(Count(reports, 4), 2);
    EXPECT_EQ(reports.back().cmyk, (std::vector<double>{1, 1, 1, 1}));
}

TEST(ColorUsageDev, Type3GlyphColoursAreNotReported) {
    const std::string font =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 6 0 R >> "
        "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] >>";
    const std::string glyph = StreamObject("", "1 0 0 rg 0 0 1 1 re f");
    // The font is object 5 and its glyph procedure object 6; the glyph sets red itself and is
    // shown three times.
    std::vector<Report> reports =
        Render(TestPdf({{"BT /F1 10 Tf 0 0 Td (aaa) Tj ET", "<< /Font << /F1 5 0 R >> >>"}}, {font, glyph}));
    EXPECT_EQ(Count(reports, 3), 0);
}

TEST(ColorUsageDev, TilingPatternCellIsLookedAtOnce) {
    // A pattern of 1 pt cells over a page: its CMYK colour is reported once, not per cell.
    const std::string pattern = StreamObject(
        "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >>",
        "0 1 0 0 k 0 0 0.5 0.5 re f");
    std::vector<Report> reports =
        Render(TestPdf({{"/Pattern cs /P1 scn 0 0 200 100 re f", "<< /Pattern << /P1 5 0 R >> >>"}}, {pattern}));
    ASSERT_GE(Count(reports, 4), 1);
    // The fill covers 200 by 100 cells, so a report per cell would give 20000.
    EXPECT_LE(Count(reports, 4), 2);
    bool magenta = false;
    for (const Report& r : reports) magenta |= r.kind == 4 && r.cmyk == std::vector<double>{0, 1, 0, 0};
    EXPECT_TRUE(magenta);
}
