#pragma once
#include <optional>
#include <string>

// An owned narrow (UTF-8) copy of a text, or none.
class ASCIIString {
  public:
    ASCIIString(const char* text = nullptr) { *this = text; }

    ASCIIString& operator=(const char* text);
    // Converts a wide text; a null text leaves no copy and succeeds. On a text that has no
    // narrow form no copy is left, and either std::runtime_error is thrown (throwOnFailure)
    // or false is returned.
    bool Assign(const wchar_t* text, bool throwOnFailure);

    // The copy, or null.
    const char* Get() const { return m_text ? m_text->c_str() : nullptr; }

  private:
    std::optional<std::string> m_text;
};
