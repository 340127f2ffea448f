#pragma once

// The codes of the program's units of measure, as the unit preferences ("units", "resunits")
// store them by their option-file names.
enum PUnit {
    PUnit_None = 0,
    PUnit_Centimeters = 1,
    PUnit_Inches = 2,
    PUnit_Millimeters = 3,
    PUnit_Picas = 4,
    PUnit_Pixels = 5,
    PUnit_Points = 6
};

// The unit an English name or abbreviation stands for ("centimeters", "cm", "Inch"), compared
// without regard to case; 0 for null or a name of no unit. The pixel unit has no English entry.
int PUnitFromEnglishName(const char* name);
