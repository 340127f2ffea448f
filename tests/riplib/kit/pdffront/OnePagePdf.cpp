#include "tests/riplib/kit/pdffront/OnePagePdf.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>

#include "riplib/kit/pdffront/KitOutputDev.h"
#include "tests/support/FileBytes.h"

namespace pdffront_test {

std::string Pdf(const std::string& content, const std::string& resources, const std::vector<std::string>& more,
                const std::string& catalog) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalog + ">>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources " + resources + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

int PaintPdf(const std::string& path, const std::string& content, const std::string& resources,
             const std::vector<gsbridge::GsPlacedPdfPage>* placed, const std::vector<std::string>& objects,
             const std::string& catalog) {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    tess_test::WriteFileBytes(path, Pdf(content, resources, objects, catalog));
    PDFDoc doc(std::make_unique<GooString>(path.c_str()));
    EXPECT_TRUE(doc.isOk());
    if (!doc.isOk()) return -1;
    KitOutputDev out({2, 0, 0, -2, 0, 200});
    out.startDoc(&doc);
    out.SetPlacedPages(placed);
    doc.displayPage(&out, 1, 72, 72, 0, true, false, true);
    return out.error();
}

}  // namespace pdffront_test
