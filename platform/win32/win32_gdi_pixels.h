// Pixel values of the surfaces, colours, raster operations and the clipped raster that every
// drawing call of this layer writes through.
#pragma once

#include <QRect>
#include <vector>

#include "platform/win32/win32_gdi_objects.h"

namespace tess_gdi {

uint32_t GetRaw(const Surface& s, int x, int y);
void SetRaw(const Surface& s, int x, int y, uint32_t value);
// The bits of a pixel value that raster operations act on.
uint32_t RawMask(const Surface& s);

// The colour of a pixel value; a monochrome device bitmap shows colour0 for 0 and colour1 for 1.
COLORREF RawToColour(const Surface& s, uint32_t raw, COLORREF colour0 = RGB(0, 0, 0),
                     COLORREF colour1 = RGB(255, 255, 255));
// The pixel value that shows a colour (the nearest of a colour table); palette indexes and
// DIBINDEX values are resolved with the context's palette.
uint32_t ColourToRaw(const Surface& s, COLORREF colour, const DCState* state = nullptr);
// A COLORREF with its palette index or DIB index resolved to red, green and blue.
COLORREF ResolveColour(COLORREF colour, const DCState* state, const Surface* surface);

uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dst);
// rop: the ternary operation's code (its bits 16 to 23 are the truth table).
uint32_t ApplyRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dst);
inline bool RopUsesSource(DWORD rop) { return ((rop >> 2) & 0x330000u) != (rop & 0x330000u); }
inline bool RopUsesPattern(DWORD rop) { return ((rop >> 4) & 0x0F0000u) != (rop & 0x0F0000u); }

// The brush of a context as pixel values of the surface, tiled from the brush origin.
class BrushSampler {
  public:
    BrushSampler(const DC& dc, const Surface& target, const Brush* brush);
    bool IsNull() const { return m_null; }
    // False where a hatch gap shows the surface through (transparent background mode).
    bool Sample(int x, int y, uint32_t* raw) const;

  private:
    bool m_null = false;
    bool m_solid = true;
    uint32_t m_value = 0;
    int m_w = 0, m_h = 0;
    int m_ox = 0, m_oy = 0;
    std::vector<uint32_t> m_tile;
    std::vector<bool> m_opaque;
};

// The device pixels a context may touch: surface bounds, system clip and clip region. Every
// write goes through here so clipping and damage reports never differ between calls.
class Raster {
  public:
    explicit Raster(DC& dc);
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    Surface* Target() const { return m_s; }
    bool Empty() const { return !m_s || m_rects.empty(); }
    const QRect& Bounds() const { return m_bounds; }
    // Calls fn(x) for each visible pixel of the device span [x0, x1) of row y.
    template <class F>
    void Span(int y, int x0, int x1, F&& fn) {
        if (y < m_bounds.top() || y > m_bounds.bottom()) return;
        for (const QRect& r : m_rects) {
            if (y < r.top() || y > r.bottom()) continue;
            int a = std::max(x0, r.left()), b = std::min(x1, r.right() + 1);
            if (a >= b) continue;
            Touch(y, a, b);
            for (int x = a; x < b; ++x) fn(x);
        }
    }
    bool Visible(int x, int y) const;
    // Pen pixel with the context's binary raster operation.
    void Plot(int x, int y, uint32_t pen, int rop2);
    void PlotSpan(int y, int x0, int x1, uint32_t pen, int rop2);
    void FillSpan(int y, int x0, int x1, const BrushSampler& brush, int rop2);

  private:
    void Touch(int y, int a, int b);
    DC& m_dc;
    Surface* m_s = nullptr;
    std::vector<QRect> m_rects;
    QRect m_bounds;
    int m_dl = 0, m_dt = 0, m_dr = -1, m_db = -1;  // damaged device rectangle, inclusive
};

}  // namespace tess_gdi
