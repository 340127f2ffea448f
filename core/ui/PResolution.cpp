/*
 * Converts a resolution by handing its stored value and unit to the PUnit functions, and builds
 * one from a Quantity.
 */
#include "core/ui/PResolution.h"

#include "core/units/Quantity.h"

double PResolution::GetValue(int unit) const { return PConvertResolution(unit, m_nUnit, m_dValue); }

void PResolution::SetUnit(int unit) {
    // Must come before the unit is overwritten, as the old unit is the source: 300 per inch
    // becomes about 118.11 per centimetre.
    m_dValue = PConvertResolution(unit, m_nUnit, m_dValue);
    m_nUnit = unit;
}

int PResolution::ToPixels(double length, int unit) const {
    // A default-constructed resolution has no unit to fall back on, so the result is then -1.
    return PLengthToPixels(m_dValue, m_nUnit, length, unit == PUnit_None ? m_nUnit : unit);
}

double PResolution::ToLength(int pixels, int unit) const {
    return PPixelsToLength(m_dValue, m_nUnit, pixels, unit == PUnit_None ? m_nUnit : unit);
}

PResolution PResolutionFromQuantity(const Ostrel::Quantity& quantity) {
    using namespace Ostrel;
    const UnitPair& units = quantity.GetUnits();
    const bool density = UnitPair::IsCountCode(units.numerator) && UnitPair::IsLengthCode(units.denominator);
    // A density is keyed by its length, so pixels per inch looks up the inch.
    const Unit key = density ? units.denominator : units.numerator;
    static const struct {
        Unit key;
        int unit;
    } kKeys[] = {{Unit_Centimeter, PUnit_Centimeters},
                 {Unit_Millimeter, PUnit_Millimeters},
                 {Unit_Inch, PUnit_Inches},
                 {Unit_Pica, PUnit_Picas},
                 {Unit_Point, PUnit_Points}};
    for (const auto& k : kKeys)
        if (k.key == key) return PResolution(quantity.GetValue(), k.unit);
    // The table has no metre, so 10000 pixels per metre become 10 per millimetre.
    if (key == Unit_Meter)
        return PResolution(
            density ? quantity.ValueIn(Unit_Pixel, Unit_Millimeter) : quantity.ValueIn(Unit_Millimeter, Unit_None),
            PUnit_Millimeters);
    return PResolution(density ? quantity.ValueIn(Unit_Pixel, Unit_Inch) : quantity.ValueIn(Unit_Inch, Unit_None),
                       PUnit_Inches);
}
