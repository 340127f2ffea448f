/*
 * Joins object bodies into a PDF while noting where each begins, then writes the cross-reference
 * table and trailer from those offsets.
 */
#include "tests/support/PdfObjects.h"

#include <cstdio>

namespace tess_test {

std::string PdfFromObjects(const std::vector<std::string>& objects, const std::string& trailer) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object's header is appended, since an entry must point at the object
        // number.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // Each entry must be exactly 20 bytes, so the space before the newline matters.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    const std::string extra = trailer.empty() ? "" : trailer + " ";
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + extra +
           ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace tess_test
