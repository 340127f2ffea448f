#pragma once
#include "printers/masks/MonoBitmap.h"

#include <string>
#include <vector>

struct MaskShapeSize {
    int width = 0;
    int height = 0;
    bool offset_printing = false;
    bool offset_printing_inverted = true;
    // Written at the next save (sizes the user added or that came from the registry).
    bool modified = false;
};

struct MaskSize {
    int width = 0;
    int height = 0;
    std::vector<MaskShapeSize> shapes;
};

// A named printing mask: a shape drawn at each size, or a bitmap stretched into the cell.
class MaskDefinition {
  public:
    enum Type { kShape = 0, kImported = 1, kBuiltInBitmap = 2 };

    MaskDefinition(const char* name, int type);
    // A bitmap mask owning its bitmap: imported when fileName is not empty, else built in.
    MaskDefinition(MonoBitmapPtr bitmap, const std::string& fileName);

    // Appends a shape size to the last mask size w x h, or to a new one.
    void AddSize(int w, int h, int sw, int sh, bool offset_printing, bool offset_printing_inverted, bool modified);
    // One row of cells of the mask at w x h with the shape sw x sh: a 1-bit bitmap (index 0
    // white, 1 black) of the mask height whose width is w repeated the fewest times that makes
    // a multiple of 8. The reusable bitmap is redrawn when it has that size (and bits is then
    // null), else a new bitmap is made and bits points at its pixels. Null for sizes that are
    // not above 0 or a shape larger than its cell.
    MonoBitmap* Render(int w, int h, int sw, int sh, bool inverted, MonoBitmapPtr& reusable, uint8_t** bits) const;

    // The same mask sizes, width and height in the same order (shape sizes are not compared).
    bool HasSameMaskSizes(const MaskDefinition& other) const;

    int m_type;
    std::string m_name;
    std::vector<MaskSize> m_sizes;
    std::string m_fileName;
    MonoBitmapPtr m_bitmap;
};

// Whether the row of cells of width w by height rows that Render draws is small enough to
// allocate: mask sizes come from job options and must not exhaust memory.
bool MaskCellFits(int w, long long height);
// The bitmap of w repeated r times by height h for Render; reused when it has that size. Null
// when it cannot be allocated.
MonoBitmap* PrepareMaskCellBitmap(int w, int height, MonoBitmapPtr& reusable, uint8_t** bits);
// The number of side-by-side cells of width w that fill whole bytes.
int MaskRowRepeat(int w);
// Draws the named shape (see Render) into a row of cells.
MonoBitmap* DrawMaskShape(const std::string& name, int w, int h, int sw, int sh, bool inverted, MonoBitmapPtr& reusable,
                          uint8_t** bits);
