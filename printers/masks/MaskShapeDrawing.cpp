/*
 * Draws a shape mask as a row of cells into a 1-bit bitmap. DrawMaskShape checks the sizes, gets
 * the bitmap, fills the background and steps a rectangle across it one cell width at a time. The
 * two circle names fill an ellipse in that rectangle; other names fill the rectangle itself, so
 * squares and stripes differ just by sw and sh. Both fill functions clip to the bitmap, which lets
 * shapes hang over its edges.
 */
#include "printers/masks/MaskDefinition.h"

#include <strings.h>

#include <algorithm>
#include <cmath>

namespace {

struct Rect {
    int left, top, right, bottom;  // right and bottom exclusive
};

// Pixels whose centre lies inside the ellipse that fills the rectangle.
void FillEllipse(MonoBitmap& bitmap, const Rect& rc, bool value) {
    const double cx = (rc.left + rc.right) / 2.0, cy = (rc.top + rc.bottom) / 2.0;
    const double rx = (rc.right - rc.left) / 2.0, ry = (rc.bottom - rc.top) / 2.0;
    if (rx <= 0 || ry <= 0) return;
    for (int y = std::max(rc.top, 0); y < std::min(rc.bottom, bitmap.GetHeight()); ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        if (dy * dy > 1) continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        // For a circle 12 wide at 2 in a cell of 16, row 2 has half = 2.4, so from = ceil(5.1) = 6
        // and to = floor(9.9) = 9.
        const int from = std::max(static_cast<int>(std::ceil(cx - half - 0.5)), std::max(rc.left, 0));
        const int to =
            std::min(static_cast<int>(std::floor(cx + half - 0.5)), std::min(rc.right, bitmap.GetWidth()) - 1);
        for (int x = from; x <= to; ++x) bitmap.SetPixel(x, y, value);
    }
}

void FillRect(MonoBitmap& bitmap, const Rect& rc, bool value) {
    for (int y = std::max(rc.top, 0); y < std::min(rc.bottom, bitmap.GetHeight()); ++y)
        for (int x = std::max(rc.left, 0); x < std::min(rc.right, bitmap.GetWidth()); ++x) bitmap.SetPixel(x, y, value);
}

}  // namespace

MonoBitmap* DrawMaskShape(const std::string& name, int w, int h, int sw, int sh, bool inverted, MonoBitmapPtr& reusable,
                          uint8_t** bits) {
    if (name.empty() || w <= 0 || h <= 0 || sw > w || sh > h || sw < 0 || sh < 0) return nullptr;
    const int r = MaskRowRepeat(w);
    const bool offsetCircle = strcasecmp(name.c_str(), "Offset circle") == 0;
    // The offset circle's rows are packed hexagonally: a cell of sqrt(3) times the height holds
    // one full row and the halves of the rows above and below.
    const long long height = offsetCircle ? static_cast<long long>(std::sqrt(3.0) * h) : h;
    // Checked on the taller height, before it is narrowed to int and before r * w is computed.
    if (!MaskCellFits(w, height)) return nullptr;
    MonoBitmap* cell = PrepareMaskCellBitmap(r * w, static_cast<int>(height), reusable, bits);
    if (!cell) return nullptr;

    const bool background = inverted, shape = !inverted;
    const bool ellipse = offsetCircle || strcasecmp(name.c_str(), "Circle") == 0;
    cell->Fill(background);
    const int x0 = (w - sw) / 2, y0 = (h - sh) / 2;
    auto drawRow = [&](int x, int y) {
        Rect rc{x, y, x + sw, y + sh};
        do {
            if (ellipse) FillEllipse(*cell, rc, shape);
            else FillRect(*cell, rc, shape);
            rc.left += w;
            rc.right += w;
        } while (rc.left < cell->GetWidth());
    };
    drawRow(x0, y0);
    if (offsetCircle) {
        const int H = static_cast<int>(height);
        // For w = 26 and sw = 19 this row starts at 3 - 13 = -10. The 104-pixel bitmap then shows
        // the last 9 columns of a circle at its left edge and the first 10 at its right, which
        // join when the pattern repeats.
        drawRow(x0 - w / 2, y0 + H / 2);
        drawRow(x0 - w / 2, y0 - H / 2);
    }
    return cell;
}
