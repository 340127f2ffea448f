// The palette of a tile of few colours, from its DIB section's colour table.
#include <vector>

#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"
#include "viewer/engine/ZSubImage.h"
#include "viewer/engine/ZoomerCache.h"

namespace {

// A logical palette of the colour table of the bitmap, or null.
CPalette* PaletteOf(HDC memory, HBITMAP bitmap, DWORD colours) {
    std::vector<RGBQUAD> table(colours);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    const UINT read = GetDIBColorTable(memory, 0, colours, table.data());
    SelectObject(memory, previous);
    if (read == 0) return nullptr;
    std::vector<BYTE> record(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * read);
    auto* logical = reinterpret_cast<LOGPALETTE*>(record.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(read);
    for (UINT i = 0; i < read; ++i) logical->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    auto* palette = new CPalette;
    if (palette->CreatePalette(logical)) return palette;
    delete palette;
    return nullptr;
}

}  // namespace

int ZoomerCache::BuildPalette(ZSubImage* tile) {
    CBitmap* bitmap = tile ? tile->GetBitmap() : nullptr;
    if (!bitmap || !bitmap->GetSafeHandle()) return -1;
    // Pictures of more than 8 bits per pixel have no colour table: no context is needed to
    // know that.
    BITMAP size{};
    if (!bitmap->GetBitmap(&size)) return -1;
    if (size.bmBitsPixel * size.bmPlanes > 8) return 0;
    // A context compatible with the screen.
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory) return -1;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    int result = -1;
    if (GetDIBits(memory, static_cast<HBITMAP>(*bitmap), 0, 0, nullptr, &info, DIB_RGB_COLORS)) {
        const unsigned bits = info.bmiHeader.biBitCount;
        const DWORD colours = info.bmiHeader.biClrUsed ? info.bmiHeader.biClrUsed : bits <= 8 ? (1u << bits) : 257u;
        if (colours > 256) {
            result = 0;  // no palette needed
        } else if (CPalette* palette = PaletteOf(memory, static_cast<HBITMAP>(*bitmap), colours)) {
            tile->SetPalette(palette);
            result = 0;
        }
    }
    DeleteDC(memory);
    if (result != 0) tile->SetPalette(nullptr);
    return result;
}
