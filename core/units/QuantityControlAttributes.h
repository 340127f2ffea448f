#pragma once

#include "core/units/UnitPair.h"
#include "core/units/Watched.h"

namespace Ostrel {

// Display settings that many unit-aware fields share: the unit pair they show, the digits after
// the point and a flag whose meaning the field classes choose. The three pointers name the
// settings in use, which may be another object's (the defaults).
class QuantityControlAttributes : public Watched<QuantityControlAttributes> {
  public:
    QuantityControlAttributes() = default;
    QuantityControlAttributes(const QuantityControlAttributes& other) : Watched(other) { *this = other; }
    // Copies the settings and the pointers, without notifying.
    QuantityControlAttributes& operator=(const QuantityControlAttributes& other) {
        m_ownUnits = other.m_ownUnits;
        m_ownPrecision = other.m_ownPrecision;
        m_ownFlag = other.m_ownFlag;
        m_units = other.m_units == &other.m_ownUnits ? &m_ownUnits : other.m_units;
        m_precision = other.m_precision == &other.m_ownPrecision ? &m_ownPrecision : other.m_precision;
        m_flag = other.m_flag == &other.m_ownFlag ? &m_ownFlag : other.m_flag;
        return *this;
    }

    const UnitPair& GetUnits() const { return *m_units; }
    int GetPrecision() const { return *m_precision; }
    bool GetFlag() const { return *m_flag; }

    // Own settings from now on, and the watchers hear of it.
    void SetUnits(const UnitPair& units) {
        m_ownUnits = units;
        m_units = &m_ownUnits;
        Changed();
    }
    void SetPrecision(int precision) {
        m_ownPrecision = precision;
        m_precision = &m_ownPrecision;
        Changed();
    }
    void SetFlag(bool flag) {
        m_ownFlag = flag;
        m_flag = &m_ownFlag;
        Changed();
    }
    // Points the settings in use back at another object's (the defaults), as a copy does.
    void UseSettingsOf(const QuantityControlAttributes& other) {
        m_units = other.m_units;
        m_precision = other.m_precision;
        m_flag = other.m_flag;
    }

  private:
    UnitPair m_ownUnits{Unit_Inch, Unit_None};
    int m_ownPrecision = 4;
    bool m_ownFlag = false;
    const UnitPair* m_units = &m_ownUnits;
    const int* m_precision = &m_ownPrecision;
    const bool* m_flag = &m_ownFlag;
};

// The settings of every field that has not been given its own.
extern QuantityControlAttributes DefaultQuantityControlAttributes;

}  // namespace Ostrel
