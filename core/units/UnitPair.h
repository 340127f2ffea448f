#pragma once

#include <cstdint>

namespace Ostrel {

// Unit codes. The numbers are stored in settings and compared by range
// (length units are the codes from Unit_Meter up), so they never change.
enum Unit : std::int32_t {
    Unit_None = 0,
    Unit_Percent = 1,
    Unit_Pixel = 2,
    Unit_Line = 3,
    Unit_Meter = 4,
    Unit_Centimeter = 5,
    Unit_Millimeter = 6,
    Unit_Inch = 7,
    Unit_Foot = 8,
    Unit_Pica = 9,
    Unit_Point = 10,
};

// The unit of a value as numerator per denominator: (Unit_Inch, Unit_None) is
// inches, (Unit_Pixel, Unit_Inch) dots per inch, (Unit_Percent, Unit_None) a
// percentage.
struct UnitPair {
    Unit numerator = Unit_None;
    Unit denominator = Unit_None;

    constexpr UnitPair() = default;
    constexpr UnitPair(Unit num, Unit den) : numerator(num), denominator(den) {}
    constexpr explicit UnitPair(Unit num) : numerator(num) {}

    static constexpr bool IsLengthCode(Unit u) { return u >= Unit_Meter; }
    // Unsigned on purpose: a negative code is never a count unit.
    static constexpr bool IsCountCode(Unit u) { return static_cast<std::uint32_t>(u) - 1u < 3u; }
    static constexpr bool IsMetricCode(Unit u) {
        return u == Unit_Meter || u == Unit_Centimeter || u == Unit_Millimeter;
    }

    // Only a pair of two length units (length per length) is meaningless.
    constexpr bool IsValid() const { return numerator < Unit_Meter || denominator < Unit_Meter; }
    constexpr bool IsNone() const { return numerator == Unit_None && denominator == Unit_None; }
    constexpr bool IsPercent() const { return numerator == Unit_Percent && denominator == Unit_None; }
    constexpr bool IsCount() const { return IsCountCode(numerator) && denominator == Unit_None; }
    constexpr bool IsDensity() const { return IsCountCode(numerator) && IsLengthCode(denominator); }
    constexpr bool IsMetric() const { return IsMetricCode(IsDensity() ? denominator : numerator); }

    // Stores the pair only when it is valid.
    constexpr bool Set(Unit num, Unit den) {
        if (!UnitPair(num, den).IsValid()) return false;
        numerator = num;
        denominator = den;
        return true;
    }

    constexpr bool operator==(const UnitPair&) const = default;
    constexpr bool operator<(const UnitPair& other) const {
        return numerator != other.numerator ? numerator < other.numerator : denominator < other.denominator;
    }
};

const UnitPair& UnitsDotsPerInch();
const UnitPair& UnitsDotsPerMillimetre();

}  // namespace Ostrel
