#include "core/base/TrailingTrim.h"

#include <cstring>

namespace {

// Zeros after the decimal point are only noise in fixed-point text; in exponent form the
// trailing digits belong to the exponent, so such text has nothing to strip.
bool HasStrippableFraction(const char* s) { return std::strchr(s, '.') && !std::strpbrk(s, "eE"); }

}  // namespace

void TrimTrailingChar(char* s, char c) {
    if (!s) return;
    for (std::size_t n = std::strlen(s); n > 0 && s[n - 1] == c; --n) s[n - 1] = '\0';
}

void TrimTrailingChars(char* s, const char* set) {
    if (!s || !set) return;
    for (std::size_t n = std::strlen(s); n > 0 && std::strchr(set, s[n - 1]); --n) s[n - 1] = '\0';
}

void StripTrailingZeros(char* s) {
    if (!s || !HasStrippableFraction(s)) return;
    TrimTrailingChar(s, '0');
    const std::size_t n = std::strlen(s);
    if (n > 0 && s[n - 1] == '.') s[n - 1] = '\0';
}

void StripTrailingZeros(std::string& s) {
    if (s.empty() || !HasStrippableFraction(s.c_str())) return;
    s.erase(s.find_last_not_of('0') + 1);
    s.erase(s.find_last_not_of('.') + 1);
}
