/*
 * Builds small PDF files in memory by composing object texts in number order and leaving the file
 * structure to PdfFromObjects.
 */
#include "tests/jobs/TestPdf.h"

#include "tests/support/PdfObjects.h"

namespace jobs_test {

std::string StreamObject(const std::string& dict, const std::string& data) {
    // Length counts the data alone; the line break before endstream is outside it.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string TestPdf(const std::vector<TestPdfPage>& pages, const std::vector<std::string>& more,
                    const std::string& trailer) {
    std::string kids;
    // Page i is object 3 + 2i and its content 4 + 2i, so the second page is 5 and its stream 6.
    // The push order below must match these numbers.
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>"};
    for (size_t i = 0; i < pages.size(); ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " +
                          std::to_string(4 + 2 * i) + " 0 R /Resources " + pages[i].resources + " " + pages[i].extra +
                          " >>");
        objects.push_back(StreamObject("", pages[i].content));
    }
    objects.insert(objects.end(), more.begin(), more.end());
    return tess_test::PdfFromObjects(objects, trailer);
}

}  // namespace jobs_test
