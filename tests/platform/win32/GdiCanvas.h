// A DIB section selected into a memory context: the canvas the drawing tests draw on and read
// back byte by byte.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/win32/win32_gdi.h"

namespace tess_test {

// Owns the bitmap and the context, and is not copyable because two copies would delete the same
// handles. bits points into the bitmap's own memory, so it is valid only as long as the canvas
// lives.
class GdiCanvas {
  public:
    // colours: the colour table of a palette-based canvas (index 0 first).
    GdiCanvas(int width, int height, int bpp = 24, bool topDown = true, std::initializer_list<COLORREF> colours = {})
        : width(width), height(height) {
        // Room for the 256 colours of an 8-bit surface; entries without a colour stay zero, which
        // is black.
        std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
        bmi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi->bmiHeader.biWidth = width;
        // A negative height asks for rows stored top first.
        bmi->bmiHeader.biHeight = topDown ? -height : height;
        bmi->bmiHeader.biPlanes = 1;
        bmi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
        bmi->bmiHeader.biClrUsed = static_cast<DWORD>(colours.size());
        int i = 0;
        for (COLORREF c : colours) bmi->bmiColors[i++] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<unsigned char*>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        // Rows are rounded up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, so 3 units
        // or 12 bytes.
        stride = ((width * bpp + 31) / 32) * 4;
    }
    // The bitmap has to leave the context before it can be deleted.
    ~GdiCanvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    // Drawn through the context, so a clip region or moved origin set by the test also limits or
    // shifts the fill.
    void Fill(COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT r{0, 0, width, height};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // Includes the padding at the end of each row.
    std::vector<unsigned char> Bytes() const {
        return std::vector<unsigned char>(bits, bits + size_t(stride) * height);
    }
    // The pixel whatever the context's clipping.
    COLORREF At(int x, int y) const {
        // Clipping and origins are cleared inside a saved state, so the caller's settings come
        // back afterwards.
        int saved = SaveDC(dc);
        SelectClipRgn(dc, nullptr);
        POINT origin{};
        SetViewportOrgEx(dc, 0, 0, &origin);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        COLORREF c = GetPixel(dc, x, y);
        RestoreDC(dc, saved);
        return c;
    }
    // The smallest rectangle holding every pixel that is not background; empty when none.
    RECT Ink(COLORREF background) const {
        // Starts inside out, so the first pixel found sets all four sides. A lone pixel at (3, 1)
        // gives {3, 1, 4, 2}; right stays 0 if none is found.
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background) {
                    if (x < r.left) r.left = x;
                    if (y < r.top) r.top = y;
                    if (x + 1 > r.right) r.right = x + 1;
                    if (y + 1 > r.bottom) r.bottom = y + 1;
                }
        if (r.right == 0) r = RECT{0, 0, 0, 0};
        return r;
    }
    int Count(COLORREF colour) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += At(x, y) == colour;
        return n;
    }

    int width, height, stride = 0;
    HBITMAP bitmap = nullptr;
    unsigned char* bits = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

}  // namespace tess_test
