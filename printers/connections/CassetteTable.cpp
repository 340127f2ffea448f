#include "printers/connections/CassetteTable.h"

// The names of ids 10, 11 and 13 to 32 are ours; they are stored in the spot-cassette table and
// shown to the user, so they never change.
const CassetteEntry CassetteTable[] = {
    {"Cyan", 1},
    {"Magenta", 2},
    {"Yellow", 3},
    {"Black", 4},
    {"Red", 5},
    {"EG Red", 5},
    {"Green", 6},
    {"EG Green", 6},
    {"Blue", 7},
    {"EG Blue", 7},
    {"Orange", 8},
    {"White", 9},
    {"Silver", 10},
    {"Gold", 11},
    {"Gray", 12},
    {"EG Gray", 12},
    {"Light Cyan", 13},
    {"Light Magenta", 14},
    {"Light Gray", 15},
    {"Violet", 16},
    {"Brown", 17},
    {"Pink", 18},
    {"Light Blue", 19},
    {"Light Green", 20},
    {"Dark Blue", 21},
    {"Dark Green", 22},
    {"Dark Red", 23},
    {"Turquoise", 24},
    {"Beige", 25},
    {"Copper", 26},
    {"Clear", 27},
    {"Matte White", 28},
    {"Fluorescent Yellow", 29},
    {"Fluorescent Pink", 30},
    {"Fluorescent Orange", 31},
    {"Fluorescent Green", 32},
};

const int CassetteTableCount = sizeof CassetteTable / sizeof CassetteTable[0];
static_assert(sizeof CassetteTable / sizeof CassetteTable[0] == 36);

const char* FindCassetteName(int cassetteId) {
    for (const CassetteEntry& entry : CassetteTable)
        if (entry.cassetteId == cassetteId) return entry.name;
    return nullptr;
}
