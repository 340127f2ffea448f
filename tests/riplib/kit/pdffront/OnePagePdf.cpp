/*
 * Builds a one-page PDF in memory and, for painting tests, writes it to disk, opens it with
 * Poppler and runs the page through KitOutputDev.
 */
#include "tests/riplib/kit/pdffront/OnePagePdf.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "riplib/kit/pdffront/KitOutputDev.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PdfObjects.h"

namespace pdffront_test {

std::string Pdf(const std::string& content, const std::string& resources, const std::vector<std::string>& more,
                const std::string& catalog) {
    // Position sets the object number, from 1, so the references 2 0 R to 4 0 R hold only in this
    // order.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalog + ">>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources " + resources + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return tess_test::PdfFromObjects(objects);
}

int PaintPdf(const std::string& path, const std::string& content, const std::string& resources,
             const std::vector<kitapi::PlacedPdfPage>* placed, const std::vector<std::string>& objects,
             const std::string& catalog) {
    // Poppler's process-wide settings must exist before the document is opened; later calls reuse
    // them.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    tess_test::WriteFileBytes(path, Pdf(content, resources, objects, catalog));
    PDFDoc doc(std::make_unique<GooString>(path.c_str()));
    EXPECT_TRUE(doc.isOk());
    // EXPECT_TRUE records the failure without returning, so a document that didn't open leaves
    // here.
    if (!doc.isOk()) return -1;
    // Maps (x, y) to (2x, 200 - 2y): the page's top, y = 100, lands on 0, its bottom on 200.
    KitOutputDev out({2, 0, 0, -2, 0, 200});
    out.startDoc(&doc);
    out.SetPlacedPages(placed);
    doc.displayPage(&out, 1, 72, 72, 0, true, false, true);
    return out.error();
}

}  // namespace pdffront_test
