#pragma once
#include <string>

namespace gsbridge {

// A damaged PDF file that Poppler's own repair cannot open (a file cut short,
// or one whose trailer is gone) gets the repair Ghostscript makes: its objects
// are found by scanning the file, and a copy of it is written with a new
// cross-reference table and a trailer that names the document catalog. The
// file is read through fd, once, and the copy written through copy_fd (an
// empty file open for reading and writing), whose bytes are the ones scanned. 0 when the copy was written;
// otherwise -1 and an account of the damage, for the job's user, in `damage`.
int RepairPdf(int fd, int copy_fd, std::string* damage);

}  // namespace gsbridge
