/*
 * Chooses how a ruler is labelled and ticked at a given scale. RulerLabelStep finds a step whose
 * labels lie far enough apart; RulerTickPattern takes that step with the same unit and picks a
 * pattern number, which RulerPatternText turns into digits. The functions keep no state between
 * calls, and an invalid step passes through as pattern 0 and an empty text.
 */
#include "viewer/window/RulerScale.h"

#include <cmath>

#include "core/base/LocaleNumber.h"
#include "core/ui/PUnit.h"

namespace {

constexpr double kLeast = 32.0;  // the least label step in pixels
// Four times kLeast, so a step that had to be cut stays wide enough: Halving leaves more than 64
// pixels, and Metric, whose largest cut is from 1/2 to 1/5, more than 51.
constexpr double kMost = 128.0;  // the most a fine step may take
// Beyond this the search gives up: a scale this coarse shows nothing useful.
constexpr double kLargestDecade = 1e15;

// The first of m x p (m in mantissas, p = 1, 10, 100, ...) whose step takes at least kLeast.
RulerStep FirstDecadeStep(double u, const double* mantissas, int count, double decade = 1.0) {
    RulerStep s;
    // With mantissas 1, 2, 5 and u = 3, the products up to 1 x 10 give at most 30 pixels and 2 x
    // 10 gives 60: value 20, mantissa 2, decade 10.
    for (double p = decade; p <= kLargestDecade; p *= 10)
        for (int i = 0; i < count; ++i)
            if (mantissas[i] * p * u >= kLeast) {
                s.value = mantissas[i] * p;
                s.pixels = s.value * u;
                s.decade = p;
                s.mantissa = mantissas[i];
                s.valid = true;
                return s;
            }
    return s;
}

RulerStep Fine(double u, double value) {
    RulerStep s;
    s.value = value;
    s.pixels = value * u;
    // The decade stays 1 and the mantissa carries the whole value; RulerTickPattern relies on this
    // to tell these steps from those of larger decades.
    s.decade = 1.0;
    s.mantissa = value;
    s.valid = true;
    return s;
}

// From 1 down by halves until a step takes at most kMost.
RulerStep Halving(double u) {
    double v = 1.0;
    while (v * u > kMost) v /= 2;
    return Fine(u, v);
}

// From 1 down through 1/2, 1/5, 1/10, 1/20, ... until a step takes at most kMost.
RulerStep Metric(double u) {
    if (u <= kMost) return Fine(u, 1.0);
    // At u = 300 a half takes 150 pixels, too many, and a fifth takes 60, so the step is 0.2.
    for (double m = 1.0;;) {
        if (m / 2 * u <= kMost) return Fine(u, m / 2);
        if (m / 5 * u <= kMost) return Fine(u, m / 5);
        m /= 10;
        if (m * u <= kMost) return Fine(u, m);
    }
}

constexpr double kOneTwoFive[] = {1, 2, 5};

}  // namespace

RulerStep RulerLabelStep(int unit, double u) {
    // The negated test also turns away NaN; an infinite scale would keep Metric looping without
    // end.
    if (!(u > 0) || !std::isfinite(u)) return {};
    switch (unit) {
    case PUnit_Centimeters:
    case PUnit_Millimeters: return u <= kLeast ? FirstDecadeStep(u, kOneTwoFive, 3) : Metric(u);
    case PUnit_Inches: return u <= kLeast ? FirstDecadeStep(u, kOneTwoFive, 3) : Halving(u);
    case PUnit_Picas:
    case PUnit_Points: {
        if (u > kLeast) return Halving(u);
        constexpr double kSmall[] = {1, 3, 6, 12};
        for (double m : kSmall)
            if (m * u >= kLeast) return Fine(u, m);
        // Reached only when 12 units take less than 32 pixels: u = 1 gives a step of 36, u = 0.1
        // one of 360.
        constexpr double kLarge[] = {36, 72, 144};
        return FirstDecadeStep(u, kLarge, 3);
    }
    case PUnit_Pixels: return u >= kLeast ? Fine(u, 1.0) : FirstDecadeStep(u, kOneTwoFive, 3);
    default: return {};
    }
}

int RulerTickPattern(int unit, const RulerStep& s) {
    if (!s.valid) return 0;
    const int px = static_cast<int>(s.pixels);
    const double m = s.mantissa, p = s.decade;
    switch (unit) {
    case PUnit_Centimeters:
    case PUnit_Millimeters:
        if (m < 1) return px >= 37 ? 5 : 1;
        if (m == 1) return px >= 37 ? 2 : 1;
        if (m == 2) return px < 37 ? 3 : 2;
        if (m == 5) return px >= 37 ? 5 : 1;
        return 0;
    case PUnit_Inches:
        // Steps below 5 inches get ticks that halve repeatedly, into 4, 8 or 16 parts; 5 and the
        // larger decades go on to the rules after this block.
        if (p == 1 && m < 5) {
            if (m < 1) return 7;
            if (m == 1) return px < 37 ? 3 : px >= 48 ? 7 : 6;
            if (m == 2) return px >= 37 ? 6 : 3;
            return 0;
        }
        if (m == 1) return px >= 44 ? 2 : 1;
        if (m == 2) return px < 37 ? 3 : 2;
        if (m == 5) return px >= 37 ? 5 : 1;
        return 0;
    case PUnit_Picas:
    case PUnit_Points:
        if (p > 1) {
            if (m == 36) return px >= 37 ? 5 : 1;
            if (m == 72) return px >= 37 ? 2 : 1;
            if (m == 144) return px < 37 ? 3 : 2;
            return 0;
        }
        if (m <= 1) return px < 37 ? 3 : px >= 48 ? 7 : 6;
        // Over three units, two ticks mark whole units, five mark halves and eleven mark quarters,
        // as the room grows.
        if (m == 3) return px < 37 ? 8 : px < 44 ? 12 : 11;
        if (m == 6) return 9;
        if (m == 36) return px < 37 ? 12 : 11;
        if (m == 72) return 9;
        if (unit == PUnit_Picas) {
            if (m == 12) return px >= 37 ? 10 : 3;
            if (m == 144) return 3;
        } else {
            if (m == 12) return px < 37 ? 3 : px < 44 ? 12 : 10;
            if (m == 144) return px < 37 ? 3 : px >= 44 ? 7 : 6;
        }
        return 0;
    case PUnit_Pixels:
        if (m == 1) return px >= 44 ? 2 : 1;
        if (m == 2) return px < 37 && p == 1 ? 4 : px < 44 ? 3 : 2;
        if (m == 5) return p == 1 ? 1 : px >= 44 ? 5 : 1;
        return 0;
    default: return 0;
    }
}

const char* RulerPatternText(int pattern) {
    static const char* const kPatterns[] = {
        "",   "1111",  "111121111",   "121",         "1",    "121212121", "1213121", "121312141213121",
        "11", "11211", "11211311211", "12131213121", "12121"};
    return pattern >= 1 && pattern <= 12 ? kPatterns[pattern] : "";
}

std::string RulerLabel(double value) {
    std::string text = FormatLocaleNumber(value, "%.13lf");
    // Whatever the locale's sign, a label that is all zeros reads "0".
    bool zero = true;
    // The text is searched, not the value compared with 0, because a value such as -1e-14 is not
    // zero yet prints as zeros at 13 decimals.
    for (char c : text) zero = zero && !(c >= '1' && c <= '9');
    return zero ? "0" : text;
}
