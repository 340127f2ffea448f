#pragma once

// The viewer's unit codes of the unit names, compared without regard to case: 1 centimetres,
// 2 inches, 3 millimetres, 4 picas, 5 pixels, 6 points; 0 for any other name or null.
enum PUnit {
    PUnit_None = 0,
    PUnit_Centimeters = 1,
    PUnit_Inches = 2,
    PUnit_Millimeters = 3,
    PUnit_Picas = 4,
    PUnit_Pixels = 5,
    PUnit_Points = 6
};

int PUnitFromName(const char* name);
