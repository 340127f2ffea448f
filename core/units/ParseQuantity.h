#pragma once

#include <string_view>

#include "core/units/UnitPair.h"

namespace Ostrel {

// Reads '25.4mm', '1 1/2 in', '300 dots per inch' and the like, always with '.'
// as the decimal point. An empty text is 0 in the default pair. Without a
// number the result is false and value and units are untouched; with unknown
// unit words the number is stored, the units are the defaults and the result
// is false. The default pair applies when the text names no unit.
bool ParseQuantity(std::string_view text, double& value, UnitPair& units, Unit defaultNumerator,
                   Unit defaultDenominator);
bool ParseQuantity(std::string_view text, double& value, UnitPair& units, const UnitPair& defaults);
bool ParseQuantity(std::wstring_view text, double& value, UnitPair& units, Unit defaultNumerator,
                   Unit defaultDenominator);
bool ParseQuantity(std::wstring_view text, double& value, UnitPair& units, const UnitPair& defaults);

}  // namespace Ostrel
