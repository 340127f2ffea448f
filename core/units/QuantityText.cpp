// The text forms of Quantity: parsing into a Quantity and the display,
// plain and storage forms. Numbers never follow the user's locale here.
#include <iomanip>
#include <locale>
#include <sstream>

#include "core/units/ParseQuantity.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"

namespace Ostrel {

namespace {

// Only the built-in English names are written, so stored text does not
// depend on the translation.
std::string WithUnitName(std::string number, const UnitPair& units, double value, bool withUnit, const char* gap) {
    if (!withUnit) return number;
    // The plural follows the number itself: 1 gives "pixel", while 0, 0.5 and -1 give "pixels".
    const std::string name = DefaultUnitName(units, value != 1);
    // A pair with no registered name yields the bare number, without a trailing gap.
    if (name.empty()) return number;
    return number + gap + name;
}

std::ostringstream ClassicStream() {
    std::ostringstream out;
    // TrimFixed searches for '.', so a decimal comma taken from the global locale would defeat it
    // as well as change the stored text.
    out.imbue(std::locale::classic());
    return out;
}

std::string General(double value, int significantDigits) {
    std::ostringstream out = ClassicStream();
    // Without std::fixed the stream drops trailing zeros and switches to an exponent for large
    // numbers: at 6 digits 2.50 gives 2.5 and 1234567 gives 1.23457e+06.
    out << std::setprecision(significantDigits) << value;
    return out.str();
}

// '2.500' -> '2.5', '3.000' -> '3', '0.5' -> '.5', '-0.25' -> '-.25'.
std::string TrimFixed(std::string text) {
    const std::size_t point = text.find('.');
    // Precision 0 leaves no point; without this return "100" would lose its zeros and become "1".
    if (point == std::string::npos) return text;
    text.erase(text.find_last_not_of('0') + 1);
    // Returning from here keeps the zero of "0.000", which ends as "0" and not as an empty string.
    if (text.back() == '.') {
        text.pop_back();
        return text;
    }
    const std::size_t digits = text[0] == '-' ? 1 : 0;
    // Only a lone 0 before the point goes: in "10.5" the point is at index 2, not 1, so nothing is
    // cut.
    if (point == digits + 1 && text[digits] == '0') text.erase(digits, 1);
    return text;
}

}  // namespace

template <class CharT>
void Quantity::InitFromText(std::basic_string_view<CharT> text, const UnitPair& defaults) {
    // Writes straight to the members and signals nothing, since an object under construction has
    // no watchers yet.
    m_valid = ParseQuantity(text, m_value, m_units, defaults);
}

Quantity::Quantity(std::string_view text, Unit defaultNumerator, Unit defaultDenominator) {
    InitFromText(text, UnitPair(defaultNumerator, defaultDenominator));
}

Quantity::Quantity(std::string_view text, const UnitPair& defaults) { InitFromText(text, defaults); }

Quantity::Quantity(std::wstring_view text, Unit defaultNumerator, Unit defaultDenominator) {
    InitFromText(text, UnitPair(defaultNumerator, defaultDenominator));
}

Quantity::Quantity(std::wstring_view text, const UnitPair& defaults) { InitFromText(text, defaults); }

template <class CharT>
bool Quantity::AssignFromText(std::basic_string_view<CharT> text, const UnitPair& defaults) {
    // Parsing into locals keeps the old value for the comparison below. After a failed parse the
    // members still take over what the locals hold, and the watchers are told.
    double value = 0;
    UnitPair units;
    m_valid = ParseQuantity(text, value, units, defaults);
    if (m_valid && value == m_value && units == m_units) return true;
    m_value = value;
    m_units = units;
    // Comes after both members are stored, because watchers run inside this call and may read
    // them.
    Changed();
    return m_valid;
}

bool Quantity::FromString(std::string_view text) { return AssignFromText(text, UnitPair()); }

bool Quantity::FromString(std::string_view text, const UnitPair& defaults) { return AssignFromText(text, defaults); }

bool Quantity::FromString(std::wstring_view text) { return AssignFromText(text, UnitPair()); }

bool Quantity::FromString(std::wstring_view text, const UnitPair& defaults) { return AssignFromText(text, defaults); }

Quantity& Quantity::operator=(std::string_view text) {
    FromString(text);
    return *this;
}

Quantity& Quantity::operator=(std::wstring_view text) {
    FromString(text);
    return *this;
}

// The name is looked up among the localized names; an unknown one reaches the other Set as the
// empty pair.
bool Quantity::Set(double value, std::string_view unitName) { return Set(value, UnitsFromName(unitName)); }

std::string Quantity::ToString(bool withUnit) const {
    if (!IsValid()) return std::string();
    return WithUnitName(General(m_value, 6), m_units, m_value, withUnit, " ");
}

std::string Quantity::ToExactString(bool withUnit) const {
    if (!IsValid()) return std::string();
    return WithUnitName(General(m_value, 16), m_units, m_value, withUnit, "");
}

std::string Quantity::ToExactString(const UnitPair& units, bool withUnit) const {
    if (!IsValid()) return std::string();
    const double value = ValueIn(units);
    return WithUnitName(General(value, 16), units, value, withUnit, "");
}

std::string Quantity::Format(const UnitPair& units, int precision, bool withUnit) const {
    if (!IsValid()) return std::string();
    const double value = ValueIn(units);
    std::ostringstream out = ClassicStream();
    // The precision is an upper limit: 2.5 at precision 4 is written as 2.5000 and then trimmed to
    // 2.5.
    out << std::fixed << std::setprecision(precision) << value;
    return WithUnitName(TrimFixed(out.str()), units, value, withUnit, " ");
}

}  // namespace Ostrel
