#pragma once
#include <string>

namespace gsbridge {

// A damaged PDF file that Poppler's own repair cannot open (a file cut short,
// or one whose trailer is gone) gets the repair Ghostscript makes: its objects
// are found by scanning the file, and a copy of it is written at `copy_path`
// with a new cross-reference table and a trailer that names the document
// catalog. 0 when the copy was written; otherwise -1 and an account of the
// damage, for the job's user, in `damage`.
int RepairPdf(const std::string& path, const std::string& copy_path, std::string* damage);

}  // namespace gsbridge
