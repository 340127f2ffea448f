/*
 * Evaluates a halftone spot function, chosen by name, at one point of the cell. The lookup walks a
 * single table pairing names with functions, and the exported list of names is filled from that
 * same table, so spelling and order agree. The functions keep no state and depend on their
 * arguments alone.
 */
#include <cmath>
#include <cstring>

#include "riplib/kit/screen/kit_screen.h"

// The dot shapes of the screening page, the same functions as the screen
// dictionary of init.ps, so that a screen named there and a screen set here
// place ink alike. Ink goes first where the value is highest.

namespace {

double round_dot(double x, double y) {
    x = std::fabs(x);
    y = std::fabs(y);
    if (x + y <= 1) return 1 - (x * x + y * y);
    // Mirrors the centre formula around the corner with its sign turned: (0.25, 0.25) gives 0.875,
    // (0.75, 0.75) gives -0.875.
    return (x - 1) * (x - 1) + (y - 1) * (y - 1) - 1;
}

double square_dot(double x, double y) { return -std::fmax(std::fabs(x), std::fabs(y)); }

double cross_dot(double x, double y) { return -std::fmin(std::fabs(x), std::fabs(y)); }

double diamond_dot(double x, double y) {
    x = std::fabs(x);
    y = std::fabs(y);
    if (x + y <= 0.75) return 1 - (x * x + y * y);
    // The 0.85 weight sets the axes apart: (1, 0) gives 0.15 but (0, 1) gives 0, so dots join
    // along x first.
    if (x + y <= 1.23) return 1 - (0.85 * x + y);
    return (x - 1) * (x - 1) + (y - 1) * (y - 1) - 1;
}

double ellipse_dot(double x, double y) {
    x = std::fabs(x);
    y = std::fabs(y);
    const double w = 3 * x + 4 * y - 3;
    if (w < 0) return 1 - (x * x + (y / 0.75) * (y / 0.75)) / 4;
    if (w > 1) return ((1 - x) * (1 - x) + ((1 - y) / 0.75) * ((1 - y) / 0.75)) / 4 - 1;
    // Falls from 0.5 to -0.5, between the centre's values (0.75 and up) and the corner's (-0.75
    // and down).
    return 0.5 - w;
}

double line_dot(double, double y) { return -std::fabs(y); }

double rhomboid_dot(double x, double y) { return (0.9 * std::fabs(x) + std::fabs(y)) / 2; }

// Peaks at 1 four times per cell, where x and y are each 0.25 or -0.75.
double double_dot(double x, double y) { return (std::sin(2 * M_PI * x) + std::sin(2 * M_PI * y)) / 2; }

double simple_dot(double x, double y) { return 1 - (x * x + y * y); }

struct DotShape {
    const char* name;
    double (*value)(double x, double y);
};

constexpr DotShape kDotShapes[] = {
    {"Round", round_dot},       {"Square", square_dot},    {"Cross", cross_dot},
    {"Diamond", diamond_dot},   {"Ellipse", ellipse_dot},  {"Line", line_dot},
    {"Rhomboid", rhomboid_dot}, {"DoubleDot", double_dot}, {"SimpleDot", simple_dot},
};
static_assert(sizeof(kDotShapes) / sizeof(kDotShapes[0]) == 9);

}  // namespace

const char* const kit_screen_dot_shapes[9] = {kDotShapes[0].name, kDotShapes[1].name, kDotShapes[2].name,
                                              kDotShapes[3].name, kDotShapes[4].name, kDotShapes[5].name,
                                              kDotShapes[6].name, kDotShapes[7].name, kDotShapes[8].name};

// Names match exactly, case included; on false, `*value` is left untouched.
bool kit_screen_spot_value(const char* name, double x, double y, double* value) {
    if (name == nullptr) return false;
    for (const DotShape& shape : kDotShapes) {
        if (std::strcmp(shape.name, name) == 0) {
            *value = shape.value(x, y);
            return true;
        }
    }
    return false;
}
