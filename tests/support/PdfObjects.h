#pragma once
#include <string>
#include <vector>

namespace tess_test {

// A PDF file of the given object bodies, numbered 1..n in order, with its cross-reference table;
// object 1 is the catalog. `trailer` adds entries to the trailer dictionary.
std::string PdfFromObjects(const std::vector<std::string>& objects, const std::string& trailer = "");

}  // namespace tess_test
