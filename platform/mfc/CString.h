// The string class of the window code: UTF-8 bytes, with the operations its callers use.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/win32_types.h"

// Wraps a std::string and adds the int-based interface the window code calls with. Null pointers
// become empty text in the constructors and assignment, so m_text is valid from the start. Copies
// are independent of each other, as std::string's are.
class CString {
  public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    // Takes exactly length bytes, NULs included, so text must hold that many and length must not
    // be negative.
    CString(const char* text, int length) : m_text(text ? std::string(text, static_cast<size_t>(length)) : "") {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}
    // count must not be negative: the cast would turn it into a huge size.
    CString(char c, int count = 1) : m_text(static_cast<size_t>(count), c) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // The pointer belongs to this string and holds until the string is changed or destroyed; one
    // taken from a temporary ends with that temporary's statement.
    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    // at() checks the range and throws std::out_of_range for a negative index or one equal to the
    // length; operator[] goes through here and behaves alike.
    char GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char c) { m_text.at(static_cast<size_t>(index)) = c; }

    CString& operator=(const char* text) {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other) {
        m_text += other.m_text;
        return *this;
    }
    // Null adds nothing, where std::string's own += would have undefined behaviour.
    CString& operator+=(const char* text) {
        if (text) m_text += text;
        return *this;
    }
    CString& operator+=(char c) {
        m_text += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, const char* b) { return a + CString(b); }
    friend CString operator+(const char* a, const CString& b) { return CString(a) + b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // Null compares equal to an empty string, in line with Compare.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    // Orders by byte value, so "B" comes before "a"; this is the order a std::map with CString
    // keys uses.
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    int Find(char c, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char c) const;
    int Replace(const char* from, const char* to);
    CString& MakeUpper();
    CString& MakeLower();
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();

    // printf rules (the program keeps numbers in the "C" form).
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The format attribute counts the hidden this as argument 1, so the format is 2 and the values
    // start at 3.
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The text of a string resource; false, and the string unchanged, when there is none.
    BOOL LoadString(UINT id);

    // Direct writing into at least minLength characters; ReleaseBuffer cuts at the first NUL
    // (or at newLength).
    char* GetBuffer(int minLength);
    // Call this after writing through GetBuffer and before using the string again, so that its
    // length matches the text.
    void ReleaseBuffer(int newLength = -1);

  private:
    std::string m_text;
};
