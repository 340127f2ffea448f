#pragma once

#include <string>
#include <string_view>

#include "core/units/UnitPair.h"
#include "core/units/Watched.h"

namespace Ostrel {

// A number with the unit it is expressed in: lengths, counts (pixels, lines,
// percentages) and densities (dots or lines per length). Quantities convert,
// compare within a tolerance of their kind and combine by unit rules (length x
// density = count, count / length = density, a percentage scales the other
// operand). An operation that has no meaningful unit clears the valid flag
// instead of failing.
//
// The value is a plain field: a Quantity shared between threads is guarded by
// its owner. Copies carry value, units and valid flag, never watchers.
class Quantity : public Watched<Quantity> {
  public:
    Quantity() = default;
    Quantity(double value, Unit numerator, Unit denominator);
    Quantity(double value, const UnitPair& units);
    Quantity(int value, Unit numerator, Unit denominator);
    Quantity(int value, const UnitPair& units);
    // The source's value expressed in the given pair; valid when the source
    // and the pair are.
    Quantity(const Quantity& source, Unit numerator, Unit denominator);
    Quantity(const Quantity& source);
    // Parsed from text; valid tells whether the text was a quantity.
    Quantity(std::string_view text, Unit defaultNumerator, Unit defaultDenominator);
    Quantity(std::string_view text, const UnitPair& defaults);
    Quantity(std::wstring_view text, Unit defaultNumerator, Unit defaultDenominator);
    Quantity(std::wstring_view text, const UnitPair& defaults);

    // Notifies only when value or units differ; an equal source leaves even
    // the valid flag alone.
    Quantity& operator=(const Quantity& source);
    Quantity& operator=(std::string_view text);
    Quantity& operator=(std::wstring_view text);

    double GetValue() const { return m_value; }
    const UnitPair& GetUnits() const { return m_units; }

    bool Set(double value, Unit numerator, Unit denominator);
    bool Set(double value, const UnitPair& units);
    bool Set(double value, std::string_view unitName);
    // Stores the pair untested and silently; the valid flag is untouched.
    bool SetUnits(const UnitPair& units);
    // Stores the pair only when it is valid, and then notifies.
    bool SetUnits(Unit numerator, Unit denominator);
    Quantity& Abs();

    bool IsCount() const { return m_units.IsCount(); }
    bool IsDensity() const { return m_units.IsDensity(); }
    bool IsMetric() const { return m_units.IsMetric(); }
    bool IsValid() const { return m_valid && m_units.IsValid(); }

    double ValueIn(const UnitPair& target) const;
    double ValueIn(Unit numerator, Unit denominator) const;

    // Equal within 1e-7 for counts, 0.1 dpi for densities and 0.01 pt for
    // lengths, the tolerance chosen by the left operand's units.
    bool operator==(const Quantity& other) const;
    bool operator!=(const Quantity& other) const;
    bool operator<(const Quantity& other) const;
    bool operator<=(const Quantity& other) const;
    bool operator>(const Quantity& other) const;
    bool operator>=(const Quantity& other) const;

    Quantity& operator*=(const Quantity& other);
    Quantity& operator/=(const Quantity& other);
    Quantity& operator+=(const Quantity& other);
    Quantity& operator-=(const Quantity& other);
    Quantity operator*(const Quantity& other) const;
    Quantity operator/(const Quantity& other) const;
    Quantity operator+(const Quantity& other) const;
    Quantity operator-(const Quantity& other) const;
    Quantity operator*(double factor) const;

    // Text forms. A Quantity that is not valid gives an empty string in each.
    bool FromString(std::string_view text);
    bool FromString(std::string_view text, const UnitPair& defaults);
    bool FromString(std::wstring_view text);
    bool FromString(std::wstring_view text, const UnitPair& defaults);
    // General notation, 6 significant digits, a blank before the unit name.
    std::string ToString(bool withUnit) const;
    // The storage form: 16 significant digits, the built-in English unit name
    // right after the number ('25.4mm', '300dpi').
    std::string ToExactString(bool withUnit) const;
    std::string ToExactString(const UnitPair& units, bool withUnit) const;
    // The display form in the given units: fixed with precision decimals,
    // trailing zeros and a lone leading zero removed ('.5 in').
    std::string Format(const UnitPair& units, int precision, bool withUnit) const;

  private:
    template <class CharT>
    void InitFromText(std::basic_string_view<CharT> text, const UnitPair& defaults);
    template <class CharT>
    bool AssignFromText(std::basic_string_view<CharT> text, const UnitPair& defaults);
    Quantity& AddSigned(const Quantity& other, double sign);
    void NotifyIfChanged(double oldValue, const UnitPair& oldUnits);

    double m_value = 0;
    UnitPair m_units;
    bool m_valid = true;
};

const Quantity& ZeroLength();
// The printer's raster resolution, 12 dots per millimetre.
const Quantity& GetDefaultRasterResolution();
const Quantity& LengthTolerance();
const Quantity& DensityTolerance();

}  // namespace Ostrel
