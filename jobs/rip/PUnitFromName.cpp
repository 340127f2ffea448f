/*
 * Maps a plural unit name, in upper or lower case, to its unit code through a small table; null
 * and unlisted names such as "inch" give PUnit_None.
 */
#include "jobs/rip/PUnitFromName.h"

#include <strings.h>

int PUnitFromName(const char* name) {
    static const struct {
        const char* name;
        int unit;
    } kUnits[] = {{"centimeters", PUnit_Centimeters}, {"inches", PUnit_Inches},
                  {"millimeters", PUnit_Millimeters}, {"picas", PUnit_Picas},
                  {"pixels", PUnit_Pixels},           {"points", PUnit_Points}};
    if (!name) return PUnit_None;
    for (const auto& u : kUnits)
        if (strcasecmp(name, u.name) == 0) return u.unit;
    return PUnit_None;
}
