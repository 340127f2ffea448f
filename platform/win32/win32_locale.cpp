// Locale information from the POSIX locale variables and a small table of Windows' values.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/win32_copy_out.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_errors.h"

namespace {

// Windows' default number formats; the non-breaking spaces are UTF-8, the text encoding here.
constexpr Win32LocaleInfo kLocales[] = {
    {LOCALE_INVARIANT, "", ".", ",", "0", ",", "2", "1", "3;0", "-"},
    {0x0409, "en-US", ".", ",", "1", ",", "2", "1", "3;0", "-"},
    {0x0809, "en-GB", ".", ",", "0", ",", "2", "1", "3;0", "-"},
    {0x1009, "en-CA", ".", ",", "0", ",", "2", "1", "3;0", "-"},
    {0x0C09, "en-AU", ".", ",", "0", ",", "2", "1", "3;0", "-"},
    {0x0407, "de-DE", ",", ".", "0", ";", "2", "1", "3;0", "-"},
    {0x0C07, "de-AT", ",", ".", "0", ";", "2", "1", "3;0", "-"},
    {0x0807, "de-CH", ".", "'", "0", ";", "2", "1", "3;0", "-"},
    {0x040C, "fr-FR", ",", "\xC2\xA0", "0", ";", "2", "1", "3;0", "-"},
    {0x0410, "it-IT", ",", ".", "0", ";", "2", "1", "3;0", "-"},
    {0x0C0A, "es-ES", ",", ".", "0", ";", "2", "1", "3;0", "-"},
    {0x0413, "nl-NL", ",", ".", "0", ";", "2", "1", "3;0", "-"},
    {0x0416, "pt-BR", ",", ".", "0", ";", "2", "1", "3;0", "-"},
    {0x041D, "sv-SE", ",", "\xC2\xA0", "0", ";", "2", "1", "3;0", "-"},
    {0x0415, "pl-PL", ",", "\xC2\xA0", "0", ";", "2", "1", "3;0", "-"},
    {0x0419, "ru-RU", ",", "\xC2\xA0", "0", ";", "2", "1", "3;0", "-"},
    {0x0411, "ja-JP", ".", ",", "0", ",", "2", "1", "3;0", "-"},
    {0x0804, "zh-CN", ".", ",", "0", ",", "2", "1", "3;0", "-"},
};

const Win32LocaleInfo& Invariant() { return kLocales[0]; }

// Null means that the environment decides. Only the pointer is stored, so the record must outlive
// its use here.
std::atomic<const Win32LocaleInfo*> g_override{nullptr};

// Null for an identifier that has no row, with no fallback to a related language.
const Win32LocaleInfo* ByLcid(LCID lcid) {
    for (const Win32LocaleInfo& locale : kLocales)
        if (locale.lcid == lcid) return &locale;
    return nullptr;
}

// The locale that POSIX gives a category: LC_ALL, then the category's variable, then LANG.
const Win32LocaleInfo& FromEnvironment(const char* category) {
    // The first variable that is set and not empty decides, even if its locale has no row: with
    // LC_ALL=xx_YY the result is the invariant locale and LANG is not consulted.
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            const Win32LocaleInfo* locale = Win32FindLocale(value);
            return locale ? *locale : Invariant();
        }
    }
    return Invariant();
}

// An override wins for every category. Without one the environment is read again on each call, so
// a changed variable takes effect at once.
const Win32LocaleInfo& UserLocale(const char* category) {
    const Win32LocaleInfo* locale = g_override.load();
    return locale ? *locale : FromEnvironment(category);
}

}  // namespace

extern "C" {

// Turns a POSIX name into a row in two steps: an exact match on language and region, else the
// first row of the same language. "de_AT.UTF-8" becomes "de-AT" and matches exactly; "de_LU" has
// no row and gets de-DE. An unlisted language gives null.
const Win32LocaleInfo* Win32FindLocale(const char* posixName) {
    if (!posixName) return nullptr;
    std::string name(posixName);
    // Cuts off the codeset and modifier. With neither present, find_first_of gives npos and the
    // whole name is kept.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return &Invariant();
    for (char& c : name)
        if (c == '_') c = '-';
    std::string language = name.substr(0, name.find('-'));
    const Win32LocaleInfo* sameLanguage = nullptr;
    for (const Win32LocaleInfo& locale : kLocales) {
        if (!*locale.name) continue;
        if (::strcasecmp(locale.name, name.c_str()) == 0) return &locale;
        // Only the first row of a language is remembered, so row order picks the fallback: "en_NZ"
        // gets en-US. The hyphen test stops a mere prefix such as "e" from matching "en-US", and
        // the index is in bounds because the preceding characters have just compared equal.
        if (!sameLanguage && ::strncasecmp(locale.name, language.c_str(), language.size()) == 0 &&
            locale.name[language.size()] == '-')
            sameLanguage = &locale;
    }
    return sameLanguage;
}

// Returns the previous override so that a caller can put it back; null removes the override.
const Win32LocaleInfo* Win32SetLocaleOverride(const Win32LocaleInfo* locale) { return g_override.exchange(locale); }

LCID WINAPI GetThreadLocale(void) { return UserLocale("LC_NUMERIC").lcid; }

// With cchData 0 the result is the size needed, terminator included, and the buffer is not
// touched: 6 for the name "de-DE". Otherwise the text is copied and the same count returned. 0
// means failure.
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
    // The flag is dropped so that the switch sees the plain type; an override set with
    // Win32SetLocaleOverride still applies.
    LCType &= ~LOCALE_NOUSEROVERRIDE;
    // The measurement system has its own POSIX category, so with LC_ALL unset, LC_NUMERIC=de_DE
    // and LC_MEASUREMENT=en_US give a decimal comma together with measure "1".
    const char* category = LCType == LOCALE_IMEASURE ? "LC_MEASUREMENT" : "LC_NUMERIC";
    // A concrete identifier goes straight to its row, past both the override and the environment.
    const Win32LocaleInfo* locale =
        Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT || Locale == LOCALE_NEUTRAL
            ? &UserLocale(category)
            : ByLcid(Locale);
    if (!locale || cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* value = nullptr;
    switch (LCType) {
    case LOCALE_SDECIMAL: value = locale->decimal; break;
    case LOCALE_STHOUSAND: value = locale->thousand; break;
    case LOCALE_IMEASURE: value = locale->measure; break;
    case LOCALE_SLIST: value = locale->list; break;
    case LOCALE_IDIGITS: value = locale->digits; break;
    case LOCALE_ILZERO: value = locale->leadingZero; break;
    case LOCALE_SGROUPING: value = locale->grouping; break;
    case LOCALE_SNEGATIVESIGN: value = locale->negativeSign; break;
    case LOCALE_SNAME: value = locale->name; break;
    default: SetLastError(ERROR_INVALID_FLAGS); return 0;
    }
    int needed = static_cast<int>(std::strlen(value)) + 1;
    if (cchData == 0) return needed;
    // CopyOut returning the full size, terminator included, is taken to mean that the text did not
    // fit.
    if (tess_win32::CopyOut(value, lpLCData, static_cast<DWORD>(cchData)) == DWORD(needed)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return needed;
}

}  // extern "C"
