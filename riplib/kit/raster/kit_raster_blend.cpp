// The blend functions, on light (0 black .. 1 white), turned to ink and back.
#include <algorithm>
#include <cmath>

#include "riplib/kit/raster/kit_raster_composite.h"

namespace kitraster {

namespace {

// The source picks the branch: up to 0.5 it multiplies by 2s, above that it screens with 2s - 1.
// Backdrop 0.5 under source 0.75 gives 0.5 + 0.5 - 0.25 = 0.75.
double hard_light(double b, double s) { return s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1); }

double soft_light(double b, double s) {
    if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
    // The polynomial and the root meet at b = 0.25, where both give 0.5, so the curve has no step.
    const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
    return b + (2 * s - 1) * (d - b);
}

// The separable blend functions of backdrop b and source s.
double blend_light(int mode, double b, double s) {
    switch (mode) {
    case KIT_BLEND_MULTIPLY: return b * s;
    case KIT_BLEND_SCREEN: return b + s - b * s;
    // Hard light with its arguments swapped, so the backdrop picks the branch.
    case KIT_BLEND_OVERLAY: return hard_light(s, b);
    case KIT_BLEND_DARKEN: return std::min(b, s);
    case KIT_BLEND_LIGHTEN: return std::max(b, s);
    case KIT_BLEND_COLOR_DODGE:
        // Tested before the source, so a black backdrop stays black even where s is 1; the next
        // test keeps 1 - s from dividing by zero.
        if (b <= 0) return 0;
        return s >= 1 ? 1 : std::min(1.0, b / (1 - s));
    case KIT_BLEND_COLOR_BURN:
        if (b >= 1) return 1;
        return s <= 0 ? 0 : 1 - std::min(1.0, (1 - b) / s);
    case KIT_BLEND_HARD_LIGHT: return hard_light(b, s);
    case KIT_BLEND_SOFT_LIGHT: return soft_light(b, s);
    case KIT_BLEND_DIFFERENCE: return std::fabs(b - s);
    case KIT_BLEND_EXCLUSION: return b + s - 2 * b * s;
    default: return s;
    }
}

struct Rgb {
    double c[3];
};

double lum(const Rgb& x) { return 0.3 * x.c[0] + 0.59 * x.c[1] + 0.11 * x.c[2]; }

// Pulls channels outside 0..1 towards the luminosity, which stays the same: (1.2, 0.2, 0.2) has
// 0.5 and becomes about (1, 0.286, 0.286).
Rgb clip_colour(Rgb x) {
    const double l = lum(x);
    const double n = std::min({x.c[0], x.c[1], x.c[2]}), m = std::max({x.c[0], x.c[1], x.c[2]});
    for (double& v : x.c) {
        if (n < 0) v = l + (v - l) * l / (l - n);
        if (m > 1) v = l + (v - l) * (1 - l) / (m - l);
    }
    return x;
}

Rgb set_lum(Rgb x, double l) {
    // The weights in lum add up to 1, so adding d to each channel moves the luminosity by exactly
    // d.
    const double d = l - lum(x);
    for (double& v : x.c) v += d;
    return clip_colour(x);
}

double sat(const Rgb& x) { return std::max({x.c[0], x.c[1], x.c[2]}) - std::min({x.c[0], x.c[1], x.c[2]}); }

Rgb set_sat(Rgb x, double s) {
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return x.c[a] < x.c[b]; });
    double& lo = x.c[order[0]];
    double& mid = x.c[order[1]];
    double& hi = x.c[order[2]];
    if (hi > lo) {
        // Must come before hi and lo are overwritten, as it reads both. With s = 0.3, (0.2, 0.5,
        // 0.8) becomes (0, 0.15, 0.3).
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        mid = hi = 0;
    }
    lo = 0;
    return x;
}

Rgb blend_rgb(int mode, const Rgb& b, const Rgb& s) {
    switch (mode) {
    case KIT_BLEND_HUE: return set_lum(set_sat(s, sat(b)), lum(b));
    case KIT_BLEND_SATURATION: return set_lum(set_sat(b, sat(s)), lum(b));
    case KIT_BLEND_COLOR: return set_lum(s, lum(b));
    default: return set_lum(b, lum(s));
    }
}

int to_ink(double light) { return int(std::lround(std::clamp(1 - light, 0.0, 1.0) * 255)); }
double to_light(int ink) { return 1 - ink / 255.0; }

}  // namespace

int BlendInk(int mode, int backdrop, int source) {
    // Modes past the separable ones leave the source as it is; BlendProcess blends those across
    // the colorants together.
    if (mode == KIT_BLEND_NORMAL || mode > KIT_BLEND_EXCLUSION) return source;
    return to_ink(blend_light(mode, to_light(backdrop), to_light(source)));
}

void BlendProcess(int mode, int n, const int* backdrop, int* source) {
    if (n >= 3) {
        Rgb b, s;
        for (int i = 0; i < 3; ++i) {
            b.c[i] = to_light(backdrop[i]);
            s.c[i] = to_light(source[i]);
        }
        const Rgb r = blend_rgb(mode, b, s);
        for (int i = 0; i < 3; ++i) source[i] = to_ink(r.c[i]);
        // The fourth colorant takes no part in the RGB blend: it stays the backdrop's, except
        // under luminosity, which keeps the source's.
        if (n == 4 && mode != KIT_BLEND_LUMINOSITY) source[3] = backdrop[3];
        return;
    }
    // A gray page: its one colorant is all luminosity.
    if (n == 1 && mode != KIT_BLEND_LUMINOSITY) source[0] = backdrop[0];
}

}  // namespace kitraster
