#include "core/base/ASCIIString.h"

#include "core/base/Utf8Text.h"

#include <stdexcept>

ASCIIString& ASCIIString::operator=(const char* text) {
    m_text.reset();
    if (text) m_text.emplace(text);
    return *this;
}

bool ASCIIString::Assign(const wchar_t* text, bool throwOnFailure) {
    m_text.reset();
    if (!text) return true;
    // Narrow text is UTF-8 whatever the locale, so the conversion does not go through
    // wcstombs, which would refuse every non-ASCII character in the "C" locale.
    std::string narrow;
    if (!AppendWideAsUtf8(narrow, text)) {
        if (throwOnFailure) throw std::runtime_error("wcstombs failed in ASCIIString::ASCIIString()");
        return false;
    }
    m_text.emplace(std::move(narrow));
    return true;
}
