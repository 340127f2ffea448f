/*
 * Translates between unit pairs and their names in both directions. One constant table fills a
 * built-in and a localized registry for each character type on first access, and later
 * registrations add to them. Each registry holds display names by unit pair and one index from
 * name to pair, which its short and long names share. The free functions at the end choose the
 * registry: parsing and display use the localized one, the Default functions the built-in one. The
 * registering functions there write to the char registries only.
 */
#include "core/units/UnitRegistry.h"

#include <locale>
#include <type_traits>

namespace Ostrel {

namespace {

// One spelling of a unit pair. Row order in the table matters: putting "inch" above "in" would
// change the name written after every stored inch value.
struct BuiltInUnitName {
    UnitPair units;
    const char* singular;
    const char* plural;  // empty: the same as the singular
};

// The first entry of a pair gives its display name; every name parses.
constexpr BuiltInUnitName kBuiltInUnitNames[] = {
    {{Unit_Percent, Unit_None}, "%", ""},
    {{Unit_Percent, Unit_None}, "percent", ""},
    {{Unit_Pixel, Unit_None}, "pixel", "pixels"},
    {{Unit_Line, Unit_None}, "line", "lines"},
    {{Unit_Centimeter, Unit_None}, "cm", ""},
    {{Unit_Centimeter, Unit_None}, "centimeter", "centimeters"},
    {{Unit_Centimeter, Unit_None}, "centimetre", "centimetres"},
    {{Unit_Millimeter, Unit_None}, "mm", ""},
    {{Unit_Millimeter, Unit_None}, "millimeter", "millimeters"},
    {{Unit_Millimeter, Unit_None}, "millimetre", "millimetres"},
    {{Unit_Meter, Unit_None}, "m", ""},
    {{Unit_Meter, Unit_None}, "meter", "meters"},
    {{Unit_Meter, Unit_None}, "metre", "metres"},
    {{Unit_Inch, Unit_None}, "in", ""},
    {{Unit_Inch, Unit_None}, "inch", "inches"},
    {{Unit_Pica, Unit_None}, "pica", "picas"},
    {{Unit_Point, Unit_None}, "pt", ""},
    {{Unit_Point, Unit_None}, "point", "points"},
    {{Unit_Foot, Unit_None}, "ft", ""},
    {{Unit_Foot, Unit_None}, "foot", "feet"},
    {{Unit_Pixel, Unit_Inch}, "dpi", ""},
    {{Unit_Pixel, Unit_Inch}, "dot per inch", "dots per inch"},
    {{Unit_Pixel, Unit_Millimeter}, "dpmm", ""},
    {{Unit_Pixel, Unit_Millimeter}, "dot per mm", "dots per mm"},
    {{Unit_Pixel, Unit_Millimeter}, "dot per millimeter", "dots per millimeter"},
    {{Unit_Pixel, Unit_Millimeter}, "dot per millimetre", "dots per millimetre"},
    {{Unit_Pixel, Unit_Centimeter}, "dpcm", ""},
    {{Unit_Pixel, Unit_Centimeter}, "dot per cm", "dots per cm"},
    {{Unit_Pixel, Unit_Centimeter}, "dot per centimeter", "dots per centimeter"},
    {{Unit_Pixel, Unit_Centimeter}, "dot per centimetre", "dots per centimetre"},
    {{Unit_Pixel, Unit_Meter}, "dpm", ""},
    {{Unit_Pixel, Unit_Meter}, "dot per meter", "dots per meter"},
    {{Unit_Pixel, Unit_Meter}, "dot per metre", "dots per metre"},
    {{Unit_Pixel, Unit_Pica}, "dppica", ""},
    {{Unit_Pixel, Unit_Pica}, "dot per pica", "dots per pica"},
    {{Unit_Pixel, Unit_Point}, "dppt", ""},
    {{Unit_Pixel, Unit_Point}, "dot per point", "dots per point"},
    {{Unit_Line, Unit_Inch}, "lpi", ""},
    {{Unit_Line, Unit_Inch}, "line per inch", "lines per inch"},
    {{Unit_Line, Unit_Millimeter}, "lpmm", ""},
    {{Unit_Line, Unit_Millimeter}, "line per mm", "lines per mm"},
    {{Unit_Line, Unit_Millimeter}, "line per millimeter", "lines per millimeter"},
    {{Unit_Line, Unit_Millimeter}, "line per millimetre", "lines per millimetre"},
    {{Unit_Line, Unit_Centimeter}, "lpcm", ""},
    {{Unit_Line, Unit_Centimeter}, "line per cm", "lines per cm"},
    {{Unit_Line, Unit_Centimeter}, "line per centimeter", "lines per centimeter"},
    {{Unit_Line, Unit_Centimeter}, "line per centimetre", "lines per centimetre"},
    {{Unit_Line, Unit_Meter}, "lpm", ""},
    {{Unit_Line, Unit_Meter}, "line per meter", "lines per meter"},
    {{Unit_Line, Unit_Meter}, "line per metre", "lines per metre"},
    {{Unit_Line, Unit_Pica}, "lppica", ""},
    {{Unit_Line, Unit_Pica}, "line per pica", "lines per pica"},
    {{Unit_Line, Unit_Point}, "lppt", ""},
    {{Unit_Line, Unit_Point}, "line per point", "lines per point"},
};

template <class CharT>
std::basic_string<CharT> Widen(const char* text) {
    // Each char is converted on its own, which is right only for ASCII; the pointer must not be
    // null.
    const std::string_view narrow(text);
    return std::basic_string<CharT>(narrow.begin(), narrow.end());  // the table is ASCII
}

template <class CharT>
void FillFromBuiltInTable(BasicUnitRegistry<CharT>& registry) {
    for (const BuiltInUnitName& entry : kBuiltInUnitNames) {
        const std::basic_string<CharT> singular = Widen<CharT>(entry.singular);
        const std::basic_string<CharT> plural = Widen<CharT>(entry.plural);
        // With replace off, "cm" stays the display name and the later "centimeter" row only adds
        // spellings to parse. The long-name map is left empty, so UnitLongName falls back to short
        // names until some are registered.
        registry.Register(registry.ShortNameMap(), entry.units, singular.c_str(), plural.c_str(), false);
    }
}

// Both members start with equal contents and differ only through later registrations.
template <class CharT>
struct RegistryPair {
    BasicUnitRegistry<CharT> builtIn;
    BasicUnitRegistry<CharT> localized;

    RegistryPair() {
        FillFromBuiltInTable(builtIn);
        FillFromBuiltInTable(localized);
    }
};

// All four registries, filled together on first use (thread-safe static
// initialisation) and destroyed at exit.
struct UnitTables {
    RegistryPair<char> narrow;
    RegistryPair<wchar_t> wide;

    static UnitTables& Get() {
        // The constructor must not reach for BuiltIn or Localized, as that would re-enter this
        // initialisation; the fill function is therefore handed its registry.
        static UnitTables tables;
        return tables;
    }
    template <class CharT>
    static RegistryPair<CharT>& For() {
        // The two branches return different types, so the choice has to be made at compile time;
        // an ordinary if would not compile.
        if constexpr (std::is_same_v<CharT, char>) {
            return Get().narrow;
        } else {
            return Get().wide;
        }
    }
};

}  // namespace

void InitUnitTables() { UnitTables::Get(); }

template <class CharT>
BasicUnitRegistry<CharT>& BasicUnitRegistry<CharT>::BuiltIn() {
    return UnitTables::For<CharT>().builtIn;
}

template <class CharT>
BasicUnitRegistry<CharT>& BasicUnitRegistry<CharT>::Localized() {
    return UnitTables::For<CharT>().localized;
}

// The map passed in should be one of this registry's own, because the names are always indexed in
// this registry.
template <class CharT>
void BasicUnitRegistry<CharT>::Register(NamesMap& names, const UnitPair& units, const CharT* singular,
                                        const CharT* plural, bool replace) {
    const bool hasSingular = singular != nullptr && *singular != CharT();
    const bool hasPlural = plural != nullptr && *plural != CharT();
    // This creates the entry even when no name is given, so a pair can be present with empty
    // names.
    BasicUnitNames<CharT>& entry = names[units];
    // An empty singular marks an entry that has no display name yet, so it can be filled even
    // without replace.
    if (replace || entry.singular.empty()) {
        // With replace set, a null singular keeps the present one, while an empty string clears
        // it.
        if (singular != nullptr) entry.singular = singular;
        if (hasPlural) {
            entry.plural = plural;
            // When only a plural is known it serves for both forms.
            if (entry.singular.empty()) entry.singular = plural;
        } else {
            // Needs the singular assigned above: "cm" with an empty plural shows "cm" for 1 and
            // for 2.
            entry.plural = entry.singular;
        }
    }
    // Indexing happens whatever replace says. Replaced names stay in the index, so text written
    // with them still parses; a name registered again for another pair moves to that pair.
    if (hasPlural) m_nameToUnits[plural] = units;
    if (hasSingular) m_nameToUnits[singular] = units;
}

template <class CharT>
UnitPair BasicUnitRegistry<CharT>::Find(StringView name) const {
    // The map's transparent comparison lets the view be searched without building a string.
    // Surrounding spaces are not removed, so "in " is not found.
    auto found = m_nameToUnits.find(name);
    if (found != m_nameToUnits.end()) return found->second;
    String lower(name);
    const std::locale& classic = std::locale::classic();
    for (CharT& c : lower) c = std::tolower(c, classic);
    found = m_nameToUnits.find(lower);
    return found != m_nameToUnits.end() ? found->second : UnitPair();
}

template <class CharT>
std::optional<std::basic_string<CharT>> BasicUnitRegistry<CharT>::Pick(const NamesMap& names, const UnitPair& units,
                                                                       bool plural) {
    const auto found = names.find(units);
    // No value means the pair has no entry in this map; an existing entry may still return an
    // empty string. The result is a copy, so a later replace does not affect it.
    if (found == names.end()) return std::nullopt;
    return plural ? found->second.plural : found->second.singular;
}

template <class CharT>
std::optional<std::basic_string<CharT>> BasicUnitRegistry<CharT>::ShortNames(const UnitPair& units, bool plural) const {
    return Pick(m_shortNames, units, plural);
}

template <class CharT>
std::optional<std::basic_string<CharT>> BasicUnitRegistry<CharT>::LongNames(const UnitPair& units, bool plural) const {
    return Pick(m_longNames, units, plural);
}

// The member bodies live in this file, so other files can link only to the two character types
// instantiated here. New member definitions belong above these lines to be included.
template class BasicUnitRegistry<char>;
template class BasicUnitRegistry<wchar_t>;

// English names parse here too, because the localized registry starts from the same table.
UnitPair UnitsFromName(std::string_view name) { return UnitRegistry::Localized().Find(name); }

UnitPair UnitsFromName(std::wstring_view name) { return WUnitRegistry::Localized().Find(name); }

std::string UnitName(const UnitPair& units, bool plural) {
    return UnitRegistry::Localized().ShortNames(units, plural).value_or(std::string());
}

std::string UnitLongName(const UnitPair& units, bool plural) {
    const std::optional<std::string> name = UnitRegistry::Localized().LongNames(units, plural);
    // Covers both a pair without a long-name entry and an entry whose name is empty; the result is
    // empty only if the short name is missing too.
    return name && !name->empty() ? *name : UnitName(units, plural);
}

std::string DefaultUnitName(const UnitPair& units, bool plural) {
    return UnitRegistry::BuiltIn().ShortNames(units, plural).value_or(std::string());
}

// Registering "Zoll" for inches with replace shows "Zoll", and "in" still parses. Without replace
// the display stays "in" and "Zoll" is only parsed. The result is true in either case.
bool RegisterUnitName(const UnitPair& units, const char* singular, const char* plural, bool replace) {
    UnitRegistry& registry = UnitRegistry::Localized();
    registry.Register(registry.ShortNameMap(), units, singular, plural, replace);
    return true;
}

// Long names enter the same index as short ones, so UnitsFromName accepts them as well.
bool RegisterUnitLongName(const UnitPair& units, const char* singular, const char* plural, bool replace) {
    UnitRegistry& registry = UnitRegistry::Localized();
    registry.Register(registry.LongNameMap(), units, singular, plural, replace);
    return true;
}

bool RegisterDefaultUnitName(const UnitPair& units, const char* singular, const char* plural) {
    UnitRegistry& registry = UnitRegistry::BuiltIn();
    // Replace is fixed to false, so the English names that stored text uses cannot be changed; a
    // pair without one, such as pixels per foot, can gain it. UnitsFromName searches the localized
    // registry and does not see names added here.
    registry.Register(registry.ShortNameMap(), units, singular, plural, false);
    return true;
}

}  // namespace Ostrel
