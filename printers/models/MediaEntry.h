#pragma once
#include "core/units/Dimension.h"

// One medium a printer model offers: its name in the string table and its size (width x length
// in millimetres). The listed media are the printer's rolls (standard); a caller may make a
// custom size of its own, which has no name.
struct MediaEntry {
    MediaEntry() = default;
    MediaEntry(int nameId, const Ostrel::Dimension& size, bool standard)
        : nameId(nameId), size(size), standard(standard) {}

    int nameId = -1;
    Ostrel::Dimension size;
    bool standard = false;
};
