/*
 * Reads one colour component of a tile's pixel by selecting the bitmap into a temporary memory
 * context, after checking the bitmap, the point and the channel.
 */
#include "viewer/engine/DIBSubImage.h"

#include <climits>

#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_gdi.h"

int DIBSubImage::GetSample(int channel, const POINT& point) const {
    CBitmap* bitmap = GetBitmap();
    BITMAP size{};
    if (!bitmap || !bitmap->GetBitmap(&size)) return INT_MIN;
    // The far edges are exclusive: a picture 100 pixels wide accepts x from 0 to 99.
    if (point.x < 0 || point.y < 0 || point.x >= size.bmWidth || point.y >= size.bmHeight) return INT_MIN;
    if (channel < 0 || channel > 2) return INT_MIN;
    HDC memory = CreateCompatibleDC(nullptr);  // compatible with the screen
    HGDIOBJ previous = SelectObject(memory, static_cast<HBITMAP>(*bitmap));
    const COLORREF colour = GetPixel(memory, point.x, point.y);
    SelectObject(memory, previous);
    DeleteDC(memory);
    const BYTE bytes[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    return bytes[channel];
}
