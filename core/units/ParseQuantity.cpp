/*
 * Turns text into a number and a unit pair, with one set of templates for narrow and wide strings.
 * ReadNumber tries a simple fraction, a mixed fraction and a plain decimal in that order,
 * rewinding the stream between attempts; Parse then takes the words that remain as the unit name.
 * The public overloads differ in the text type and in how the defaults arrive.
 */
#include "core/units/ParseQuantity.h"

#include <locale>
#include <sstream>
#include <string>

#include "core/units/UnitRegistry.h"

namespace Ostrel {

namespace {

template <class CharT>
using InStream = std::basic_istringstream<CharT>;

template <class CharT>
void Rewind(InStream<CharT>& in) {
    // A failed read sets failbit, and seekg does nothing on a failed stream, so the flags are
    // cleared first.
    in.clear();
    in.seekg(0);
}

template <class CharT>
bool ReadSlash(InStream<CharT>& in) {
    CharT c{};
    return static_cast<bool>(in >> c) && c == CharT('/');
}

// '1/2': numerator, '/', denominator.
template <class CharT>
bool ReadSimpleFraction(InStream<CharT>& in, double& number) {
    long n = 0, d = 0;
    // Reaching the end after the numerator means there is no fraction; after the denominator it is
    // normal, so only a failed read counts there.
    if (!(in >> n) || in.eof() || !ReadSlash(in) || (in >> d).fail()) return false;
    number = static_cast<double>(n) / static_cast<double>(d);
    return true;
}

// '1 1/2': whole number, then a fraction with no sign of its own.
template <class CharT>
bool ReadMixedFraction(InStream<CharT>& in, bool negative, double& number) {
    long w = 0, n = 0, d = 0;
    if (!(in >> w) || in.eof() || !(in >> n) || in.eof() || !ReadSlash(in) || (in >> d).fail()) return false;
    if (n < 0 || d < 0) return false;
    // The sign of the whole number applies to the fraction too: '-1 1/2' is -1.5.
    const double fraction = static_cast<double>(n) / static_cast<double>(d);
    number = negative ? w - fraction : w + fraction;
    return true;
}

// The text is examined because the parsed whole number can lose the sign: '-0 1/2' reads as 0, yet
// must give 0 - 0.5 = -0.5.
template <class CharT>
bool StartsWithMinus(std::basic_string_view<CharT> text) {
    for (CharT c : text) {
        if (!std::isspace(c, std::locale::classic())) return c == CharT('-');
    }
    return false;
}

template <class CharT>
bool ReadNumber(InStream<CharT>& in, std::basic_string_view<CharT> text, double& number) {
    // A slash may also belong to the unit: '300 dots/inch' fails both fraction forms and is then
    // read as the plain number 300.
    if (text.find(CharT('/')) != text.npos) {
        if (ReadSimpleFraction(in, number)) return true;
        Rewind(in);
        if (ReadMixedFraction(in, StartsWithMinus(text), number)) return true;
        Rewind(in);
    }
    return static_cast<bool>(in >> number);
}

template <class CharT>
bool Parse(std::basic_string_view<CharT> text, double& value, UnitPair& units, const UnitPair& defaults) {
    if (text.empty()) {
        value = 0;
        if (defaults.IsValid()) units = defaults;
        return true;
    }
    try {
        InStream<CharT> in{std::basic_string<CharT>(text)};
        // A new stream takes the global locale, which may expect a decimal comma.
        in.imbue(std::locale::classic());
        double number = 0;
        if (!ReadNumber(in, text, number)) return false;
        // The unit is the rest, its words joined by single blanks.
        std::basic_string<CharT> unitText, word;
        while (in >> word) {
            if (!unitText.empty()) unitText += CharT(' ');
            unitText += word;
        }
        value = number;
        if (defaults.IsValid()) units = defaults;
        if (unitText.empty()) return true;
        // Localized names win; the built-in ones are the fallback, so the English storage form can
        // still be read under another language.
        UnitPair found = BasicUnitRegistry<CharT>::Localized().Find(unitText);
        if (found.IsNone()) found = BasicUnitRegistry<CharT>::BuiltIn().Find(unitText);
        if (found.IsNone()) return false;
        units = found;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool ParseQuantity(std::string_view text, double& value, UnitPair& units, Unit defaultNumerator,
                   Unit defaultDenominator) {
    return Parse(text, value, units, UnitPair(defaultNumerator, defaultDenominator));
}

bool ParseQuantity(std::string_view text, double& value, UnitPair& units, const UnitPair& defaults) {
    return Parse(text, value, units, defaults);
}

bool ParseQuantity(std::wstring_view text, double& value, UnitPair& units, Unit defaultNumerator,
                   Unit defaultDenominator) {
    return Parse(text, value, units, UnitPair(defaultNumerator, defaultDenominator));
}

bool ParseQuantity(std::wstring_view text, double& value, UnitPair& units, const UnitPair& defaults) {
    return Parse(text, value, units, defaults);
}

}  // namespace Ostrel
