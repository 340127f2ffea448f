#include "riplib/kit/screen/kit_screen.h"

#include "riplib/kit/api/kit_errors.h"

const char* const kit_screen_dot_shapes[9] = {"Round", "Square", "Cross", "Diamond", "Ellipse",
                                              "Line", "Rhomboid", "DoubleDot", "SimpleDot"};

bool kit_screen_spot_value(const char*, double, double, double*) { return false; }
kit_screen* kit_screen_new(const kit_screen_spec*, double, double, int* error) {
    *error = KIT_E_rangecheck;
    return nullptr;
}
void kit_screen_free(kit_screen*) {}
void kit_screen_lines(const kit_screen*, const uint8_t*, size_t, int, int, int, uint8_t*, size_t) {}
kit_screen_set* kit_screen_set_new(double, double) { return nullptr; }
void kit_screen_set_free(kit_screen_set*) {}
int kit_screen_set_add(kit_screen_set*, const char*, const kit_screen_spec*) { return KIT_E_VMerror; }
const kit_screen* kit_screen_set_find(kit_screen_set*, const char*, int* error) {
    *error = KIT_E_rangecheck;
    return nullptr;
}
