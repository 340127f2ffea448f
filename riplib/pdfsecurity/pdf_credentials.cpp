/*
 * Keeps one process-wide set of credentials; setting a new one first overwrites the old passwords.
 */
#include "riplib/pdfsecurity/pdf_credentials.h"

#include <openssl/crypto.h>

namespace {

pdf_credentials& stored() {
    static pdf_credentials credentials;
    return credentials;
}

void wipe(std::string& text) {
    // Overwritten before clear(), which alone would leave the password's bytes in memory.
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
    text.clear();
    text.shrink_to_fit();
}

}  // namespace

void pdf_credentials_set(const pdf_credentials& credentials) {
    pdf_credentials_clear();
    stored() = credentials;
}

const pdf_credentials& pdf_credentials_get() { return stored(); }

void pdf_credentials_clear() {
    wipe(stored().open_password);
    wipe(stored().owner_password);
    stored().pkcs12_file.clear();
}
