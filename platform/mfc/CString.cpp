/*
 * Implements the longer CString operations over one std::string of bytes. Positions and counts
 * outside the text are pulled into range by Clamp rather than refused, and null text arguments
 * count as empty in the comparing, searching and replacing methods. Format and AppendFormat share
 * VFormat, which measures before it writes. Lengths and positions are bytes, so a letter outside
 * ASCII takes more than one.
 */
#include "platform/mfc/CString.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/mfc/ResourceTables.h"

namespace {

// Brings a count or position into 0..limit: with a limit of 5, -2 gives 0 and 9 gives 5. This
// keeps substr from throwing on a start past the end.
size_t Clamp(int value, size_t limit) {
    if (value < 0) return 0;
    return std::min(static_cast<size_t>(value), limit);
}

std::string VFormat(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the writing pass keeps
    // the original.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    // One byte more than the length, for the NUL that vsnprintf writes; the resize below takes it
    // off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

// isspace is undefined for negative values, which a plain char can hold for UTF-8 bytes, hence the
// cast.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

int CString::Compare(const char* other) const { return std::strcmp(m_text.c_str(), other ? other : ""); }

int CString::CompareNoCase(const char* other) const { return strcasecmp(m_text.c_str(), other ? other : ""); }

CString CString::Left(int count) const { return CString(m_text.substr(0, Clamp(count, m_text.size()))); }

CString CString::Right(int count) const {
    size_t n = Clamp(count, m_text.size());
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const { return CString(m_text.substr(Clamp(first, m_text.size()))); }

CString CString::Mid(int first, int count) const {
    size_t start = Clamp(first, m_text.size());
    // The count is limited to what is left after start: Mid(3, 10) of "hello" takes 2 characters,
    // "lo".
    return CString(m_text.substr(start, Clamp(count, m_text.size() - start)));
}

int CString::Find(char c, int start) const {
    size_t at = m_text.find(c, Clamp(start, m_text.size()));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const char* sub, int start) const {
    size_t at = m_text.find(sub ? sub : "", Clamp(start, m_text.size()));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char c) const {
    size_t at = m_text.rfind(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const char* from, const char* to) {
    std::string_view old(from ? from : "");
    std::string_view with(to ? to : "");
    // An empty search text matches at any position, so the loop below would not end.
    if (old.empty()) return 0;
    int count = 0;
    // The search goes on after the inserted text, so replacing "a" with "aa" in "aba" gives
    // "aabaa" and stops, with a count of 2.
    for (size_t at = m_text.find(old); at != std::string::npos; at = m_text.find(old, at + with.size())) {
        m_text.replace(at, old.size(), with);
        ++count;
    }
    return count;
}

CString& CString::MakeUpper() {
    for (char& c : m_text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : m_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::TrimLeft() {
    m_text.erase(m_text.begin(), std::find_if_not(m_text.begin(), m_text.end(), IsSpace));
    return *this;
}

CString& CString::TrimRight() {
    // base() turns the reverse iterator at the last non-space into a forward one just past it,
    // where the cut begins.
    m_text.erase(std::find_if_not(m_text.rbegin(), m_text.rend(), IsSpace).base(), m_text.end());
    return *this;
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The new text is complete before m_text changes, so an argument may point into this string
    // itself.
    m_text = VFormat(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    m_text += VFormat(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id) {
    const char* text = tess_mfc::FindString(id);
    if (!text) return FALSE;
    m_text = text;
    return TRUE;
}

// Grows the text but does not shrink it; added bytes are NUL. Until ReleaseBuffer is called,
// GetLength counts the whole buffer, not what was written.
char* CString::GetBuffer(int minLength) {
    if (static_cast<int>(m_text.size()) < minLength) m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

// A given length can cut the text but not extend it past the buffer's size.
void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) m_text.resize(std::strlen(m_text.c_str()));
    else m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
}
