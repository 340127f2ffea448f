#pragma once
// Encrypted PDF files made in the test by independent encoders (qpdf).
#include <string>
#include <vector>

#include "riplib/pdfsecurity/pdf_credentials.h"

namespace pdfsecurity_test {

// The page content and the title of the small plain document.
extern const char kContent[];
extern const char kTitle[];  // 16 bytes: one whole AES block
extern const char kAuthor[];

// Writes the small plain document (one page, an uncompressed content stream,
// an /Info title) to path.
void WritePlainPdf(const std::string& path);

// Runs a program with its argument vector; its exit status, -1 when it did not run.
int Run(const std::vector<std::string>& argv);

// qpdf [general] --encrypt user owner bits [options] -- in out; true when qpdf succeeded.
bool QpdfEncrypt(const std::string& in, const std::string& out, const std::string& user, const std::string& owner,
                 const std::string& bits, const std::vector<std::string>& options = {},
                 const std::vector<std::string>& general = {});

bool HaveQpdf();

// pdf_plain_copy from the file at path into a new file at copy_path, which it
// leaves empty when it writes nothing; ioerror for a file that cannot be opened.
int PlainCopy(const std::string& path, const std::string& copy_path, const pdf_credentials& credentials,
              bool* encrypted);

}  // namespace pdfsecurity_test
