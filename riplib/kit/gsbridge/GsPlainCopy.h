#pragma once
#include <string>

namespace gsbridge {

// The way into an encrypted original PDF file. The bridge knows no security
// handler: whoever holds them (the library, at its start-up) installs one here.
// It reads the file through fd and writes a plain copy (the same objects,
// decrypted, without /Encrypt) through copyFd, an empty file open for writing.
// 0 with *encrypted false: the file is not encrypted and nothing was written;
// 0 with the copy written; else the kit's error code, with the reason for the
// user in *reason.
using GsPlainCopy = int (*)(int fd, int copyFd, bool* encrypted, std::string* reason);

void SetPlainCopy(GsPlainCopy copy);
// Through the installed hook; without one every file counts as not encrypted,
// and an encrypted one is then refused as one that cannot be opened.
int PlainCopy(int fd, int copyFd, bool* encrypted, std::string* reason);

}  // namespace gsbridge
