/*
 * Wraps OpenSSL's MD5, SHA-1 and AES-128-CBC for the security handlers. The provider fetches the
 * algorithms and lends them to the digest and the decryptor, so it must be acquired before either
 * starts. Started without an algorithm, they report failure through their return values.
 */
#include "riplib/pdfsecurity/pdf_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

pdf_key::pdf_key(const uint8_t* data, size_t size) {
    // Input beyond the 32 bytes of the buffer is cut off.
    length = std::min(size, sizeof bytes);
    std::memcpy(bytes, data, length);
}

pdf_key::pdf_key(const pdf_key& other) : length(other.length) { std::memcpy(bytes, other.bytes, sizeof bytes); }

pdf_key& pdf_key::operator=(const pdf_key& other) {
    if (this != &other) {
        std::memcpy(bytes, other.bytes, sizeof bytes);
        length = other.length;
    }
    return *this;
}

// A plain memset of a dying object may be optimised away; OPENSSL_cleanse is not.
pdf_key::~pdf_key() { OPENSSL_cleanse(bytes, sizeof bytes); }

pdf_crypto_provider::~pdf_crypto_provider() { release(); }

bool pdf_crypto_provider::acquire() {
    release();
    m_md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    m_sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    m_aes = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    if (m_md5 != nullptr && m_sha1 != nullptr && m_aes != nullptr) return true;
    release();
    return false;
}

void pdf_crypto_provider::release() {
    // The free functions accept null, so acquire can call this after fetching only some of the
    // algorithms.
    EVP_MD_free(m_md5);
    EVP_MD_free(m_sha1);
    EVP_CIPHER_free(m_aes);
    m_md5 = m_sha1 = nullptr;
    m_aes = nullptr;
}

pdf_digest::pdf_digest(evp_md_st* md) : m_ctx(EVP_MD_CTX_new()) {
    // A failure here sticks in m_ok: update then does nothing and final returns false, so callers
    // need check only final.
    m_ok = m_ctx != nullptr && md != nullptr && EVP_DigestInit_ex(m_ctx, md, nullptr) == 1;
}

pdf_digest::~pdf_digest() { EVP_MD_CTX_free(m_ctx); }

void pdf_digest::update(const void* data, size_t length) {
    if (m_ok && length > 0) m_ok = EVP_DigestUpdate(m_ctx, data, length) == 1;
}

bool pdf_digest::final(uint8_t* out) {
    unsigned int size = 0;
    m_ok = m_ok && EVP_DigestFinal_ex(m_ctx, out, &size) == 1;
    return m_ok;
}

bool pdf_md5(const pdf_crypto_provider& provider, const void* data, size_t length, uint8_t* out) {
    pdf_digest digest(provider.md5());
    digest.update(data, length);
    return digest.final(out);
}

pdf_aes_decryptor::~pdf_aes_decryptor() { EVP_CIPHER_CTX_free(m_ctx); }

// May be called again for new data, as the earlier context is freed first. Padding is off because
// OpenSSL would otherwise hold back the last block.
bool pdf_aes_decryptor::start(const pdf_crypto_provider& provider, const uint8_t key[16], const uint8_t iv[16]) {
    EVP_CIPHER_CTX_free(m_ctx);
    m_ctx = EVP_CIPHER_CTX_new();
    return m_ctx != nullptr && provider.aes128cbc() != nullptr &&
           EVP_DecryptInit_ex2(m_ctx, provider.aes128cbc(), key, iv, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(m_ctx, 0) == 1;
}

// Successive calls continue the same CBC chain, so long data can come in pieces of whole blocks.
bool pdf_aes_decryptor::blocks(const uint8_t* in, uint8_t* out, size_t length) {
    if (m_ctx == nullptr || length % 16 != 0) return false;
    if (length == 0) return true;
    int written = 0;
    return EVP_DecryptUpdate(m_ctx, out, &written, in, int(length)) == 1 && size_t(written) == length;
}
