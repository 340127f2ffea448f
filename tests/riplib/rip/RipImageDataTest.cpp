// Image data read from the page, ripped through the host tool: an inline
// image, however it is filtered, leaves the rest of its content stream to be
// drawn and gives the plates of the same image as an XObject; an image whose
// data ends early paints no ink where its samples are missing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/PdfFilters.h"
#include "tests/support/PdfObjects.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

// Named apart: the files of this binary are built as one.
namespace rip_image_data {

constexpr double kDpi = 72;  // a pixel a point
const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};

// The four process plates of the first page of `input`, ripped into `dir`.
::testing::AssertionResult RipPlates(const tess_test::TempDir& dir, const std::string& input, const std::string& stem,
                                     std::vector<rip_test::Plane>* plates) {
    return rip_test::RipProcessPlates(input, kDpi, dir.file(stem + ".tif"), dir.file(stem + ".log"), plates);
}

// Every plate of `got` the same, pixel for pixel, as the plate of `want`.
void ExpectSamePlates(const std::vector<rip_test::Plane>& got, const std::vector<rip_test::Plane>& want) {
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].width, want[i].width) << kProcess[i];
        EXPECT_EQ(got[i].height, want[i].height) << kProcess[i];
        EXPECT_TRUE(got[i].ink == want[i].ink) << kProcess[i] << " differs";
    }
}

// The ink of plate `plate` under the point (x, y) of a page `height` points
// high, y up from its foot.
int InkAt(const std::vector<rip_test::Plane>& plates, int plate, double x, double y, double height) {
    return plates[size_t(plate)].At(int(x * kDpi / 72), int((height - y) * kDpi / 72));
}

// 16 x 16 gray samples, dark at the left and light at the right, with a
// little change down the rows so that no two rows are alike.
std::string GraySamples() {
    std::string samples;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) samples += char(x * 15 + y);
    }
    return samples;
}

// 16 x 16 1-bit samples, black at the left and white at the right, with a
// little change down the rows between.
std::string OneBitSamples() {
    std::string samples;
    for (int y = 0; y < 16; ++y) {
        samples += char(y & 3);
        samples += char(0x3f | (y >> 2 & 3) << 6);
    }
    return samples;
}

// A small image painted by a PostScript page, which the page writer stores
// inline (8-bit gray with Flate and a PNG predictor, 1-bit run-length coded),
// then one object more: that object is on the plates, and they are the plates
// of the same page with the image as an XObject (what the writer makes of it
// when inline images are barred).
TEST(RipInlineImage, APostScriptSmallImageLeavesWhatFollowsItOnThePlates) {
    const struct {
        const char* what;
        std::string image;
    } images[] = {
        {"8-bit gray", "gsave 100 400 translate 200 200 scale 16 16 8 [16 0 0 -16 0 16] <" +
                           tess_test::AsciiHex(GraySamples()) + " image grestore\n"},
        {"1-bit", "gsave 100 400 translate 200 200 scale 16 16 1 [16 0 0 -16 0 16] <" +
                      tess_test::AsciiHex(OneBitSamples()) + " image grestore\n"},
    };
    const struct {
        const char* what;
        std::string after;
        double x, y;  // a point the object after the image inks on the black plate
    } cases[] = {
        {"a fill", "0 0 0 1 setcmykcolor 350 100 100 100 rectfill", 400, 150},
        {"a stroke", "0 0 0 1 setcmykcolor 20 setlinewidth 350 150 moveto 450 150 lineto stroke", 400, 150},
        {"text", "/Helvetica-Bold findfont 200 scalefont setfont 0 0 0 1 setcmykcolor 350 100 moveto (I) show", 378,
         170},
    };
    for (const auto& [kind, image] : images) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + c.what);
            tess_test::TempDir dir;
            const std::string page = image + c.after + "\nshowpage\n";
            std::ofstream(dir.file("inline.ps")) << "%!PS\n" << page;
            std::ofstream(dir.file("xobject.ps")) << "%!PS\n<< /MaxInlineImageSize 0 >> setpagedevice\n" << page;
            std::vector<rip_test::Plane> inlined, xobject;
            ASSERT_TRUE(RipPlates(dir, dir.file("inline.ps"), "inline", &inlined));
            ASSERT_TRUE(RipPlates(dir, dir.file("xobject.ps"), "xobject", &xobject));
            EXPECT_EQ(InkAt(inlined, 3, c.x, c.y, 792), 255) << "the object after the image";
            EXPECT_GT(InkAt(inlined, 3, 110, 500, 792), 200) << "the image's dark side";
            EXPECT_LT(InkAt(inlined, 3, 290, 500, 792), 60) << "the image's light side";
            ExpectSamePlates(inlined, xobject);
        }
    }
}

// PDF pages with inline images (raw, Flate with and without a PNG
// predictor, ASCIIHex over Flate, two in a row) and a fill after them give
// the plates of the same page with each image as an XObject.
TEST(RipInlineImage, APdfInlineImageGivesThePlatesOfItsXObject) {
    const std::string samples = GraySamples();
    const std::string png = tess_test::Deflate(tess_test::PngFiltered(samples, 16, 1, {0, 1, 2, 3, 4}));
    const struct {
        const char* what;
        std::string inline_filter, xobject_filter, data;
        int images;
    } cases[] = {
        {"raw", "", "", samples, 1},
        {"Flate", "/F /Fl", "/Filter /FlateDecode", tess_test::Deflate(samples), 1},
        {"Flate with a PNG predictor", "/F /Fl /DP << /Predictor 15 /Columns 16 >>",
         "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 16 >>", png, 1},
        {"ASCIIHex over Flate", "/F [/AHx /Fl]", "/Filter [/ASCIIHexDecode /FlateDecode]",
         tess_test::AsciiHex(tess_test::Deflate(samples)), 1},
        {"two Flate images in a row", "/F /Fl /DP << /Predictor 15 /Columns 16 >>",
         "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Columns 16 >>", png, 2},
    };
    const std::string fill = "0 0 0 1 k 240 50 40 100 re f\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string inlined, xobject;
        for (int i = 0; i < c.images; ++i) {
            const std::string place = "q 100 0 0 100 " + std::to_string(20 + 110 * i) + " 50 cm ";
            inlined += place + "BI /W 16 /H 16 /CS /G /BPC 8 " + c.inline_filter + " ID " + c.data + "\nEI Q\n";
            xobject += place + "/Im Do Q\n";
        }
        inlined += fill;
        xobject += fill;
        const std::string image =
            "<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
            "/BitsPerComponent 8 " +
            c.xobject_filter + " /Length " + std::to_string(c.data.size()) + " >>\nstream\n" + c.data + "\nendstream";
        const auto pdf = [&](const std::string& content, bool with_image) {
            std::vector<std::string> objects = {
                "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
                " /Resources << /XObject << /Im 5 0 R >> >> >>",
                "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
            if (with_image) objects.push_back(image);
            return tess_test::PdfFromObjects(objects);
        };
        tess_test::TempDir dir;
        std::ofstream(dir.file("inline.pdf"), std::ios::binary) << pdf(inlined, false);
        std::ofstream(dir.file("xobject.pdf"), std::ios::binary) << pdf(xobject, true);
        std::vector<rip_test::Plane> from_inline, from_xobject;
        ASSERT_TRUE(RipPlates(dir, dir.file("inline.pdf"), "inline", &from_inline));
        ASSERT_TRUE(RipPlates(dir, dir.file("xobject.pdf"), "xobject", &from_xobject));
        EXPECT_EQ(InkAt(from_inline, 3, 260, 100, 200), 255) << "the fill after the images";
        for (int i = 0; i < c.images; ++i) {
            EXPECT_GT(InkAt(from_inline, 3, 25 + 110 * i, 100, 200), 200) << "image " << i << "'s dark side";
            EXPECT_LT(InkAt(from_inline, 3, 115 + 110 * i, 100, 200), 60) << "image " << i << "'s light side";
        }
        ExpectSamePlates(from_inline, from_xobject);
    }
}

// Images whose data holds only their upper rows: those rows paint, and the
// rows whose samples are missing leave no ink on any plate, in Gray, RGB and
// CMYK, raw and through Flate, and for an image of far more rows than its
// pixels (read as a grid of them).
TEST(RipShortImageData, SamplesMissingFromTheDataPaintNoInk) {
    const struct {
        const char* space;
        std::string sample;  // of every pixel that came: some ink on some plate
    } spaces[] = {{"DeviceGray", std::string("\x40", 1)},
                  {"DeviceRGB", std::string("\x40\x80\xC0", 3)},
                  {"DeviceCMYK", std::string("\x80\x40\x00\x20", 4)}};
    for (const auto& s : spaces) {
        for (const bool flate : {false, true}) {
            for (const int rows : {8, 800}) {
                SCOPED_TRACE(std::string(s.space) + (flate ? " through Flate, " : " raw, ") + std::to_string(rows) +
                             " rows");
                std::string data;
                for (int i = 0; i < 4 * rows / 2; ++i) data += s.sample;  // the upper half
                if (flate) data = tess_test::Deflate(data);
                const std::string content = "q 160 0 0 160 20 20 cm /Im Do Q";
                const std::string pdf = tess_test::PdfFromObjects({
                    "<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
                    " /Resources << /XObject << /Im 5 0 R >> >> >>",
                    "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                    "<< /Type /XObject /Subtype /Image /Width 4 /Height " + std::to_string(rows) + " /ColorSpace /" +
                        s.space + " /BitsPerComponent 8" + (flate ? " /Filter /FlateDecode" : "") + " /Length " +
                        std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream",
                });
                tess_test::TempDir dir;
                std::ofstream(dir.file("short.pdf"), std::ios::binary) << pdf;
                std::vector<rip_test::Plane> plates;
                ASSERT_TRUE(RipPlates(dir, dir.file("short.pdf"), "short", &plates));
                int came = 0;
                for (int plate = 0; plate < 4; ++plate) {
                    came += InkAt(plates, plate, 100, 140, 200);
                    EXPECT_EQ(InkAt(plates, plate, 100, 60, 200), 0) << kProcess[plate] << " where data is missing";
                    EXPECT_EQ(InkAt(plates, plate, 100, 22, 200), 0) << kProcess[plate] << " at the last row";
                }
                EXPECT_GT(came, 100) << "the rows that came";
            }
        }
    }
}

}  // namespace rip_image_data
