/*
 * Turns mask data into what a dialog shows: lookups between library and shown names, a size text
 * and a 1-bit preview bitmap. The functions share no state; the maps and the bitmap are the
 * caller's objects, filled in place.
 */
#include "dialogs/MaskDisplay.h"

#include <cstring>

#include "core/base/StringResource.h"
#include "core/options/QBXOptsDb.h"
#include "core/units/Dimension.h"
#include "platform/mfc/GdiObjects.h"

const MaskShownName kBuiltInMaskNames[6] = {
    {"Circle", 785},          {"Offset circle", 786},     {"Square", 787},
    {"Vertical stripe", 788}, {"Horizontal stripe", 789}, {"Optimized (Color Offset OFF)", 880},
};

bool FillMaskNameMaps(QBXOptsDb& shown, QBXOptsDb& library, const MaskShownName* rows, int count,
                      std::string* missing) {
    if (!shown.IsValid()) shown.Create();
    if (!library.IsValid()) library.Create();
    bool all = true;
    for (int i = 0; i < count; ++i) {
        if (shown.SetStringRes(rows[i].name, rows[i].stringId) != 1) {
            if (all && missing) *missing = rows[i].name;
            all = false;
            continue;
        }
        // The key is the text read back from shown, so a name picked on screen leads back to its
        // library name. A row whose string was not found never gets here and stays out of this
        // map.
        library.SetString(shown.GetString(rows[i].name, ""), rows[i].name);
    }
    return all;
}

std::string MaskSizeText(int width, int height, const Ostrel::UnitPair& lengthUnit) {
    // At 12 dots per millimetre a 16 pixel side is 16 / 12 = 1.33 mm, which one decimal shows as
    // 1.3.
    const double dotsPerMm = Ostrel::GetDefaultRasterResolution().ValueIn(Ostrel::UnitsDotsPerMillimetre());
    const Ostrel::Dimension size(width / dotsPerMm, height / dotsPerMm, Ostrel::Unit_Millimeter, Ostrel::Unit_None);
    char text[160];
    std::snprintf(text, sizeof text, "%d x %d (%s)", width, height, size.Format(lengthUnit, " x ", 1, true).c_str());
    return text;
}

const MonoBitmap* RenderMaskCell(const MaskDefinition& mask, int width, int height, int shapeWidth, int shapeHeight,
                                 bool inverted, CBitmap& target, MonoBitmapPtr& cell) {
    // Emptied before rendering, so a refused size leaves no earlier picture behind and Attach
    // below finds no bitmap in its way.
    target.DeleteObject();
    uint8_t* bits = nullptr;
    const MonoBitmap* drawn = mask.Render(width, height, shapeWidth, shapeHeight, inverted, cell, &bits);
    if (!drawn) return nullptr;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = drawn->GetWidth();
    info.header.biHeight = -drawn->GetHeight();  // top row first, as the cell
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colours[0] = {255, 255, 255, 0};
    info.colours[1] = {0, 0, 0, 0};
    void* section = nullptr;
    HBITMAP handle =
        ::CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &section, nullptr, 0);
    // Without a section the drawn cell is still returned while target stays empty, so a non-null
    // result speaks for the cell and not for target.
    if (!handle || !section) return drawn;
    // One block copy relies on the cell's rows having the stride of a 1-bit section, which is
    // padded to four bytes: a row of 40 pixels takes 8.
    std::memcpy(section, drawn->GetBits(), static_cast<size_t>(drawn->GetStride()) * drawn->GetHeight());
    target.Attach(handle);
    return drawn;
}
