/*
 * Builds and reads PostScript text independently of the user's locale. FormatPS and ScanPS each
 * hold a CLocale for the length of the call, so a decimal point stays a point in both directions.
 * The other functions deal with string escapes, and the constant at the end is a fixed piece of
 * PostScript.
 */
#include "jobs/rip/PSText.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Switches the calling thread to the "C" locale for its lifetime.
class CLocale {
  public:
    // uselocale affects the calling thread alone, so other threads keep their number format.
    // Should newlocale have failed, m_previous stays null and neither constructor nor destructor
    // switches anything.
    CLocale() : m_previous(Locale() ? uselocale(Locale()) : nullptr) {}
    ~CLocale() {
        if (m_previous) uselocale(m_previous);
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

  private:
    // Created on first use and kept for the life of the process, since some thread may be using it
    // at any time.
    static locale_t Locale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        return c;
    }
    locale_t m_previous;
};

}  // namespace

std::string FormatPS(const char* format, ...) {
    CLocale c;
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The measuring pass uses up its argument list, so the writing pass needs a copy of its own.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text;
    // A negative length is a formatting error and gives an empty string, as does an empty result.
    // Otherwise the buffer has one byte more for the terminator: "0.5" measures 3 and takes 4.
    if (length > 0) {
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), size_t(length));
    }
    va_end(again);
    return text;
}

// The result is EOF, not 0, when the text ends before the first field. Under a locale with a
// decimal comma, "0.5" would stop at the point and read as 0.
int ScanPS(const char* text, const char* format, ...) {
    CLocale c;
    va_list arguments;
    va_start(arguments, format);
    const int fields = std::vsscanf(text, format, arguments);
    va_end(arguments);
    return fields;
}

std::string EscapePSString(const char* source) {
    std::string out;
    if (!source) return out;
    // Read as unsigned, so that byte 0xE9 is 233 and becomes \351. The octal form is padded to
    // three digits so that a digit following it in the text is not taken into the escape.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(source); *p; ++p) {
        if (*p < 32 || *p >= 128) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", unsigned(*p));
            out += octal;
        } else {
            if (*p == '(' || *p == ')' || *p == '\\') out += '\\';
            out += char(*p);
        }
    }
    return out;
}

char PSEscapeChar(char letter) {
    switch (letter) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'b': return '\b';
    case 'f': return '\f';
    default: return 0;
    }
}

// Line 28 starts with seven blanks; the others with the tabs of their nesting.
const char kSpotProcedures[] =
    " def\n"
    "/findcmykcustomcolor { 5 packedarray } bind def\n"
    "/setcustomcolor \n"
    "{ \n"
    "userdict begin\n"
    "% handle setcustomcolor arguments\n"
    "exch dup aload pop /OSTRELcustomname exch def pop pop pop pop exch\n"
    "/OSTRELcustomfound false def /OSTRELcustomindex 0 def /cindex 0 def\n"
    "% Locate custom color in origcolorname\n"
    "origcolorname\n"
    "{\n"
    "\tOSTRELcustomname eq \n"
    "\t{ /OSTRELcustomfound true def /OSTRELcustomindex cindex def } if\n"
    "\t/cindex cindex 1 add def\n"
    "} forall\n"
    "OSTRELcustomfound { \n"
    "\tOSTRELcustomindex statusdict begin processcolors end lt {\n"
    "\t\tnewcolorname OSTRELcustomindex get OSTRELcustomname eq {\n"
    "\t\t\t/OSTRELcustomfound false def\n"
    "\t\t} if\n"
    "\t} if\n"
    "} if\n"
    "OSTRELcustomfound {\n"
    "\t\t% Install Separation spot color\n"
    "\n"
    "\t\t% (Rendering ) print OSTRELcustomname print (as ) print\n"
    "\t\t/OSTRELcustomname newcolorname OSTRELcustomindex get 40 string cvs def\n"
    "       % OSTRELcustomname == flush\n"
    "\t\texch aload pop pop OSTRELcustomname 5 array astore setcustomcolorspace setcolor\n"
    "} {\n"
    "\t\t% Install CMYK * TINT simulation color\n"
    "\n"
    "\t\t% (Simulating ) print OSTRELcustomname == flush\n"
    "\t\texch aload pop pop\n"
    "\t\t4 { 4 index mul 4 1 roll } repeat\n"
    "\t\t5 -1 roll pop\n"
    "\t\tsetcmykcolor\n"
    "} ifelse\n"
    "end\n"
    "} bind def\n"
    "\n"
    "end\n";
