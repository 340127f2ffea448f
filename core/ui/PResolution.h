#pragma once

#include <cstdint>

#include "core/ui/PUnit.h"

namespace Ostrel {
class Quantity;
}

// A resolution: dots per unit of one of the viewer's units.
class PResolution {
  public:
    PResolution() = default;
    PResolution(double value, int unit) : m_nUnit(unit), m_dValue(value) {}
    PResolution(const PResolution&) = default;
    PResolution& operator=(const PResolution&) = default;
    virtual ~PResolution() = default;

    int GetUnit() const { return m_nUnit; }
    // The value in dots per unit of its own unit.
    double GetValue() const { return m_dValue; }
    // The value in dots per unit.
    double GetValue(int unit) const;
    // Converts the value and makes unit the resolution's own.
    void SetUnit(int unit);
    void Set(double value, int unit) {
        m_dValue = value;
        m_nUnit = unit;
    }

    // A length (unit 0: the resolution's own unit) in whole pixels, and back.
    int ToPixels(double length, int unit = PUnit_None) const;
    double ToLength(int pixels, int unit = PUnit_None) const;

    // The other resolution in this one's unit, compared exactly with this value.
    bool operator==(const PResolution& other) const { return m_dValue == other.GetValue(m_nUnit); }
    bool operator!=(const PResolution& other) const { return m_dValue != other.GetValue(m_nUnit); }
    bool operator<(const PResolution& other) const { return m_dValue < other.GetValue(m_nUnit); }
    bool operator>(const PResolution& other) const { return m_dValue > other.GetValue(m_nUnit); }
    bool operator<=(const PResolution& other) const { return m_dValue <= other.GetValue(m_nUnit); }
    bool operator>=(const PResolution& other) const { return m_dValue >= other.GetValue(m_nUnit); }

  private:
    std::int32_t m_nUnit = PUnit_None;
    double m_dValue = 1.0;
};

// The resolution a quantity of the units library stands for: a density per centimetre,
// millimetre, inch, pica or point keeps its value and gets that unit; per metre becomes per
// millimetre and anything else per inch.
PResolution PResolutionFromQuantity(const Ostrel::Quantity& quantity);
