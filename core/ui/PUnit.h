#pragma once

// The viewer's units of measure: codes, names and conversions. The unit preferences ("units",
// "resunits") are stored with the option-file names and read back with PUnitFromName.
enum PUnit {
    PUnit_None = 0,
    PUnit_Centimeters = 1,
    PUnit_Inches = 2,
    PUnit_Millimeters = 3,
    PUnit_Picas = 4,
    PUnit_Pixels = 5,
    PUnit_Points = 6
};

// The fixed English name of the option files; "???" for pixels, none and unknown codes, so that
// a pixel unit is never written to the preferences.
const char* PUnitName(int unit);
// The localized names from the string table ("???" for none and unknown codes). The texts live
// as long as the process.
const char* PUnitShortName(int unit);
const char* PUnitLongName(int unit);
const char* PUnitResolutionName(int unit);
// Loads the localized names once and registers them with the units library; a load that stops
// at a missing string is tried again on the next use. Always true.
bool PLoadUnitNames();

// The unit a name stands for, compared without regard to case: the English names first, then
// the localized ones; 0 for null or a name of no unit.
int PUnitFromName(const char* name);
bool PUnitIsMetric(int unit);

// value in dots per "from" unit, in dots per "to" unit.
double PConvertResolution(int to, int from, double value);
// A length in the "from" unit, in the "to" unit.
double PConvertLength(int to, int from, double value);
// A length as a whole number of pixels at the resolution (rounded); -1 when a unit is 0.
int PLengthToPixels(double resolution, int resolutionUnit, double length, int lengthUnit);
// Pixels at the resolution as a length; -1.0 when a unit is 0.
double PPixelsToLength(double resolution, int resolutionUnit, int pixels, int lengthUnit);
