#pragma once
#include <string>
#include <vector>

#include "riplib/kit/api/kit_page_state.h"

namespace pdffront_test {

// A one-page PDF (media box 200 x 100 pt) of the given content stream and page
// resources, with a correct xref; `objects` follow as objects 5, 6, ... (for
// streams the resources point to); `catalog` entries go into the catalog.
std::string Pdf(const std::string& content, const std::string& resources, const std::vector<std::string>& objects = {},
                const std::string& catalog = "");

// Writes that page to `path` and paints it down the current chain at 2 pixels
// per point, y down from the top of the 100 pt page; the front end's error.
int PaintPdf(const std::string& path, const std::string& content, const std::string& resources,
             const std::vector<kitapi::PlacedPdfPage>* placed = nullptr, const std::vector<std::string>& objects = {},
             const std::string& catalog = "");

}  // namespace pdffront_test
