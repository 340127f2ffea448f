// The Standard security handler: document key, user and owner password checks
// (revisions 2 to 4).
#include <openssl/crypto.h>

#include <cstring>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_object_values.h"
#include "riplib/pdfsecurity/pdf_rc4.h"
#include "riplib/pdfsecurity/pdf_security_record.h"

namespace {

// Tests a password against an encrypted document and, when it opens, leaves the document key and
// the granted permissions in the handler record. pdf_standard_open tries it as the owner password
// first: check_owner decrypts /O into the padded user password and passes that to check_user.
// check_user derives a key through document_key, decrypts /U with it and compares the result with
// a known value, so both routes end in the same test. The record's provider, revision, key_length
// and encrypt_metadata are read here and not set, so they must be filled in beforehand.
const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The password padded or cut to 32 bytes.
void pad_password(const uint8_t* password, size_t length, uint8_t out[32]) {
    // With "abc" the block is those 3 bytes and the first 29 of kPadding. An empty password gives
    // the whole of kPadding, and its pointer may be null because the copy is skipped.
    const size_t used = length < 32 ? length : 32;
    if (used > 0) std::memcpy(out, password, used);
    std::memcpy(out + used, kPadding, 32 - used);
}

// A 32-byte string entry (/O, /U).
int string32(const Dict* encrypt, const char* key, std::string* value) {
    const pdf_entry got = pdf_entry_string(encrypt, key, value);
    // Absence gives the same code as a wrong password; a wrong type, or a length such as 31, gives
    // typecheck, which ends pdf_standard_open without a user attempt.
    if (got == PDF_ENTRY_ABSENT) return KIT_E_invalidaccess;
    return got == PDF_ENTRY_WRONG_TYPE || value->size() != 32 ? KIT_E_typecheck : 0;
}

int permissions_entry(const Dict* encrypt, uint32_t* p) {
    long long value = 0;
    const pdf_entry got = pdf_entry_int(encrypt, "P", &value);
    if (got == PDF_ENTRY_ABSENT) return KIT_E_invalidaccess;
    if (got == PDF_ENTRY_WRONG_TYPE) return KIT_E_typecheck;
    *p = uint32_t(value);
    return 0;
}

// The document key for a (user) password.
int document_key(const pdf_security* s, const Dict* encrypt, const std::string& id0, const uint8_t* password,
                 size_t length, pdf_key* key) {
    std::string o;
    if (const int rc = string32(encrypt, "O", &o); rc != 0) return rc;
    uint32_t p = 0;
    if (const int rc = permissions_entry(encrypt, &p); rc != 0) return rc;
    uint8_t padded[32];
    pad_password(password, length, padded);
    // Low byte first on any machine: a /P of -4 becomes 0xFFFFFFFC and is hashed as FC FF FF FF.
    const uint8_t p_bytes[4] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
    pdf_digest md5(s->provider.md5());
    md5.update(padded, 32);
    md5.update(o.data(), 32);
    md5.update(p_bytes, 4);
    md5.update(id0.data(), id0.size());
    if (s->revision >= 3 && !s->encrypt_metadata) {
        static const uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        md5.update(kNoMetadata, 4);
    }
    uint8_t digest[16];
    const bool ok = md5.final(digest);
    OPENSSL_cleanse(padded, sizeof padded);
    if (!ok) return KIT_E_invalidaccess;
    const size_t n = size_t(s->key_length);
    // Each extra round hashes only the first n bytes of the digest before it; with n = 5 the other
    // 11 are dropped every time. Revision 2 skips the loop.
    for (int round = 0; s->revision >= 3 && round < 50; ++round) {
        if (!pdf_md5(s->provider, digest, n, digest)) return KIT_E_invalidaccess;
    }
    *key = pdf_key(digest, n);
    OPENSSL_cleanse(digest, sizeof digest);
    return 0;
}

// RC4 with key XOR i for i = 19 down to 0 (revisions 3 and 4), or once with the key (2).
void rc4_rounds(const pdf_security* s, const uint8_t* key, size_t n, uint8_t* data, size_t length) {
    pdf_rc4 rc4;
    if (s->revision == 2) {
        pdf_rc4_init(&rc4, key, n);
        pdf_rc4_crypt(&rc4, data, data, length);
        return;
    }
    // Holds the varied key, so n may be at most 16, the length of the MD5 digests the keys are cut
    // from.
    uint8_t step[16];
    for (int i = 19; i >= 0; --i) {
        for (size_t k = 0; k < n; ++k) step[k] = key[k] ^ uint8_t(i);
        // Set up afresh for each pass, so that every keystream starts at its beginning; the last
        // pass, i = 0, uses the key unchanged.
        pdf_rc4_init(&rc4, step, n);
        pdf_rc4_crypt(&rc4, data, data, length);
    }
    OPENSSL_cleanse(step, sizeof step);
    OPENSSL_cleanse(&rc4, sizeof rc4);
}

// 0 with the document key when the password is the user password;
// invalidaccess when it is not; another error for a malformed dictionary.
int check_user(pdf_security* s, const Dict* encrypt, const std::string& id0, const uint8_t* password, size_t length) {
    pdf_key key;
    if (const int rc = document_key(s, encrypt, id0, password, length, &key); rc != 0) return rc;
    std::string u;
    if (const int rc = string32(encrypt, "U", &u); rc != 0) return rc;
    uint8_t data[32];
    std::memcpy(data, u.data(), 32);
    rc4_rounds(s, key.bytes, key.length, data, 32);
    bool right = false;
    if (s->revision == 2) {
        right = std::memcmp(data, kPadding, 32) == 0;
    } else {
        uint8_t expected[16];
        pdf_digest md5(s->provider.md5());
        md5.update(kPadding, 32);
        md5.update(id0.data(), id0.size());
        if (!md5.final(expected)) return KIT_E_invalidaccess;
        // Only the first 16 bytes of /U are compared and the rest are ignored, whereas revision 2
        // needs all 32 to match.
        right = std::memcmp(data, expected, 16) == 0;
    }
    if (!right) return KIT_E_invalidaccess;
    // Stored only after a match, so a failed attempt leaves the record's key as it was.
    s->document_key = key;
    return 0;
}

// The owner password gives back the user password, which then opens the document.
int check_owner(pdf_security* s, const Dict* encrypt, const std::string& id0, const uint8_t* password, size_t length) {
    std::string o;
    if (const int rc = string32(encrypt, "O", &o); rc != 0) return rc;
    uint8_t padded[32];
    pad_password(password, length, padded);
    uint8_t digest[16];
    bool ok = pdf_md5(s->provider, padded, 32, digest);
    // These rounds hash all 16 bytes whatever the key length, unlike those in document_key.
    for (int round = 0; ok && s->revision >= 3 && round < 50; ++round) ok = pdf_md5(s->provider, digest, 16, digest);
    OPENSSL_cleanse(padded, sizeof padded);
    if (!ok) return KIT_E_invalidaccess;
    const size_t n = s->revision == 2 ? 5 : size_t(s->key_length);
    uint8_t user[32];
    std::memcpy(user, o.data(), 32);
    rc4_rounds(s, digest, n, user, 32);
    OPENSSL_cleanse(digest, sizeof digest);
    // The recovered 32 bytes are already padded, so pad_password copies them unchanged. A wrong
    // owner password gives meaningless bytes here, which fail the /U comparison.
    const int rc = check_user(s, encrypt, id0, user, 32);
    OPENSSL_cleanse(user, sizeof user);
    return rc;
}

}  // namespace

int pdf_standard_open(pdf_security* s, const Dict* encrypt, const std::string& id0, const uint8_t* password,
                      size_t password_length) {
    int rc = check_owner(s, encrypt, id0, password, password_length);
    if (rc == 0) {
        // The owner gets every permission bit, though /P must still be present because it is
        // hashed into the document key.
        s->permissions = 0xFFFFFFFFu;
        return 0;
    }
    if (rc != KIT_E_invalidaccess) return rc;
    rc = check_user(s, encrypt, id0, password, password_length);
    if (rc != 0) return rc;
    // document_key has already read /P without error by now; this read stores it as the user's
    // permissions.
    return permissions_entry(encrypt, &s->permissions);
}
