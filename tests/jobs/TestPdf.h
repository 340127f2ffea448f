#pragma once
#include <string>
#include <vector>

namespace jobs_test {

struct TestPdfPage {
    std::string content;
    std::string resources = "<< >>";
    std::string extra;  // more entries of the page dictionary
};

// A PDF with a correct xref: catalog 1, page tree 2, then each page and its content stream
// (3 and 4, 5 and 6, ...); `objects` follow, numbered from 3 + 2 * pages.
std::string TestPdf(const std::vector<TestPdfPage>& pages, const std::vector<std::string>& objects = {},
                    const std::string& trailer = "");

// A stream object of `data` with `dict` entries.
std::string StreamObject(const std::string& dict, const std::string& data);

}  // namespace jobs_test
