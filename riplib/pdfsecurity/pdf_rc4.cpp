/*
 * RC4 in two steps: pdf_rc4_init shuffles the table with the key, and pdf_rc4_crypt continues from
 * the saved i and j, so data may come in pieces of any size.
 */
#include "riplib/pdfsecurity/pdf_rc4.h"

#include <utility>

void pdf_rc4_init(pdf_rc4* rc4, const uint8_t* key, size_t length) {
    for (int k = 0; k < 256; ++k) rc4->s[k] = uint8_t(k);
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // The key repeats over the 256 steps; an empty one counts as zeros.
        j = uint8_t(j + rc4->s[k] + (length > 0 ? key[size_t(k) % length] : 0));
        std::swap(rc4->s[k], rc4->s[j]);
    }
    rc4->i = rc4->j = 0;
}

void pdf_rc4_crypt(pdf_rc4* rc4, const uint8_t* in, uint8_t* out, size_t length) {
    uint8_t i = rc4->i, j = rc4->j;
    for (size_t k = 0; k < length; ++k) {
        i = uint8_t(i + 1);
        j = uint8_t(j + rc4->s[i]);
        std::swap(rc4->s[i], rc4->s[j]);
        out[k] = in[k] ^ rc4->s[uint8_t(rc4->s[i] + rc4->s[j])];
    }
    rc4->i = i;
    rc4->j = j;
}
