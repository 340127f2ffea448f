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
        m_units = other.m_units;
        m_nPrecision = other.m_nPrecision;
        m_bFlag = other.m_bFlag;
        m_pUnits = other.m_pUnits == &other.m_units ? &m_units : other.m_pUnits;
        m_pPrecision = other.m_pPrecision == &other.m_nPrecision ? &m_nPrecision : other.m_pPrecision;
        m_pFlag = other.m_pFlag == &other.m_bFlag ? &m_bFlag : other.m_pFlag;
        return *this;
    }

    const UnitPair& GetUnits() const { return *m_pUnits; }
    int GetPrecision() const { return *m_pPrecision; }
    bool GetFlag() const { return *m_pFlag; }

    // Own settings from now on, and the watchers hear of it.
    void SetUnits(const UnitPair& units) {
        m_units = units;
        m_pUnits = &m_units;
        Changed();
    }
    void SetPrecision(int precision) {
        m_nPrecision = precision;
        m_pPrecision = &m_nPrecision;
        Changed();
    }
    void SetFlag(bool flag) {
        m_bFlag = flag;
        m_pFlag = &m_bFlag;
        Changed();
    }
    // Points the settings in use back at another object's (the defaults), as a copy does.
    void UseSettingsOf(const QuantityControlAttributes& other) {
        m_pUnits = other.m_pUnits;
        m_pPrecision = other.m_pPrecision;
        m_pFlag = other.m_pFlag;
    }

  private:
    UnitPair m_units{Unit_Inch, Unit_None};
    int m_nPrecision = 4;
    bool m_bFlag = false;
    const UnitPair* m_pUnits = &m_units;
    const int* m_pPrecision = &m_nPrecision;
    const bool* m_pFlag = &m_bFlag;
};

// The settings of every field that has not been given its own.
extern QuantityControlAttributes DefaultQuantityControlAttributes;

}  // namespace Ostrel
