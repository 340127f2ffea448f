// Original PDF pages placed by PDFpage: their annotations are drawn as for
// printing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_device.h"
#include "riplib/kit/api/kit_errors.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/gsbridge/GsHeldFile.h"
#include "tests/riplib/kit/pdffront/OnePagePdf.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<kit_box> g_fills;
std::vector<uint32_t> g_colour_calls;  // the space word at each colour call
kit_path* g_path = nullptr;

device_procs make_procs() {
    device_procs p{};
    p.path = [](kit_device*, kit_path* path, int) {
        g_path = path;
        return 0;
    };
    p.color = [](kit_device*, int) {
        g_colour_calls.push_back(kit_current_gstate()->colour.space);
        return 0;
    };
    p.fill = [](kit_device*, int) {
        g_fills.push_back(kit_path_box(g_path));
        return 0;
    };
    return p;
}
const device_procs kProcs = make_procs();

std::string Stream(const std::string& dictionary, const std::string& content) {
    return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

// Paints `content` with page `page` of the original `original` placed where it
// marks index 0, at the identity; the fills' boxes and colour calls are kept.
// The front end's error is `error`. The original is read through the
// descriptor the bridge would hold: its name leads to a blank page by then.
void PaintPlaced(const tess_test::TempDir& dir, const std::string& original, const std::string& content, int page = 1,
                 int error = 0) {
    const std::string path = dir.file("original.pdf");
    tess_test::WriteFileBytes(path, original);
    const gsbridge::GsHeldFile file = gsbridge::GsHeldFile::OpenPlain(path);
    ASSERT_TRUE(file.ok());
    tess_test::WriteFileBytes(dir.file("blank.pdf"), pdffront_test::Pdf("", "<< >>"));
    std::filesystem::remove(path);
    std::filesystem::create_symlink(dir.file("blank.pdf"), path);
    std::vector<kitapi::PlacedPdfPage> placed(1);
    placed[0].pdfFile = file.fd();
    placed[0].pageNumber = page;
    kit_chain chain{};
    ASSERT_EQ(kit_install(&chain, &kProcs, nullptr, nullptr), 0);
    kit_set_current_chain(&chain);
    g_fills.clear();
    g_colour_calls.clear();
    EXPECT_EQ(pdffront_test::PaintPdf(dir.file("page.pdf"), content, "<< >>", &placed), error);
    kit_set_current_chain(nullptr);
    kit_remove_all(&chain);
}

// The program turns a page by its /Rotate itself (PDFpagerotation) before it
// places it; the page is then drawn as it stands in its own user space.
TEST(KitOutputDevPlaced, ARotatedPageIsDrawnUnturnedUnderItsPlacement) {
    tess_test::TempDir dir;
    PaintPlaced(dir, pdffront_test::Pdf("0 0 1 0 k 10 20 30 40 re f", "<< >> /Rotate 90"), "/QBXPDFPage.0 BMC EMC");
    ASSERT_EQ(g_fills.size(), 1u);
    EXPECT_DOUBLE_EQ(g_fills[0].x0, 2 * 10);
    EXPECT_DOUBLE_EQ(g_fills[0].x1, 2 * 40);
    EXPECT_DOUBLE_EQ(g_fills[0].y0, 200 - 2 * 60);
    EXPECT_DOUBLE_EQ(g_fills[0].y1, 200 - 2 * 20);
}

// The placed page sets the chain's colour; this page's next paint sets its own again.
TEST(KitOutputDevPlaced, ThePageSendsItsColourAgainAfterAPlacedPage) {
    tess_test::TempDir dir;
    PaintPlaced(dir, pdffront_test::Pdf("0 0 1 0 k 0 0 10 10 re f", "<< >>"),
                "0 g 0 0 5 5 re f /QBXPDFPage.0 BMC EMC 0 0 5 5 re f");
    EXPECT_EQ(g_colour_calls, (std::vector<uint32_t>{KIT_CS_GRAY, KIT_CS_CMYK, KIT_CS_GRAY}));
}

// A page the original's page tree names but that is not a page fails the page
// as an original that cannot be read.
TEST(KitOutputDevPlaced, APlacedPageThatCannotBeReadFailsThePage) {
    tess_test::TempDir dir;
    const std::string broken =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj\n"
        "4 0 obj (not a page) endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    PaintPlaced(dir, broken, "/QBXPDFPage.0 BMC EMC", 2, KIT_E_ioerror);
}

TEST(KitOutputDevPlaced, AnnotationsAreDrawnAsForPrinting) {
    // Four annotations on 20 pt squares along y = 10, all with the same
    // appearance (a filled square): printable, printable but hidden, not
    // printable, and a printable form field.
    const std::string appearance = "9 0 R";
    const std::vector<std::string> objects = {
        "<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /F 4 /AP << /N " + appearance + " >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [40 10 60 30] /F 6 /AP << /N " + appearance + " >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [70 10 90 30] /F 0 /AP << /N " + appearance + " >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (x) /Rect [100 10 120 30] /F 4 /AP << /N " + appearance +
            " >> >>",
        Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 1 rg 0 0 20 20 re f"),
    };
    tess_test::TempDir dir;
    PaintPlaced(
        dir,
        pdffront_test::Pdf("", "<< >> /Annots [5 0 R 6 0 R 7 0 R 8 0 R]", objects, "/AcroForm << /Fields [8 0 R] >> "),
        "/QBXPDFPage.0 BMC EMC");
    // At 2 pixels per point: the printable annotation and the form field only.
    ASSERT_EQ(g_fills.size(), 2u);
    EXPECT_DOUBLE_EQ(g_fills[0].x0, 2 * 10);
    EXPECT_DOUBLE_EQ(g_fills[0].x1, 2 * 30);
    EXPECT_DOUBLE_EQ(g_fills[0].y0, 200 - 2 * 30);
    EXPECT_DOUBLE_EQ(g_fills[1].x0, 2 * 100);
    EXPECT_DOUBLE_EQ(g_fills[1].x1, 2 * 120);
}

}  // namespace
