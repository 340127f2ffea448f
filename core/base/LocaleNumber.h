#pragma once
#include <string>

// Numbers shown and read in the user's locale. The separators are read once, from the user's
// locale (GetLocaleInfoA); where they are the C form (".", "-", ",") no text is rewritten.

void InitLocaleSeparators();
// Reads the separators again at the next use (after the locale was changed, as tests do).
void ResetLocaleSeparators();

// The value formatted by printf rules with format, in the user's form: "-" becomes the
// negative sign, "," is dropped, "." becomes the decimal separator, and trailing zeros after
// the decimal separator go, with the separator when nothing is left behind it.
std::string FormatLocaleNumber(double value, const char* format);
// The same with the format first, as some callers write it.
inline std::string FormatLocaleNumber(const char* format, double value) { return FormatLocaleNumber(value, format); }

class LocaleNumber {
  public:
    LocaleNumber();
    LocaleNumber(double value, const char* format);
    explicit LocaleNumber(std::string text);

    // Reads the text in the user's form (thousands separators are dropped; letters after the
    // number are ignored); 0 with the error flag set when it holds no number.
    double ToDouble();
    bool HasError() const { return m_error; }
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }

  private:
    std::string m_text;
    bool m_error = false;
};
