#pragma once
// The crypto provider of the security handlers, on OpenSSL 3: MD5, SHA-1 and
// AES-128 in CBC mode. Keys are wiped when they go.
#include <cstddef>
#include <cstdint>

struct evp_md_st;
struct evp_cipher_st;
struct evp_cipher_ctx_st;

struct pdf_key {
    uint8_t bytes[32] = {};
    size_t length = 0;

    pdf_key() = default;
    pdf_key(const uint8_t* data, size_t size);
    pdf_key(const pdf_key& other);
    pdf_key& operator=(const pdf_key& other);
    ~pdf_key();
};

// The algorithms, fetched once per document; a provider that lacks one is refused.
class pdf_crypto_provider {
  public:
    pdf_crypto_provider() = default;
    ~pdf_crypto_provider();
    pdf_crypto_provider(const pdf_crypto_provider&) = delete;
    pdf_crypto_provider& operator=(const pdf_crypto_provider&) = delete;

    bool acquire();
    void release();
    bool acquired() const { return m_md5 != nullptr; }

    evp_md_st* md5() const { return m_md5; }
    evp_md_st* sha1() const { return m_sha1; }
    evp_cipher_st* aes128cbc() const { return m_aes; }

  private:
    evp_md_st* m_md5 = nullptr;
    evp_md_st* m_sha1 = nullptr;
    evp_cipher_st* m_aes = nullptr;
};

// An incremental digest (MD5 or SHA-1).
class pdf_digest {
  public:
    explicit pdf_digest(evp_md_st* md);
    ~pdf_digest();
    pdf_digest(const pdf_digest&) = delete;
    pdf_digest& operator=(const pdf_digest&) = delete;

    bool ok() const { return m_ok; }
    void update(const void* data, size_t length);
    // Writes the digest (16 bytes for MD5, 20 for SHA-1); false on a provider failure.
    bool final(uint8_t* out);

  private:
    struct evp_md_ctx_st* m_ctx = nullptr;
    bool m_ok = false;
};

// MD5 of one buffer into out (16 bytes).
bool pdf_md5(const pdf_crypto_provider& provider, const void* data, size_t length, uint8_t* out);

// AES-128-CBC decryption in whole blocks; padding is the caller's to remove.
class pdf_aes_decryptor {
  public:
    pdf_aes_decryptor() = default;
    ~pdf_aes_decryptor();
    pdf_aes_decryptor(const pdf_aes_decryptor&) = delete;
    pdf_aes_decryptor& operator=(const pdf_aes_decryptor&) = delete;

    bool start(const pdf_crypto_provider& provider, const uint8_t key[16], const uint8_t iv[16]);
    // length a multiple of 16; out takes as many bytes.
    bool blocks(const uint8_t* in, uint8_t* out, size_t length);

  private:
    evp_cipher_ctx_st* m_ctx = nullptr;
};
