/*
 * Names the unit pairs used across the tests. Being constexpr, they are ready before any table
 * with static storage is built from them, and each including source file gets its own copy without
 * link conflicts.
 */
#pragma once

#include "core/units/UnitPair.h"

// The unit pairs the tests speak of, by their usual names.
namespace tess_test::units {

using Ostrel::UnitPair;

constexpr UnitPair kNone;
constexpr UnitPair kPercent(Ostrel::Unit_Percent);
constexpr UnitPair kPixel(Ostrel::Unit_Pixel);
constexpr UnitPair kMm(Ostrel::Unit_Millimeter);
constexpr UnitPair kCm(Ostrel::Unit_Centimeter);
constexpr UnitPair kM(Ostrel::Unit_Meter);
constexpr UnitPair kInch(Ostrel::Unit_Inch);
constexpr UnitPair kFoot(Ostrel::Unit_Foot);
constexpr UnitPair kPica(Ostrel::Unit_Pica);
constexpr UnitPair kPoint(Ostrel::Unit_Point);
// Numerator first, then denominator: dots per inch.
constexpr UnitPair kDpi(Ostrel::Unit_Pixel, Ostrel::Unit_Inch);
constexpr UnitPair kDpmm(Ostrel::Unit_Pixel, Ostrel::Unit_Millimeter);
constexpr UnitPair kDpcm(Ostrel::Unit_Pixel, Ostrel::Unit_Centimeter);
constexpr UnitPair kLpi(Ostrel::Unit_Line, Ostrel::Unit_Inch);

}  // namespace tess_test::units
