// The public-key security handler: the recipients of the document are opened
// with a certificate and private key from a PKCS#12 file, and the seed they
// carry gives the key.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <poppler/Object.h>

#include "riplib/kit/api/kit_errors.h"
#include "riplib/pdfsecurity/pdf_object_values.h"
#include "riplib/pdfsecurity/pdf_security_record.h"

namespace {

// A certificate store holds a few kilobytes; a file past this is no PKCS#12
// file the handler will read whole.
constexpr long kMaxPkcs12Size = 1 << 20;

// unique_ptr runs this only for a non-null handle, so a failed fopen needs no closing, and every
// early return below closes the file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Takes the size by seeking to the end and back, then reads the whole file in one go. A missing or
// empty name gives invalidaccess, as a wrong password does; a file that cannot be opened or read
// gives ioerror, or VMerror when memory ran out.
int read_pkcs12_file(const char* name, std::string* bytes) {
    if (name == nullptr || *name == '\0') return KIT_E_invalidaccess;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "rb"));
    if (!file) return errno == ENOMEM ? KIT_E_VMerror : KIT_E_ioerror;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return KIT_E_ioerror;
    const long size = std::ftell(file.get());
    // The limit is checked before memory is taken for the contents. A file of exactly 1048576
    // bytes still passes.
    if (size < 0 || size > kMaxPkcs12Size || std::fseek(file.get(), 0, SEEK_SET) != 0) return KIT_E_ioerror;
    try {
        bytes->resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return KIT_E_VMerror;
    }
    if (size > 0 && std::fread(bytes->data(), 1, size_t(size), file.get()) != size_t(size)) return KIT_E_ioerror;
    return 0;
}

// The store's password is the document password with each byte widened to a
// 16-bit character; OpenSSL widens UTF-8, so the bytes go in as Latin-1 in UTF-8.
std::string widened_password(const uint8_t* password, size_t length) {
    std::string utf8;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = password[i];
        // Bytes below 0x80 are the same in UTF-8; the others become two bytes. 0xE9, for example,
        // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        if (c < 0x80) {
            utf8 += char(c);
        } else {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// The certificates of the PKCS#12 file and the one private key it holds.
struct Store {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;  // the key's own
    STACK_OF(X509) * others = nullptr;
    // The store owns all three. The OpenSSL free functions accept NULL, so a store that was filled
    // partly or not at all can be destroyed too. A Store must not be copied, as both copies would
    // free the same objects.
    ~Store() {
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(others, X509_free);
    }
};

int open_store(const pdf_public_key_input& input, Store* store) {
    std::string bytes;
    if (const int rc = read_pkcs12_file(input.pkcs12_file, &bytes); rc != 0) return rc;
    // d2i_PKCS12 moves the pointer it is given, so it gets one of its own.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(bytes.size()));
    // The file's bytes are wiped as soon as they are parsed, before the result is looked at, so
    // that the failing path wipes them too.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    if (p12 == nullptr) return KIT_E_invalidaccess;
    std::string password = widened_password(input.password, input.password_length);
    const int parsed = PKCS12_parse(p12, password.c_str(), &store->key, &store->certificate, &store->others);
    OPENSSL_cleanse(password.data(), password.size());
    PKCS12_free(p12);
    // A store with certificates but no private key is refused like a wrong password. Whatever
    // PKCS12_parse did hand over is freed by the caller's Store.
    return parsed == 1 && store->key != nullptr && store->certificate != nullptr ? 0 : KIT_E_invalidaccess;
}

// Issuer and serial number must both match, because a serial number is unique only among the
// certificates of one issuer.
bool names(const X509* certificate, const PKCS7_ISSUER_AND_SERIAL* id) {
    return id != nullptr && X509_NAME_cmp(X509_get_issuer_name(certificate), id->issuer) == 0 &&
           ASN1_INTEGER_cmp(X509_get0_serialNumber(certificate), id->serial) == 0;
}

struct Pkcs7Free {
    void operator()(PKCS7* p7) const { PKCS7_free(p7); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// The recipient's data when one of the store's certificates opens the message;
// invalidaccess when none does, another error for a malformed message.
int open_message(const std::string& der, const Store& store, std::string* content) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<PKCS7, Pkcs7Free> p7(d2i_PKCS7(nullptr, &p, long(der.size())));
    // The message must be enveloped data, and its inner content plain data; other PKCS#7 types are
    // a typecheck and are not tried with the key.
    if (!p7 || !PKCS7_type_is_enveloped(p7.get())) return KIT_E_typecheck;
    const PKCS7_ENVELOPE* envelope = p7->d.enveloped;
    if (envelope == nullptr || envelope->enc_data == nullptr ||
        OBJ_obj2nid(envelope->enc_data->content_type) != NID_pkcs7_data)
        return KIT_E_typecheck;
    // OpenSSL gives -1 for a NULL stack, so this test covers a missing recipient list as well as
    // an empty one.
    const int count = sk_PKCS7_RECIP_INFO_num(envelope->recipientinfo);
    if (count < 1) return KIT_E_rangecheck;
    for (int i = 0; i < count; ++i) {
        const PKCS7_RECIP_INFO* recipient = sk_PKCS7_RECIP_INFO_value(envelope->recipientinfo, i);
        // Only the certificate with the store's private key can open a message.
        if (!names(store.certificate, recipient->issuer_and_serial)) continue;
        // Each attempt gets a fresh buffer, so bytes from a failed decryption cannot end up in
        // front of a later one's.
        std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
        if (!out) return KIT_E_VMerror;
        // A failed decryption is not an error yet: the next matching recipient is tried, and
        // invalidaccess follows when none is left.
        if (PKCS7_decrypt(p7.get(), store.key, store.certificate, out.get(), 0) != 1) continue;
        char* data = nullptr;
        // data points into the BIO's own buffer and is no copy. It has to be copied out and wiped
        // before out is destroyed.
        const long length = BIO_get_mem_data(out.get(), &data);
        content->assign(data, length > 0 ? size_t(length) : 0);
        OPENSSL_cleanse(data, length > 0 ? size_t(length) : 0);
        return 0;
    }
    return KIT_E_invalidaccess;
}

}  // namespace

// Collects the recipient messages, opens the first one the store's key fits, and hashes the
// 20-byte seed found there with SHA-1, followed by all the messages. The result is a 20-byte
// digest, which the caller shortens to its key length.
int pdf_public_key_digest(const Object& recipients, bool encrypt_metadata, const pdf_public_key_input& input,
                          pdf_key* digest, uint32_t* permissions) {
    if (recipients.isNull() || recipients.isNone()) return KIT_E_invalidaccess;
    std::vector<std::string> messages;
    std::string single;
    // A lone string counts as a list of one message; in an array each element must be a string.
    if (pdf_string_bytes(recipients, &single)) {
        messages.push_back(single);
    } else if (recipients.isArray()) {
        for (int i = 0; i < recipients.arrayGetLength(); ++i) {
            std::string message;
            if (!pdf_string_bytes(recipients.arrayGet(i), &message)) return KIT_E_typecheck;
            messages.push_back(std::move(message));
        }
    } else {
        return KIT_E_typecheck;
    }
    Store store;
    if (const int rc = open_store(input, &store); rc != 0) return rc;
    std::string content;
    bool opened = false;
    for (const std::string& message : messages) {
        const int rc = open_message(message, store, &content);
        // Only a message meant for somebody else is skipped. A malformed one ends the search with
        // its error, even if a later message could have been opened.
        if (rc == KIT_E_invalidaccess) continue;
        if (rc != 0) return rc;
        opened = true;
        break;
    }
    if (!opened) return KIT_E_invalidaccess;
    // The content is 20 bytes of seed and 4 bytes of permissions, highest byte first: FF FF FF FC
    // gives 0xFFFFFFFC.
    if (content.size() != 24) {
        OPENSSL_cleanse(content.data(), content.size());
        return KIT_E_rangecheck;
    }
    const auto* c = reinterpret_cast<const uint8_t*>(content.data());
    *permissions = uint32_t(c[20]) << 24 | uint32_t(c[21]) << 16 | uint32_t(c[22]) << 8 | c[23];

    pdf_crypto_provider provider;
    if (!provider.acquire()) return KIT_E_invalidaccess;
    pdf_digest sha1(provider.sha1());
    sha1.update(c, 20);
    OPENSSL_cleanse(content.data(), content.size());
    // Every message goes in, in document order, and not just the one opened here. All recipients
    // thus get the same key, and leaving out or reordering a message would change it.
    for (const std::string& message : messages) sha1.update(message.data(), message.size());
    if (!encrypt_metadata) {
        static const uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        sha1.update(kNoMetadata, 4);
    }
    uint8_t out[20];
    if (!sha1.final(out)) return KIT_E_invalidaccess;
    *digest = pdf_key(out, 20);
    OPENSSL_cleanse(out, sizeof out);
    return 0;
}
