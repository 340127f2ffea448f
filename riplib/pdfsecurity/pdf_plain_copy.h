#pragma once
// The kit's way into encrypted PDF files: Poppler reads the file's objects as
// they are stored, our security handlers decrypt them, and a plain copy of the
// document (the same objects, decrypted, without /Encrypt) is written for the
// readers (Poppler's page interpreter) that know no handler of ours.
#include <string>

#include "riplib/pdfsecurity/pdf_credentials.h"

// The file is read through fd and the copy written through copy_fd (an empty
// file, open for writing), so that the caller decides where the copy lives and
// who reaches it. 0 with *encrypted false when the file has no /Encrypt
// (nothing is written); 0 with the plain copy written; or the kit's error code:
// invalidaccess for a wrong password or a document that may not be printed,
// ioerror for a file that cannot be read or written (what was written is then
// no document). A refused document's reason, for the user, goes into reason
// when one is given.
int pdf_plain_copy(int fd, int copy_fd, const pdf_credentials& credentials, bool* encrypted,
                   std::string* reason = nullptr);
