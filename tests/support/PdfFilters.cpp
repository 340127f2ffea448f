/*
 * Encodes test data as a PDF producer would, so that a decoder can be checked against the original
 * bytes. Each encoder works on a whole string and returns a new one; PNG filtering can be followed
 * by Deflate to form predictor data.
 */
#include "tests/support/PdfFilters.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

namespace tess_test {

std::string Deflate(const std::string& data) {
    // Starts as the worst-case size, then compress overwrites it with the real length, to which
    // the buffer is cut.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             uLong(data.size()));
    out.resize(size);
    return out;
}

std::string AsciiHex(const std::string& data) {
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    // The unsigned type keeps the shift within 0 to 15 for bytes above 127: 0xAF gives "af".
    for (unsigned char c : data) out += {kDigits[c >> 4], kDigits[c & 15]};
    return out + ">";
}

std::string PngFiltered(const std::string& rows, size_t row_bytes, size_t pixel, const std::vector<int>& tags) {
    std::string out, prior(row_bytes, '\0');
    for (size_t start = 0, n = 0; start < rows.size(); start += row_bytes, ++n) {
        const std::string row = rows.substr(start, row_bytes);
        const int tag = tags[n % tags.size()];
        out += char(tag);
        for (size_t i = 0; i < row.size(); ++i) {
            const int a = i >= pixel ? uint8_t(row[i - pixel]) : 0, b = uint8_t(prior[i]);
            const int c = i >= pixel ? uint8_t(prior[i - pixel]) : 0, p = a + b - c;
            // Ties go to left, then above: a=10, b=20, c=15 gives p=15, which matches c exactly,
            // so the guess is 15.
            const int paeth = std::abs(p - a) <= std::abs(p - b) && std::abs(p - a) <= std::abs(p - c) ? a
                              : std::abs(p - b) <= std::abs(p - c)                                     ? b
                                                                                                       : c;
            const int guess = tag == 1 ? a : tag == 2 ? b : tag == 3 ? (a + b) / 2 : tag == 4 ? paeth : 0;
            // The difference wraps modulo 256: sample 5 with guess 10 is stored as 251, and 251 +
            // 10 wraps back to 5.
            out += char(uint8_t(row[i]) - guess);
        }
        prior = row;
    }
    return out;
}

}  // namespace tess_test
