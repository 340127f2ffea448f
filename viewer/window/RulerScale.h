#pragma once

#include <string>

// A ruler's scale: the step between labels for a unit and the screen pixels one unit takes,
// the fine-tick pattern of that step, and the labels' text.
struct RulerStep {
    double pixels = 0.0;    // S: screen pixels between labels
    double value = 0.0;     // V: units between labels
    double decade = 1.0;    // p
    double mantissa = 0.0;  // m
    bool valid = false;     // false: no step (no unit, or a scale that has none)
};

// unit a PUnit, unitPixels the screen pixels per unit (resolution times zoom).
RulerStep RulerLabelStep(int unit, double unitPixels);
// The tick pattern's number (1 to 12) for the step, 0 for none.
int RulerTickPattern(int unit, const RulerStep& step);
// The pattern's digits, each one tick of length 2d + 1; empty for none.
const char* RulerPatternText(int pattern);
// The label of a value: no trailing zeros or separator, and never a minus zero.
std::string RulerLabel(double value);
