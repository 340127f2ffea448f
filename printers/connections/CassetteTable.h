#pragma once

// A cassette of the printer family: its name and the id the printer reports for it.
struct CassetteEntry {
    const char* name;
    int cassetteId;
};

// The built-in cassettes, in their stored order; several names may share an id, and a name is
// looked up by the first row with the id. The spot-cassette store records the count.
extern const CassetteEntry CassetteTable[];
extern const int CassetteTableCount;

// The name of the first row with the id, or null when no row has it.
const char* FindCassetteName(int cassetteId);
