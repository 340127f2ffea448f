/*
 * Names the viewer's units of measure and converts lengths and resolutions between them. One
 * table, indexed by unit code, holds the file names, the string ids and the factors per inch that
 * conversions use unless both units are metric. The localized texts sit in a single static array,
 * which PLoadUnitNames fills under a lock and also registers with the units library. LocalizedName
 * and PUnitFromName call it before they read a text.
 */
#include "core/ui/PUnit.h"

#include <strings.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "core/ui/CStringLoader.h"
#include "core/units/UnitRegistry.h"

namespace {

constexpr const char* kUnknown = "???";

// The texts of strings 142 to 151 and 441 to 446, in this order.
constexpr UINT kStringIds[] = {142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 441, 442, 443, 444, 445, 446};
constexpr int kStringCount = sizeof kStringIds / sizeof kStringIds[0];

CString* UnitStrings() {
    static CString strings[kStringCount];
    return strings;
}

// Returns a reference into the static array, so the pointer LocalizedName takes from it stays
// usable after the call.
const CString& Text(UINT id) {
    for (int i = 0; i < kStringCount; ++i)
        if (kStringIds[i] == id) return UnitStrings()[i];
    return UnitStrings()[0];  // not reached: every id used is in the table
}

struct UnitRow {
    const char* fileName;
    UINT shortName, longName, resolutionName;
    double perInch;  // 0: the unit does not convert through inches
};

// Indexed by unit code.
constexpr UnitRow kUnits[] = {
    {kUnknown, 0, 0, 0, 0},        {"centimeters", 142, 142, 442, 2.54},
    {"inches", 144, 148, 441, 0},  {"millimeters", 143, 143, 443, 25.4},
    {"picas", 145, 149, 444, 6},   {kUnknown, 146, 150, 445, 0},
    {"points", 147, 151, 446, 72},
};

// Accepts codes 1 to 6 only, which keeps the index inside kUnits; entry 0 merely holds the place
// of PUnit_None.
const UnitRow* Row(int unit) { return unit > 0 && unit <= PUnit_Points ? &kUnits[unit] : nullptr; }

// The member pointer picks the column with the string id, so the three public name functions share
// this body.
const char* LocalizedName(int unit, UINT UnitRow::*which) {
    const UnitRow* row = Row(unit);
    if (!row) return kUnknown;
    PLoadUnitNames();
    return Text(row->*which).GetString();
}

// Render threads and the user-interface thread may both be first to need the names.
std::mutex& LoadLock() {
    static std::mutex lock;
    return lock;
}

// PLoadUnitNames calls this with LoadLock held, so texts are read through Text. LocalizedName
// would take the same non-recursive mutex again.
void RegisterLocalizedNames() {
    using namespace Ostrel;
    const struct {
        UnitPair units;
        UINT id;
    } shortNames[] = {{UnitPair(Unit_Centimeter), 142},
                      {UnitPair(Unit_Millimeter), 143},
                      {UnitPair(Unit_Pixel, Unit_Centimeter), 442},
                      {UnitPair(Unit_Pixel, Unit_Millimeter), 443},
                      {UnitPair(Unit_Pixel, Unit_Inch), 441}};
    for (const auto& name : shortNames) RegisterUnitName(name.units, Text(name.id), nullptr, true);
    const struct {
        UnitPair units;
        UINT singular, plural;  // plural 0: none
    } longNames[] = {{UnitPair(Unit_Inch), 144, 148},           {UnitPair(Unit_Pica), 145, 149},
                     {UnitPair(Unit_Pixel), 146, 150},          {UnitPair(Unit_Point), 147, 151},
                     {UnitPair(Unit_Pixel, Unit_Pica), 444, 0}, {UnitPair(Unit_Pixel, Unit_Point), 446, 0}};
    for (const auto& name : longNames)
        RegisterUnitLongName(name.units, Text(name.singular), name.plural ? Text(name.plural).GetString() : nullptr,
                             true);
}

// Moves a result that lies within 1e-9 of a whole number onto it, so that conversions there and
// back (2.54 cm to 1 inch) give whole numbers again.
double Snap(double value) {
    // A whole number differs by 0 from both floor and ceiling and falls through unchanged, while
    // 0.9999999999 is moved up to 1.
    const double below = std::floor(value);
    if (value - below > 0 && value - below < 1e-9) return below;
    const double above = std::ceil(value);
    if (above - value > 0 && above - value < 1e-9) return above;
    return value;
}

// Inches have 0 in the table and get their correct factor of 1 here.
double PerInch(int unit) {
    const UnitRow* row = Row(unit);
    return row && row->perInch > 0 ? row->perInch : 1.0;
}

// A value per unit (resolution) or in units (length), from one unit into another.
double Convert(int to, int from, double value, bool resolution) {
    // The same unit returns the value as it is, without passing through Snap.
    if (to == from) return value;
    if (PUnitIsMetric(to) && PUnitIsMetric(from)) {
        const bool toMillimetres = to == PUnit_Millimeters;
        // Lengths and resolutions scale in opposite directions: 2.5 cm is 25 mm, but 100 dots per
        // centimetre are 10 per millimetre.
        return Snap(toMillimetres != resolution ? value * 10 : value / 10);
    }
    // Through inches; pixels are taken as if they were inches on the way in.
    double inches = resolution ? value * PerInch(from) : value / PerInch(from);
    if (to == PUnit_Pixels) return 1.0;
    // As a length, 36 points are 0.5 inch and so 1.27 cm; as a resolution, 300 per inch is divided
    // by 2.54, giving about 118.11 per centimetre.
    return Snap(resolution ? inches / PerInch(to) : inches * PerInch(to));
}

}  // namespace

const char* PUnitName(int unit) {
    const UnitRow* row = Row(unit);
    return row ? row->fileName : kUnknown;
}

const char* PUnitShortName(int unit) { return LocalizedName(unit, &UnitRow::shortName); }
const char* PUnitLongName(int unit) { return LocalizedName(unit, &UnitRow::longName); }
const char* PUnitResolutionName(int unit) { return LocalizedName(unit, &UnitRow::resolutionName); }

bool PLoadUnitNames() {
    std::lock_guard<std::mutex> hold(LoadLock());
    // 446 is the last id in kStringIds and LoadTable stops at the first failure, so this text is
    // filled only after all the others.
    if (!Text(446).IsEmpty()) return true;
    std::vector<CStringLoader::Entry> entries;
    for (int i = 0; i < kStringCount; ++i) entries.emplace_back(&UnitStrings()[i], kStringIds[i]);
    CStringLoader::LoadTable(nullptr, entries.data(), kStringCount);
    RegisterLocalizedNames();
    return true;
}

int PUnitFromName(const char* name) {
    if (!name) return PUnit_None;
    static const struct {
        const char* name;
        int unit;
    } kEnglish[] = {{"centimeters", 1}, {"centimeter", 1}, {"cms", 1},    {"cm", 1},
                    {"millimeters", 3}, {"millimeter", 3}, {"mms", 3},    {"mm", 3},
                    {"picas", 4},       {"pica", 4},       {"points", 6}, {"point", 6},
                    {"inches", 2},      {"inch", 2},       {"ins", 2},    {"in", 2}};
    // The English names are tried before anything is loaded, so names written by PUnitName are
    // recognized without the string table.
    for (const auto& english : kEnglish)
        if (strcasecmp(name, english.name) == 0) return english.unit;
    // The pixel unit has no English entry: it is only found by its localized names.
    PLoadUnitNames();
    static const struct {
        UINT id;
        int unit;
    } kLocalized[] = {{148, 2}, {144, 2}, {143, 3}, {149, 4}, {145, 4},
                      {142, 1}, {151, 6}, {147, 6}, {150, 5}, {146, 5}};
    for (const auto& localized : kLocalized) {
        const CString& text = Text(localized.id);
        // Empty texts are skipped, or an empty name would match a string that has not been loaded.
        if (!text.IsEmpty() && strcasecmp(name, text) == 0) return localized.unit;
    }
    return PUnit_None;
}

bool PUnitIsMetric(int unit) { return unit == PUnit_Centimeters || unit == PUnit_Millimeters; }

double PConvertResolution(int to, int from, double value) { return Convert(to, from, value, true); }
double PConvertLength(int to, int from, double value) { return Convert(to, from, value, false); }

int PLengthToPixels(double resolution, int resolutionUnit, double length, int lengthUnit) {
    if (resolutionUnit == PUnit_None || lengthUnit == PUnit_None) return -1;
    // The length is brought into the resolution's unit first, and adding 0.5 makes the cast round
    // positive results: 2.54 cm at 300 per inch is 1 inch, and 300.5 is cut to 300.
    return static_cast<int>(PConvertLength(resolutionUnit, lengthUnit, length) * resolution + 0.5);
}

double PPixelsToLength(double resolution, int resolutionUnit, int pixels, int lengthUnit) {
    if (resolutionUnit == PUnit_None || lengthUnit == PUnit_None) return -1.0;
    // The division gives a length in the resolution's unit, which is then converted: 150 pixels at
    // 300 per inch are 0.5 inch, or 1.27 cm.
    return PConvertLength(lengthUnit, resolutionUnit, pixels / resolution);
}
