#pragma once
// The load's means of opening encrypted PDF files: the document passwords of
// the configuration and the PKCS#12 file of the public-key handler. Kept in
// memory only, never logged, and wiped when the load ends.
#include <string>

struct pdf_credentials {
    std::string open_password;
    std::string owner_password;
    std::string pkcs12_file;
};

void pdf_credentials_set(const pdf_credentials& credentials);
const pdf_credentials& pdf_credentials_get();
void pdf_credentials_clear();
