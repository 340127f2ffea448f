#pragma once
#include "core/units/UnitRegistry.h"

// Keeps the process-wide unit names (built-in and localized) as they were: a test may register
// names, and every quantity formats and parses as before once the guard goes.
class ScopedUnitNames {
  public:
    ScopedUnitNames() : m_builtIn(Ostrel::UnitRegistry::BuiltIn()), m_localized(Ostrel::UnitRegistry::Localized()) {}
    ~ScopedUnitNames() {
        Ostrel::UnitRegistry::BuiltIn() = m_builtIn;
        Ostrel::UnitRegistry::Localized() = m_localized;
    }
    ScopedUnitNames(const ScopedUnitNames&) = delete;
    ScopedUnitNames& operator=(const ScopedUnitNames&) = delete;

  private:
    Ostrel::UnitRegistry m_builtIn;
    Ostrel::UnitRegistry m_localized;
};
