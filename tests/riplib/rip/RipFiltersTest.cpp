// The band device's filters end to end, through the host tool on the real
// library: cut-path and text extraction of a page with a stroke in the cut
// separation "Contour" and a line of text, the RGB to CMYK conversion, and
// colors-fill screening of images.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr double kDpi = 36;

// The contour is a 200 pt square at (100, 100) whose alternate is magenta, the
// only magenta of the page; the text is black.
const char* const kContourAndText = R"(%!PS
[/Separation /Contour /DeviceCMYK {0 exch 0 0}] setcolorspace 1 setcolor
6 setlinewidth 100 100 moveto 300 100 lineto 300 300 lineto 100 300 lineto closepath stroke
0 0 0 1 setcmykcolor /Helvetica findfont 48 scalefont setfont 120 500 moveto (Hi) show
showpage
)";

// Two RGB grey squares (one colour, painted twice), and a 2 x 1 RGB image of
// red and the same grey at (100, 400) to (300, 500).
const char* const kRgbPage = R"(%!PS
0.5 0.5 0.5 setrgbcolor 100 100 100 100 rectfill 300 100 100 100 rectfill
gsave 100 400 translate 200 100 scale 2 1 8 [2 0 0 -1 0 1] <FF0000808080> false 3 colorimage grestore
showpage
)";

// The four process plates of a page.
struct Ripped {
    rip_test::Plane cyan, magenta, yellow, black;
};

// Rips the page with the extra options; false when the tool failed.
bool RipPage(const tess_test::TempDir& temp, const char* page, const std::string& options, Ripped* out) {
    const std::string input = temp.file("page.ps"), plates = temp.file("plates.tif"), log = temp.file("log.txt");
    std::ofstream(input) << page;
    const int rc = rip_test::Rip(input, kDpi, {}, plates, log, options);
    EXPECT_EQ(rc, 0) << tess_test::ReadFileBytes(log);
    return rc == 0 && rip_test::ReadPlane(plates, 0, false, &out->cyan) &&
           rip_test::ReadPlane(plates, 1, false, &out->magenta) &&
           rip_test::ReadPlane(plates, 2, false, &out->yellow) && rip_test::ReadPlane(plates, 3, false, &out->black);
}

int MostInk(const rip_test::Plane& p, int x0, int y0, int x1, int y1) {
    int most = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) most = std::max(most, p.At(x, y));
    }
    return most;
}

// Device pixels of a point of the page (US Letter, y up in points).
int Px(double pt) { return int(pt * kDpi / 72); }
int Py(double pt) { return int((792 - pt) * kDpi / 72); }

// The text of every text element of the extraction file, in order, and its y attributes.
std::string ExtractedText(const std::string& xml, std::vector<std::string>* ys, std::string* error) {
    QXmlStreamReader reader(QByteArray(xml.data(), int(xml.size())));
    std::string text;
    bool in_text = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QString("text")) {
            in_text = true;
            ys->push_back(reader.attributes().value("y").toString().toStdString());
        } else if (reader.isEndElement() && reader.name() == QString("text")) {
            in_text = false;
        } else if (reader.isCharacters() && in_text) {
            text += reader.text().toString().toStdString();
        }
    }
    if (reader.hasError()) *error = reader.errorString().toStdString();
    return text;
}

TEST(RipFilters, ContourGoesToTheCutFileAndTextToTheXmlFile) {
    tess_test::TempDir temp;
    // Without extraction the contour is painted through its alternate.
    Ripped plain;
    ASSERT_TRUE(RipPage(temp, kContourAndText, "", &plain));
    EXPECT_GT(MostInk(plain.magenta, Px(95), Py(305), Px(105), Py(95)), 200);

    const std::string cut = temp.file("cut.txt"), xml = temp.file("text.xml");
    Ripped extracted;
    ASSERT_TRUE(RipPage(temp, kContourAndText, "--cut '" + cut + "' --extract '" + xml + "'", &extracted));
    // The plates lack the contour; the text is still painted.
    EXPECT_EQ(MostInk(extracted.magenta, 0, 0, extracted.magenta.width, extracted.magenta.height), 0);
    EXPECT_GT(MostInk(extracted.black, Px(120), Py(540), Px(190), Py(500)), 200);

    // The cut file: the page rectangle in device pixels, then the square's
    // outline in device pixels, stroked.
    const std::string cut_text = tess_test::ReadFileBytes(cut);
    std::istringstream lines(cut_text);
    std::string header, name, paint, line;
    std::getline(lines, header);
    std::getline(lines, name);
    EXPECT_EQ(header, "0.000000 0.000000 306.000000 396.000000");
    EXPECT_EQ(name, "Contour sc");
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    int points = 0;
    while (std::getline(lines, line)) {
        double x, y;
        char op;
        if (std::sscanf(line.c_str(), "%lf %lf %c", &x, &y, &op) == 3 && (op == 'm' || op == 'l')) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            ++points;
        }
        paint = line;
    }
    EXPECT_GE(points, 4) << cut_text;  // the close may come as a line back to the start
    EXPECT_NEAR(x0, Px(100), 0.5);
    EXPECT_NEAR(x1, Px(300), 0.5);
    // y runs up from the page's bottom edge, as in the page's own space.
    EXPECT_NEAR(y0, Px(100), 0.5);
    EXPECT_NEAR(y1, Px(300), 0.5);
    EXPECT_EQ(paint, "s") << cut_text;

    // The XML file holds the text at its place in user space.
    std::vector<std::string> ys;
    std::string error;
    const std::string xml_text = tess_test::ReadFileBytes(xml);
    EXPECT_EQ(ExtractedText(xml_text, &ys, &error), "Hi") << xml_text;
    EXPECT_EQ(error, "");
    ASSERT_FALSE(ys.empty());
    EXPECT_EQ(ys[0], "500.00") << xml_text;
    EXPECT_EQ(
        xml_text.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n<pagesText>\n<page number=\"1\">\n", 0), 0u)
        << xml_text;
    const std::string end = "</page>\n</pagesText>\n";
    EXPECT_TRUE(xml_text.size() > end.size() && xml_text.compare(xml_text.size() - end.size(), end.size(), end) == 0)
        << xml_text;
}

// Under-colour removal: grey is black ink only, also where the same colour is
// painted again, and image samples convert as colours do; without it the
// kit's own conversion puts the grey on the three colour plates.
TEST(RipFilters, RgbConvertsToCmykWithUnderColourRemoval) {
    tess_test::TempDir temp;
    Ripped plain, ucr;
    ASSERT_TRUE(RipPage(temp, kRgbPage, "", &plain));
    EXPECT_GT(plain.cyan.At(Px(150), Py(150)), 100);

    ASSERT_TRUE(RipPage(temp, kRgbPage, "--ucr", &ucr));
    struct Check {
        const char* what;
        double x, y;
        int c, m, y_, k;
    };
    const Check checks[] = {
        {"grey square", 150, 150, 0, 0, 0, 127},
        {"grey square painted again", 350, 150, 0, 0, 0, 127},
        {"red sample", 150, 450, 0, 255, 255, 0},
        {"grey sample", 250, 450, 0, 0, 0, 127},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.what);
        const int x = Px(c.x), y = Py(c.y);
        EXPECT_NEAR(ucr.cyan.At(x, y), c.c, 2);
        EXPECT_NEAR(ucr.magenta.At(x, y), c.m, 2);
        EXPECT_NEAR(ucr.yellow.At(x, y), c.y_, 2);
        EXPECT_NEAR(ucr.black.At(x, y), c.k, 2);
    }
}

// The cut-path file holds the cut of the first page: a contour on a later page
// is neither written nor painted, and the job goes on.
TEST(RipFilters, ContoursAfterTheFirstPageAreDropped) {
    tess_test::TempDir temp;
    const std::string input = temp.file("pages.ps"), plates = temp.file("plates.tif"), log = temp.file("log.txt");
    const std::string cut = temp.file("cut.txt");
    const std::string contour =
        "[/Separation /Contour /DeviceCMYK {0 exch 0 0}] setcolorspace 1 setcolor 6 setlinewidth\n"
        "100 100 moveto 300 300 lineto stroke showpage\n";
    std::ofstream(input) << "%!PS\n" << contour << contour;
    ASSERT_EQ(rip_test::Rip(input, kDpi, {}, plates, log, "--cut '" + cut + "'"), 0) << tess_test::ReadFileBytes(log);
    const std::string cut_text = tess_test::ReadFileBytes(cut);
    EXPECT_EQ(cut_text.find("Contour sc"), cut_text.rfind("Contour sc")) << cut_text;
    EXPECT_NE(tess_test::ReadFileBytes(log).find("cut paths after the end of the first page are not written"),
              std::string::npos);
    rip_test::Plane second;
    ASSERT_TRUE(rip_test::ReadPlane(temp.file("plates-2.tif"), 1, false, &second));
    EXPECT_EQ(MostInk(second, 0, 0, second.width, second.height), 0);
}

// An 8 x 8 RGB image of ramps over (100, 300) to (400, 600) and a flat cyan
// tint beside it.
const char* const kImageAndTint = R"(%!PS
gsave 100 300 translate 300 300 scale 8 8 8 [8 0 0 -8 0 8]
<00FF80 20DF80 40BF80 609F80 807F80 A05F80 C03F80 E01F80
 10F040 30D040 50B040 709040 907040 B05040 D03040 F01040
 00FF00 20DF00 40BF00 609F00 807F00 A05F00 C03F00 E01F00
 FFFFFF DFDFDF BFBFBF 9F9F9F 7F7F7F 5F5F5F 3F3F3F 1F1F1F
 FF0000 00FF00 0000FF FFFF00 00FFFF FF00FF 808080 404040
 102030 405060 708090 A0B0C0 D0E0F0 F0E0D0 C0B0A0 908070
 00FF80 20DF80 40BF80 609F80 807F80 A05F80 C03F80 E01F80
 FF8000 DF8020 BF8040 9F8060 7F8080 5F80A0 3F80C0 1F80E0>
false 3 colorimage grestore
0.3 0 0 0 setcmykcolor 450 300 100 300 rectfill
showpage
)";

double MeanInk(const rip_test::Plane& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) sum += p.At(x, y);
    }
    return sum / (255.0 * (x1 - x0) * (y1 - y0));
}

// Colors-fill screens the image by error diffusion: each plate's ink over the
// image is its mean contone ink within 2 %, and the bits are not the halftone
// screen's; the tint beside it is screened as ever.
TEST(RipFilters, ColorsFillScreensTheImageToItsMeanInk) {
    tess_test::TempDir temp;
    Ripped contone, screened, colorsfill;
    ASSERT_TRUE(RipPage(temp, kImageAndTint, "", &contone));
    ASSERT_TRUE(RipPage(temp, kImageAndTint, "--bits 1", &screened));
    ASSERT_TRUE(RipPage(temp, kImageAndTint, "--bits 1 --colorsfill --bluenoise 25", &colorsfill));
    // The image's pixels, one in from its edges.
    const int x0 = Px(100) + 1, x1 = Px(400) - 1, y0 = Py(600) + 1, y1 = Py(300) - 1;
    const rip_test::Plane Ripped::*plates[] = {&Ripped::cyan, &Ripped::magenta, &Ripped::yellow, &Ripped::black};
    int differing = 0;
    for (const auto plate : plates) {
        const double mean = MeanInk(contone.*plate, x0, y0, x1, y1);
        const double coverage = MeanInk(colorsfill.*plate, x0, y0, x1, y1);
        std::printf("colors-fill: mean ink %.4f, coverage %.4f\n", mean, coverage);
        EXPECT_NEAR(coverage, mean, 0.02);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) differing += (colorsfill.*plate).At(x, y) != (screened.*plate).At(x, y);
        }
    }
    EXPECT_GT(differing, (x1 - x0) * (y1 - y0) / 4);
    EXPECT_GT(MeanInk(contone.cyan, x0, y0, x1, y1), 0.2);  // the image has ink to screen
    for (int y = Py(600) + 1; y < Py(300) - 1; ++y) {
        for (int x = Px(450) + 1; x < Px(550) - 1; ++x) ASSERT_EQ(colorsfill.cyan.At(x, y), screened.cyan.At(x, y));
    }
}

}  // namespace
