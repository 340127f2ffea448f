/*
 * Converts, compares and combines numbers that carry units. ValueIn is the base of it all: it
 * expresses one operand in the units of the other, and the compound operators work on that number,
 * then choose the pair of the result, settle the valid flag and tell the watchers. The comparisons
 * subtract on a private copy and judge the difference against a tolerance. The plain operators run
 * the compound ones on a copy as well, so the operands and their watchers are not disturbed.
 */
#include "core/units/Quantity.h"

#include <cmath>

namespace Ostrel {

namespace {

constexpr double kCountTolerance = 1e-7;
constexpr UnitPair kPoints(Unit_Point, Unit_None);

// Length in inches of one unit; codes that are not lengths count as inches.
double InchesPer(Unit u) {
    switch (u) {
    case Unit_Meter: return 39.37007874015748;
    case Unit_Centimeter: return 0.39370078740157477;
    case Unit_Millimeter: return 0.03937007874015748;
    case Unit_Foot: return 12;
    case Unit_Pica: return 0.16666666666666666;
    case Unit_Point: return 0.013888888888888888;
    default: return 1;
    }
}

// Factor that turns inches into the unit (the foot is a division, see below).
double PerInch(Unit u) {
    switch (u) {
    case Unit_Meter: return 0.0254;
    case Unit_Centimeter: return 2.54;
    case Unit_Millimeter: return 25.4;
    case Unit_Pica: return 6;
    case Unit_Point: return 72;
    default: return 1;
    }
}

// Metric units convert by exact powers of ten, so 1 m is exactly 1000 mm.
double PowerOfTen(Unit u) {
    switch (u) {
    case Unit_Centimeter: return 100;
    case Unit_Millimeter: return 1000;
    default: return 1;
    }
}

}  // namespace

// This and the constants below are built on first call, so they can be used while other files
// still initialize their statics.
const UnitPair& UnitsDotsPerInch() {
    static const UnitPair units(Unit_Pixel, Unit_Inch);
    return units;
}

const UnitPair& UnitsDotsPerMillimetre() {
    static const UnitPair units(Unit_Pixel, Unit_Millimeter);
    return units;
}

const Quantity& ZeroLength() {
    static const Quantity zero(0.0, Unit_Inch, Unit_None);
    return zero;
}

const Quantity& GetDefaultRasterResolution() {
    static const Quantity resolution(12.0, UnitsDotsPerMillimetre());
    return resolution;
}

const Quantity& LengthTolerance() {
    static const Quantity tolerance(0.01, kPoints);
    return tolerance;
}

const Quantity& DensityTolerance() {
    static const Quantity tolerance(0.1, UnitsDotsPerInch());
    return tolerance;
}

// The valid flag keeps its default of true here; IsValid also tests the pair, so an invalid pair
// still makes the Quantity invalid.
Quantity::Quantity(double value, Unit numerator, Unit denominator) : m_value(value), m_units(numerator, denominator) {}

Quantity::Quantity(double value, const UnitPair& units) : m_value(value), m_units(units) {}

Quantity::Quantity(int value, Unit numerator, Unit denominator)
    : Quantity(static_cast<double>(value), numerator, denominator) {}

Quantity::Quantity(int value, const UnitPair& units) : Quantity(static_cast<double>(value), units) {}

Quantity::Quantity(const Quantity& source, Unit numerator, Unit denominator)
    : m_value(source.ValueIn(numerator, denominator)),
      m_units(numerator, denominator),
      m_valid(source.IsValid() && m_units.IsValid()) {}

Quantity::Quantity(const Quantity& source)
    : Watched<Quantity>(), m_value(source.m_value), m_units(source.m_units), m_valid(source.m_valid) {}

Quantity& Quantity::operator=(const Quantity& source) {
    // Compared exactly and not with operator==, whose tolerance would swallow small edits such as
    // 0.005 pt.
    if (m_value == source.m_value && m_units == source.m_units) return *this;
    m_value = source.m_value;
    m_units = source.m_units;
    m_valid = source.m_valid;
    Changed();
    return *this;
}

bool Quantity::Set(double value, Unit numerator, Unit denominator) {
    return Set(value, UnitPair(numerator, denominator));
}

bool Quantity::Set(double value, const UnitPair& units) {
    // Setting what is already there tells no watcher and answers with the flag as it stands.
    if (m_value == value && m_units == units) return m_valid;
    m_value = value;
    m_units = units;
    m_valid = units.IsValid();
    Changed();
    return m_valid;
}

bool Quantity::SetUnits(const UnitPair& units) {
    m_units = units;
    return units.IsValid();
}

bool Quantity::SetUnits(Unit numerator, Unit denominator) {
    if (!m_units.Set(numerator, denominator)) return false;
    // New units cannot revive a Quantity whose flag was already cleared.
    m_valid = m_valid && m_units.IsValid();
    Changed();
    return true;
}

Quantity& Quantity::Abs() {
    if (m_value < 0) {
        m_value = -m_value;
        Changed();
    }
    return *this;
}

double Quantity::ValueIn(Unit numerator, Unit denominator) const { return ValueIn(UnitPair(numerator, denominator)); }

double Quantity::ValueIn(const UnitPair& target) const {
    // Equal pairs are answered before the percent rules, so a percentage asked for in percent
    // keeps its number. Otherwise 50 % reads as 0.5 in other units, and a plain 0.5 reads as 50 in
    // percent.
    if (target == m_units) return m_value;
    if (m_units.IsPercent()) return m_value / 100;
    if (target.IsPercent()) return m_value * 100;
    if (m_units.IsNone()) return m_value;
    const bool density = m_units.IsDensity();
    // A density and a length share no scale, so the number comes back unconverted. Callers for
    // which this matters compare IsDensity first, as operator== and AddSigned do.
    if (density != target.IsDensity()) return m_value;
    // Only the length part converts: dots and lines per inch are the same number.
    const Unit from = density ? m_units.denominator : m_units.numerator;
    const Unit to = density ? target.denominator : target.numerator;
    if (m_units.IsMetric() && target.IsMetric()) {
        // A density converts inversely to a length, hence the swapped powers: 1 m is 1 * 1000 / 1
        // = 1000 mm, while 12 dots per mm are 12 * 1000 / 100 = 120 dots per cm.
        return density ? m_value * PowerOfTen(from) / PowerOfTen(to) : m_value * PowerOfTen(to) / PowerOfTen(from);
    }
    // The route goes through inches, with k as the number of target units in one source unit. From
    // inch to millimetre k is 25.4, so 2 in become 50.8 mm, and 300 dots per inch become 300 /
    // 25.4, about 11.81 dots per mm.
    const double k = to == Unit_Foot ? InchesPer(from) / 12 : InchesPer(from) * PerInch(to);
    return density ? m_value / k : m_value * k;
}

// The comparisons look at the difference a - b, in the tolerance of a's kind.
bool Quantity::operator==(const Quantity& other) const {
    if (IsDensity() != other.IsDensity()) return false;
    Quantity d(*this);
    // The subtraction converts the other operand first: 72 pt against 1 in leaves 72 - 72 = 0,
    // which is equal. If this value is 0, the difference takes the other's units instead.
    d -= other;
    if (IsCount()) return std::fabs(d.m_value) < kCountTolerance;
    d.Abs();
    const Quantity& tolerance = IsDensity() ? DensityTolerance() : LengthTolerance();
    return d.ValueIn(tolerance.m_units) < tolerance.m_value;
}

bool Quantity::operator!=(const Quantity& other) const { return !(*this == other); }

bool Quantity::operator<(const Quantity& other) const {
    // Values within the tolerance are equal and so not less: 71.995 pt < 72 pt is false.
    if (*this == other) return false;
    Quantity d(*this);
    d -= other;
    return d.m_value < 0;
}

bool Quantity::operator<=(const Quantity& other) const {
    Quantity d(*this);
    d -= other;
    if (IsCount()) return d.m_value < kCountTolerance;
    const Quantity& tolerance = IsDensity() ? DensityTolerance() : LengthTolerance();
    // The signed difference is tested, without Abs: a clearly smaller value gives a negative
    // number and passes, and 72.005 pt <= 72 pt holds because 0.005 is below 0.01.
    return d.ValueIn(tolerance.m_units) < tolerance.m_value;
}

// Defined as the negation of <=, as >= is of <, so each pair of operators stays complementary
// around the tolerance.
bool Quantity::operator>(const Quantity& other) const { return !(*this <= other); }

bool Quantity::operator>=(const Quantity& other) const { return !(*this < other); }

// The unit rules leave a few cases without a notification of their own; a
// watched value must still tell its watchers when it changed.
void Quantity::NotifyIfChanged(double oldValue, const UnitPair& oldUnits) {
    if (m_value != oldValue || m_units != oldUnits) Changed();
}

Quantity& Quantity::operator*=(const Quantity& other) {
    const double oldValue = m_value;
    const UnitPair oldUnits = m_units;
    // A plain zero stays a plain zero and does not take on the units of the other operand.
    if (m_value == 0 && m_units.IsNone()) {
        m_valid = true;
        return *this;
    }
    if (m_units.IsPercent() || other.m_units.IsPercent()) {
        // Works from either side: 50 % * 10 mm gives 10 / 100 * 50 = 5 and takes mm; 10 mm * 50 %
        // gives 50 / 100 * 10 = 5 and keeps mm. Two percentages stay a percentage: 50 % of 50 % is
        // 25 %.
        m_value = other.m_value / 100 * m_value;
        if (m_units.IsPercent()) m_units = other.m_units;
        Changed();
        return *this;
    }
    if (IsDensity() == other.IsDensity()) {
        if (m_units.IsNone() || other.m_units.IsNone()) {
            // A plain number is a mere factor, and the result has the units of the other operand:
            // 3 * 2 mm = 6 mm.
            m_value = other.m_value * m_value;
            if (m_units.IsNone()) m_units = other.m_units;
            m_valid = m_units.IsValid();
            NotifyIfChanged(oldValue, oldUnits);
        } else {
            m_valid = false;  // length x length, density x density, count x length
        }
        return *this;
    }
    // A length or count times a density: the count of dots over that length.
    double factor;
    if (IsDensity()) {
        // The length is expressed in the density's own unit: 12 dots per mm * 2 cm gives 20 * 12 =
        // 240 dots. The factor must be taken before m_units is replaced, since it depends on the
        // old denominator.
        factor = other.ValueIn(UnitPair(m_units.denominator, Unit_None));
        m_units = UnitPair(m_units.numerator, Unit_None);
    } else {
        // Here the density is converted to the length's unit: 2 cm * 12 dots per mm gives 120 * 2
        // = 240 dots, the same as in the other order.
        factor = other.ValueIn(UnitPair(other.m_units.numerator, m_units.numerator));
        m_units = UnitPair(other.m_units.numerator, Unit_None);
    }
    m_value = factor * m_value;
    m_valid = true;
    Changed();
    return *this;
}

Quantity& Quantity::operator/=(const Quantity& other) {
    const double oldValue = m_value;
    const UnitPair oldUnits = m_units;
    const bool percent = m_units.IsPercent();
    const bool otherPercent = other.m_units.IsPercent();
    bool notify = false;
    if (percent && otherPercent) {
        // Two percentages give their plain ratio.
        m_value = m_value / other.m_value;
        m_units = UnitPair();
        notify = true;
    } else if (percent) {
        m_value = m_value / (other.m_value * 100);
        m_units = other.m_units;
        notify = true;
    } else if (otherPercent) {
        // Dividing by a percentage scales up: 10 mm / 50 % = 10 / 0.5 = 20 mm.
        m_value = m_value / (other.m_value / 100);
        notify = true;
    } else if (m_units.IsNone() || other.m_units.IsNone()) {
        m_value = m_value / other.m_value;
        if (m_units.IsNone()) m_units.Set(other.m_units.denominator, other.m_units.numerator);
    } else if (IsDensity()) {
        if (other.IsDensity()) {
            // The ratio of two densities is a plain number once both are in the same units.
            m_value = m_value / other.ValueIn(m_units);
            m_units = UnitPair();
        } else {
            m_valid = false;
        }
    } else if (other.IsDensity()) {
        // Dots over dots per length: the length, in the density's own unit.
        m_value = m_value / other.m_value;
        // For example, 240 dots / 12 dots per mm = 20 mm.
        m_units = UnitPair(other.m_units.denominator, Unit_None);
    } else if (IsCount() || m_units.numerator == Unit_None) {
        m_value = m_value / other.m_value;
        // A count over a length is a density: 240 dots / 20 mm = 12 dots per mm. A pair without a
        // numerator is taken as pixels.
        const Unit numerator = m_units.numerator == Unit_None ? Unit_Pixel : m_units.numerator;
        m_units.Set(numerator, other.m_units.numerator);
        m_valid = m_units.IsValid();
        notify = true;
    } else {
        // Two lengths give a plain ratio: 1 in / 12.7 mm = 1 / 0.5 = 2.
        m_value = m_value / other.ValueIn(m_units);
        m_units = UnitPair();
        m_valid = true;
        notify = true;
    }
    if (m_valid && m_units.numerator == m_units.denominator) m_units = UnitPair();
    // Branches that set notify tell the watchers even if the result equals the old value, as after
    // a division by 100 %.
    if (notify) {
        Changed();
    } else {
        NotifyIfChanged(oldValue, oldUnits);
    }
    return *this;
}

Quantity& Quantity::operator+=(const Quantity& other) { return AddSigned(other, 1); }

Quantity& Quantity::operator-=(const Quantity& other) { return AddSigned(other, -1); }

// Addition and subtraction share their rules; sign is +1 or -1.
Quantity& Quantity::AddSigned(const Quantity& other, double sign) {
    const bool percent = m_units.IsPercent();
    if (percent != other.m_units.IsPercent()) {
        if (percent) {
            // The percentage on the left becomes a change of the other operand, in its units: 10 %
            // + 50 mm = 50 * 1.1 = 55 mm, and 10 % - 50 mm = 45 mm.
            m_value = other.m_value * (1 + sign * m_value / 100);
            m_units = other.m_units;
        } else {
            // The percentage is taken of this value: 50 mm - 10 % = 50 - 5 = 45 mm.
            m_value = m_value + sign * m_value * other.m_value / 100;
        }
        Changed();
        return *this;
    }
    if (IsDensity() != other.IsDensity()) {
        // A density and a length cannot be added; the value stays as it was and only the flag
        // records the failure.
        m_valid = false;
        return *this;
    }
    if (m_value != 0) {
        const double x = other.ValueIn(m_units);
        if (x != 0) {
            m_value = m_value + sign * x;
            Changed();
        }
    } else if (other.m_value != 0) {
        // A zero has no unit worth keeping, so the result takes the other's: 0 in - 5 mm is -5 mm,
        // with no conversion to inches.
        m_value = sign * other.m_value;
        m_units = other.m_units;
        Changed();
    }
    m_valid = m_units.IsValid();
    return *this;
}

// The compound operator returns a reference to the temporary; returning by value copies it before
// the temporary dies.
Quantity Quantity::operator*(const Quantity& other) const { return Quantity(*this) *= other; }

Quantity Quantity::operator/(const Quantity& other) const { return Quantity(*this) /= other; }

Quantity Quantity::operator+(const Quantity& other) const { return Quantity(*this) += other; }

Quantity Quantity::operator-(const Quantity& other) const { return Quantity(*this) -= other; }

Quantity Quantity::operator*(double factor) const { return Quantity(m_value * factor, m_units); }

}  // namespace Ostrel
