#pragma once
// The security handlers through which the kit's PDF reader opens encrypted
// documents: the Standard handler (revisions 2 to 4, RC4 and AES-128) and the
// public-key handler ("adbe.pkcs7.s3", "s4", "s5"). Results are the kit's
// error codes (riplib/kit/api/kit_errors.h); 0 is success.
#include <cstddef>
#include <cstdint>
#include <string>

class Object;

struct pdf_security;
struct pdf_security_state;

// Why a set-up refused the document, for the job's message.
enum pdf_security_refusal {
    PDF_REFUSED_NONE = 0,
    PDF_REFUSED_PASSWORD,     // the password does not open it
    PDF_REFUSED_PRINTING,     // it opens, but its permissions do not allow printing
    PDF_REFUSED_UNSUPPORTED,  // a handler, version, revision or method not built here
    PDF_REFUSED_CERTIFICATE,  // no recipient opens with the PKCS#12 file's certificates
};

// What the reader hands to the set-up of one document.
struct pdf_security_context {
    const Object* encrypt = nullptr;  // the /Encrypt dictionary
    const Object* id = nullptr;       // the document's /ID array (may be absent)
    const uint8_t* password = nullptr;
    size_t password_length = 0;
    const char* pkcs12_file = nullptr;  // the public-key handler's certificate and key
    // Receives the handler on success; left NULL on failure.
    pdf_security* handler = nullptr;
    // Filled when the set-up fails on an unsupported crypt filter method: "/CFM /AESV3".
    std::string error_info;
    // Why a failed set-up refused the document; what is unsupported in unsupported.
    pdf_security_refusal refusal = PDF_REFUSED_NONE;
    std::string unsupported;
};

enum pdf_security_kind { PDF_SECURITY_STRING = 1, PDF_SECURITY_STREAM = 2 };

// One piece of a string or stream. The state belongs to the caller between
// calls: NULL before the first piece, destroyed (and set to NULL) once the end
// of data has been processed and nothing is pending.
struct pdf_security_request {
    pdf_security* handler = nullptr;
    int object = 0;
    int generation = 0;
    int kind = PDF_SECURITY_STRING;
    const char* crypt_filter = nullptr;  // a stream's own /Crypt filter name, or NULL
    const uint8_t* input = nullptr;
    size_t input_length = 0;
    uint8_t* output = nullptr;
    size_t output_size = 0;
    bool end_of_data = false;
    size_t written = 0;  // out: bytes put into output
    pdf_security_state* state = nullptr;
};

int pdf_security_setup(pdf_security_context* context);
int pdf_security_decrypt(pdf_security_request* request);
void pdf_security_release(pdf_security* handler);
// Ends a string or stream before its end of data.
void pdf_security_state_free(pdf_security_state* state);

// The permission word the handler granted, and whether document metadata is encrypted.
uint32_t pdf_security_permissions(const pdf_security* handler);
bool pdf_security_encrypts_metadata(const pdf_security* handler);

// The whole of `input` decrypted as one string or stream; 0 or the error.
int pdf_security_decrypt_all(pdf_security* handler, int object, int generation, int kind, const char* crypt_filter,
                             const std::string& input, std::string& output);
