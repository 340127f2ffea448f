/*
 * Converts numbers to and from the user's written form by way of the C form. Printing and scanning
 * run under CNumericScope, so '.' and '-' can be relied on there, and the user's separators are
 * swapped in or out by hand. They sit in one global that is filled under a lock on first use and
 * emptied by ResetLocaleSeparators. When they equal the C form, convert is false and the swapping
 * is skipped.
 */
#include "core/base/LocaleNumber.h"

#include <strings.h>

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/win32/win32_env.h"

namespace {

struct LocaleSeparators {
    std::string decimal = ".";
    std::string negative = "-";
    std::string thousands = ",";
    bool read = false;
    // Cleared when the locale's separators are the C form and texts need no rewriting.
    bool convert = true;
};

LocaleSeparators g_separators;
std::mutex g_separatorsLock;

std::string LocaleText(LCTYPE type, std::size_t capacity, const char* fallback) {
    char buffer[8] = {};
    const int written = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, static_cast<int>(sizeof buffer));
    // Zero means the call failed. A locale that answers with an empty text has not failed, and the
    // empty separator is kept.
    if (written <= 0) return fallback;
    std::string text = buffer;
    if (text.size() > capacity) text.resize(capacity);
    return text;
}

const LocaleSeparators& Separators() {
    InitLocaleSeparators();
    return g_separators;
}

bool IsCForm(const LocaleSeparators& s) { return s.decimal == "." && s.negative == "-" && s.thousands == ","; }

// True when text holds what at position at, letter case aside.
bool MatchesAt(const std::string& text, std::size_t at, const std::string& what) {
    return !what.empty() && text.size() - at >= what.size() &&
           strncasecmp(text.c_str() + at, what.c_str(), what.size()) == 0;
}

// Numbers are printed and read in the C form for the scope of this object, whatever locale
// the process has set.
class CNumericScope {
  public:
    // uselocale switches the calling thread only, so other threads keep their locale. When
    // newlocale fails, nothing is switched and the destructor restores nothing.
    CNumericScope() : m_c(newlocale(LC_NUMERIC_MASK, "C", nullptr)), m_previous(m_c ? uselocale(m_c) : nullptr) {}
    ~CNumericScope() {
        if (!m_c) return;
        // The C locale must be out of use before it is freed.
        uselocale(m_previous);
        freelocale(m_c);
    }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

  private:
    locale_t m_c;
    locale_t m_previous;
};

}  // namespace

void InitLocaleSeparators() {
    std::lock_guard<std::mutex> guard(g_separatorsLock);
    if (g_separators.read) return;
    LocaleSeparators read;
    read.decimal = LocaleText(LOCALE_SDECIMAL, 4, ".");
    read.negative = LocaleText(LOCALE_SNEGATIVESIGN, 5, "-");
    read.thousands = LocaleText(LOCALE_STHOUSAND, 4, ",");
    read.convert = !IsCForm(read);
    read.read = true;
    g_separators = read;
}

void ResetLocaleSeparators() {
    std::lock_guard<std::mutex> guard(g_separatorsLock);
    // The default values have read set to false, so the next use asks the locale again.
    g_separators = LocaleSeparators();
}

std::string FormatLocaleNumber(double value, const char* format) {
    const LocaleSeparators& s = Separators();
    char formatted[272];
    CNumericScope cForm;
    if (std::snprintf(formatted, sizeof formatted, format ? format : "%g", value) < 0) formatted[0] = '\0';
    std::string text;
    if (!s.convert) {
        text = formatted;
        // Zeros go only when there is a point, so "100" stays; "2.500" becomes "2.5", and "3.000"
        // becomes "3." and then "3".
        if (text.find('.') != std::string::npos) {
            text.erase(text.find_last_not_of('0') + 1);
            text.erase(text.find_last_not_of('.') + 1);
        }
        return text;
    }
    // With ',' as the decimal separator and '-' as the sign, "-2.50" becomes "-2,50" here and
    // "-2,5" below.
    for (const char* c = formatted; *c; ++c) {
        if (*c == '-') text += s.negative;
        else if (*c == '.') text += s.decimal;
        else if (*c != ',') text += *c;
    }
    if (!s.decimal.empty() && text.find(s.decimal) != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        while (text.size() >= s.decimal.size() &&
               text.compare(text.size() - s.decimal.size(), s.decimal.size(), s.decimal) == 0)
            text.erase(text.size() - s.decimal.size());
    }
    return text;
}

LocaleNumber::LocaleNumber() { InitLocaleSeparators(); }

LocaleNumber::LocaleNumber(double value, const char* format) : m_text(FormatLocaleNumber(value, format)) {}

LocaleNumber::LocaleNumber(std::string text) : m_text(std::move(text)) { InitLocaleSeparators(); }

double LocaleNumber::ToDouble() {
    m_error = false;
    const LocaleSeparators& s = Separators();
    std::string text;
    if (s.convert && !m_text.empty()) {
        constexpr std::size_t kCapacity = 63;
        // With '.' for thousands and ',' for decimals, "1.234,5" becomes "1234.5". Collecting
        // stops at 63 characters and the rest is ignored.
        for (std::size_t at = 0; at < m_text.size() && text.size() < kCapacity;) {
            if (MatchesAt(m_text, at, s.negative)) {
                text += '-';
                at += s.negative.size();
            } else if (MatchesAt(m_text, at, s.thousands)) {
                at += s.thousands.size();
            } else if (MatchesAt(m_text, at, s.decimal)) {
                text += '.';
                at += s.decimal.size();
            } else {
                text += m_text[at++];
            }
        }
    } else {
        text = m_text;
    }
    double value = 0;
    CNumericScope cForm;
    // The scan skips leading blanks and stops at the first character that cannot belong to the
    // number, so "12 mm" gives 12 while "mm" sets the error flag.
    if (std::sscanf(text.c_str(), "%lf", &value) != 1) {
        value = 0;
        m_error = true;
    }
    return value;
}
