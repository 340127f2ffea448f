/*
 * Maps English unit names and abbreviations to unit codes by searching a fixed table from front to
 * back.
 */
#include "core/units/PUnitCode.h"

#include <strings.h>

int PUnitFromEnglishName(const char* name) {
    if (!name) return PUnit_None;
    static const struct {
        const char* name;
        int unit;
    } kEnglish[] = {{"centimeters", 1}, {"centimeter", 1}, {"cms", 1},    {"cm", 1},
                    {"millimeters", 3}, {"millimeter", 3}, {"mms", 3},    {"mm", 3},
                    {"picas", 4},       {"pica", 4},       {"points", 6}, {"point", 6},
                    {"inches", 2},      {"inch", 2},       {"ins", 2},    {"in", 2}};
    // Whole names are compared, so 'c' or 'cm' with a trailing blank falls through to PUnit_None.
    for (const auto& english : kEnglish)
        if (strcasecmp(name, english.name) == 0) return english.unit;
    return PUnit_None;
}
