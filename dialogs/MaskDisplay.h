#pragma once
#include <string>

#include "core/units/UnitPair.h"
#include "printers/masks/MaskDefinition.h"

class CBitmap;
class QBXOptsDb;

// What the mask pages and the masks dialog show of the mask library: the shown names of the
// built-in masks, the sizes as text, and the preview cell.

// The built-in masks and the string that shows each.
struct MaskShownName {
    const char* name;
    unsigned stringId;
};
extern const MaskShownName kBuiltInMaskNames[6];

// shown: library name -> shown name; library: shown name -> library name. A string missing from
// the table leaves its pair out and is named in *missing (the first one); false then.
bool FillMaskNameMaps(QBXOptsDb& shown, QBXOptsDb& library, const MaskShownName* rows, int count,
                      std::string* missing = nullptr);

// "16 x 16 (1.3 x 1.3 mm)": pixels, then the size at the printer's 12 dots per millimetre in
// lengthUnit with at most one decimal.
std::string MaskSizeText(int width, int height, const Ostrel::UnitPair& lengthUnit);

// The cell of mask at these sizes into target (a 1-bit section, white 0 and black 1); target is
// emptied and null returned when the sizes cannot make a cell (a size not above 0, a shape
// larger than its cell). The cell stays in cell for the caller to read.
const MonoBitmap* RenderMaskCell(const MaskDefinition& mask, int width, int height, int shapeWidth, int shapeHeight,
                                 bool inverted, CBitmap& target, MonoBitmapPtr& cell);
