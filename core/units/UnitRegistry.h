#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/units/UnitPair.h"

namespace Ostrel {

template <class CharT>
struct BasicUnitNames {
    std::basic_string<CharT> singular;
    std::basic_string<CharT> plural;
};
using UnitNames = BasicUnitNames<char>;
using WUnitNames = BasicUnitNames<wchar_t>;

// Names of the unit pairs for one character type. The built-in registry keeps
// the English names that the storage form writes; the localized one starts as
// the same table and receives the application's translated names. Filled once
// on first use; registration is meant for start-up and takes no lock.
template <class CharT>
class BasicUnitRegistry {
  public:
    using String = std::basic_string<CharT>;
    using StringView = std::basic_string_view<CharT>;
    using NamesMap = std::map<UnitPair, BasicUnitNames<CharT>>;

    static BasicUnitRegistry& BuiltIn();
    static BasicUnitRegistry& Localized();

    // Display names are kept from the first registration unless replace is set;
    // every name given becomes parseable either way. A null or empty plural
    // means the plural is the singular.
    void Register(NamesMap& names, const UnitPair& units, const CharT* singular, const CharT* plural, bool replace);
    // Exact match first, then lower-cased; (0, 0) when the name is unknown.
    UnitPair Find(StringView name) const;
    std::optional<String> ShortNames(const UnitPair& units, bool plural) const;
    std::optional<String> LongNames(const UnitPair& units, bool plural) const;

    NamesMap& ShortNameMap() { return m_shortNames; }
    NamesMap& LongNameMap() { return m_longNames; }

  private:
    static std::optional<String> Pick(const NamesMap& names, const UnitPair& units, bool plural);

    NamesMap m_shortNames;                                  // names shown after a value
    NamesMap m_longNames;                                   // spelled-out names that label units in dialogs
    std::map<String, UnitPair, std::less<>> m_nameToUnits;  // every name ever registered
};
using UnitRegistry = BasicUnitRegistry<char>;
using WUnitRegistry = BasicUnitRegistry<wchar_t>;

// Fills the four registries from the built-in table, once per process. Every
// registry access runs it first.
void InitUnitTables();

UnitPair UnitsFromName(std::string_view name);
UnitPair UnitsFromName(std::wstring_view name);
// The localized short name, or empty.
std::string UnitName(const UnitPair& units, bool plural);
// The localized long name, falling back to the short name.
std::string UnitLongName(const UnitPair& units, bool plural);
// The built-in English short name, or empty.
std::string DefaultUnitName(const UnitPair& units, bool plural);
bool RegisterUnitName(const UnitPair& units, const char* singular, const char* plural, bool replace);
bool RegisterUnitLongName(const UnitPair& units, const char* singular, const char* plural, bool replace);
bool RegisterDefaultUnitName(const UnitPair& units, const char* singular, const char* plural);

}  // namespace Ostrel
