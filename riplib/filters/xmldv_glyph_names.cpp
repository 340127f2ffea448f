// The glyph names whose characters text extraction writes: printable ASCII,
// typographic quotes and dashes folded to ASCII, a few symbols kept, and a few
// glyphs written as an asterisk. First match wins.
#include <cstring>

#include "riplib/filters/xmldv.h"

namespace {

// Turns a glyph name into the single character code its text is extracted as, through a linear
// search of a constant table. The lookup changes no state, so calls may come in any order.
struct GlyphCode {
    const char* name;
    // From 32 to 174 in this table, so -1 stays free to mean an unlisted name. 169 and 174 would
    // turn negative in a signed 8-bit char.
    int code;
};

// Order matters where a name repeats: quoteleft gives 39 because that entry stands before the one
// with 96, so sorting the table could change the extracted text. The second quotedbl repeats 34
// and changes nothing.
constexpr GlyphCode kGlyphCodes[] = {
    {"space", 32},
    {"exclam", 33},
    {"quotedbl", 34},
    {"numbersign", 35},
    {"dollar", 36},
    {"percent", 37},
    {"ampersand", 38},
    {"parenleft", 40},
    {"parenright", 41},
    {"asterisk", 42},
    {"plus", 43},
    {"comma", 44},
    {"hyphen", 45},
    {"period", 46},
    {"slash", 47},
    {"zero", 48},
    {"one", 49},
    {"two", 50},
    {"three", 51},
    {"four", 52},
    {"five", 53},
    {"six", 54},
    {"seven", 55},
    {"eight", 56},
    {"nine", 57},
    {"colon", 58},
    {"semicolon", 59},
    {"less", 60},
    {"equal", 61},
    {"greater", 62},
    {"question", 63},
    {"at", 64},
    {"A", 65},
    {"B", 66},
    {"C", 67},
    {"D", 68},
    {"E", 69},
    {"F", 70},
    {"G", 71},
    {"H", 72},
    {"I", 73},
    {"J", 74},
    {"K", 75},
    {"L", 76},
    {"M", 77},
    {"N", 78},
    {"O", 79},
    {"P", 80},
    {"Q", 81},
    {"R", 82},
    {"S", 83},
    {"T", 84},
    {"U", 85},
    {"V", 86},
    {"W", 87},
    {"X", 88},
    {"Y", 89},
    {"Z", 90},
    {"bracketleft", 91},
    {"backslash", 92},
    {"bracketright", 93},
    {"asciicircum", 94},
    {"underscore", 95},
    {"a", 97},
    {"b", 98},
    {"c", 99},
    {"d", 100},
    {"e", 101},
    {"f", 102},
    {"g", 103},
    {"h", 104},
    {"i", 105},
    {"j", 106},
    {"k", 107},
    {"l", 108},
    {"m", 109},
    {"n", 110},
    {"o", 111},
    {"p", 112},
    {"q", 113},
    {"r", 114},
    {"s", 115},
    {"t", 116},
    {"u", 117},
    {"v", 118},
    {"w", 119},
    {"x", 120},
    {"y", 121},
    {"z", 122},
    {"braceleft", 123},
    {"bar", 124},
    {"braceright", 125},
    {"asciitilde", 126},
    // Folded to ASCII.
    {"quotedblright", 34},
    {"quotedblleft", 34},
    {"quotedbl", 34},
    {"quotesingle", 39},
    {"quoteleft", 39},
    {"quoteright", 39},
    {"acute", 39},
    {"emdash", 45},
    {"endash", 45},
    // Kept.
    {"copyright", 169},
    {"registered", 174},
    {"trademark", 153},
    {"trademarksans", 153},
    // Written as an asterisk.
    {"agrave", 42},
    {"bullet", 42},
    {"ordmasculine", 42},
    {"ordfeminine", 42},
    {"square4", 42},
    {"square6", 42},
    {"ellipsis", 42},
    // Shadowed by the entry above.
    {"quoteleft", 96},
};
// 93 ASCII entries, 9 folded, 4 kept, 7 asterisks and 1 shadowed make 114; adding or removing an
// entry means changing this number too.
static_assert(sizeof kGlyphCodes / sizeof kGlyphCodes[0] == 114);

}  // namespace

int xmldv_glyph_code(const char* name) {
    // strcmp must not get a null pointer, so a missing name is answered like an unlisted one.
    if (name == nullptr) return -1;
    for (const GlyphCode& g : kGlyphCodes) {
        // The whole name must match, case included: "A" gives 65, "a" 97, and "a.alt" matches
        // nothing.
        if (std::strcmp(g.name, name) == 0) return g.code;
    }
    return -1;
}
