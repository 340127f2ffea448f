#pragma once
#include <cstdarg>
#include <cstddef>
#include <ostream>
#include <string>

// One message of an error stack: a code and at most 255 characters of text. Codes 0 and
// -1 mean there is no code to show; any other code is shown in front of the text.
class StackError {
  public:
    static constexpr std::size_t kTextCapacity = 255;

    StackError() = default;
    virtual ~StackError() = default;

    // Takes the code and the text, cut on a character boundary to kTextCapacity.
    void Set(int code, const char* text);
    // Sets the text by printf format, bounded and cut like Set.
    void SetV(int code, const char* format, va_list args);

    int GetCode() const { return m_code; }
    const char* GetText() const { return m_text; }
    bool HasShownCode() const { return m_code != 0 && m_code != -1; }

    // Appends "code text suffix" (or "text suffix" without a shown code) to out.
    void Format(std::string& out, const char* suffix) const;
    // The same into a NUL-terminated buffer of size bytes: appends to what it holds and
    // cuts on a character boundary rather than write past its end.
    void Format(char* buffer, std::size_t size, const char* suffix) const;
    // The code and one blank (when shown), the text, then an end of line.
    void Print(std::ostream& stream) const;
    // The text and an end of line, never the code.
    void PrintText(std::ostream& stream) const;

  private:
    int m_code = 0;
    char m_text[kTextCapacity + 1] = {};
};
