#pragma once
// RC4, in-house: OpenSSL 3 offers it only in its legacy provider.
#include <cstddef>
#include <cstdint>

struct pdf_rc4 {
    uint8_t s[256];
    uint8_t i = 0, j = 0;
};

void pdf_rc4_init(pdf_rc4* rc4, const uint8_t* key, size_t length);
// Encrypts or decrypts (the same operation) length bytes from in to out; they may be the same buffer.
void pdf_rc4_crypt(pdf_rc4* rc4, const uint8_t* in, uint8_t* out, size_t length);
