#pragma once
// The handler record and the internal operations the handlers share.
#include <cstdint>
#include <string>
#include <vector>

#include "riplib/pdfsecurity/pdf_crypto.h"

class Dict;
class Object;

enum pdf_crypt_method { PDF_CRYPT_NONE = 0, PDF_CRYPT_IDENTITY = 1, PDF_CRYPT_V2 = 2, PDF_CRYPT_AESV2 = 3 };

enum pdf_subfilter { PDF_SUBFILTER_NONE = 0, PDF_SUBFILTER_S3 = 1, PDF_SUBFILTER_S4 = 2, PDF_SUBFILTER_S5 = 3 };

struct pdf_crypt_filter {
    std::string name;
    pdf_key key;
    int method = PDF_CRYPT_NONE;
};

struct pdf_security {
    pdf_crypto_provider provider;
    int version = 0;
    int revision = 0;
    int key_length = 5;  // n, in bytes
    pdf_key document_key;
    bool public_key = false;
    int subfilter = PDF_SUBFILTER_NONE;
    bool encrypt_metadata = true;
    std::vector<pdf_crypt_filter> filters;
    // Indexes into filters; kIdentity stands for the built-in Identity entry.
    static constexpr int kIdentity = -1;
    static constexpr int kNoFilters = -2;
    int stream_filter = kNoFilters;
    int string_filter = kNoFilters;
    uint32_t permissions = 0;
};

// Standard handler: the document key from the password (0, or invalidaccess
// when neither password check succeeds; permissions filled in).
int pdf_standard_open(pdf_security* s, const Dict* encrypt, const std::string& id0, const uint8_t* password,
                      size_t password_length);

// The crypt filter table of /V 4 and its default filters; for the public-key
// handler each filter's key from its own recipients.
struct pdf_public_key_input {
    const char* pkcs12_file;
    const uint8_t* password;
    size_t password_length;
};
int pdf_crypt_filters_build(pdf_security* s, const Dict* encrypt, const pdf_public_key_input* public_key,
                            std::string* error_info);

// Public-key handler: the seed digest of the recipients (SHA-1), with the
// permissions the recipient data grants.
int pdf_public_key_digest(const Object& recipients, bool encrypt_metadata, const pdf_public_key_input& input,
                          pdf_key* digest, uint32_t* permissions);
