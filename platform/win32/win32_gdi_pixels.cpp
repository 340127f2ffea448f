/*
 * Converts between colours and the raw pixel values of a surface at each depth, combines raw
 * values by raster operation, and writes the results through the context's clip. A drawing call
 * builds a Raster on its context and a BrushSampler for its target. Spans are then clipped, and
 * each visible pixel is read with GetRaw, combined and stored with SetRaw. Raster gathers the
 * touched area as it goes and reports it once, when it is destroyed. Clip rectangles and brush
 * pixels are captured at construction, so later changes to the context do not reach existing
 * objects.
 */
#include "platform/win32/win32_gdi_pixels.h"

#include <algorithm>
#include <climits>

namespace tess_gdi {

namespace {

// Position of the lowest set bit and the width of a bit-field mask.
void MaskShape(DWORD mask, int* shift, int* width) {
    *shift = 0;
    *width = 0;
    // Without this return a zero mask would keep the next loop shifting forever, as no set bit
    // ever arrives.
    if (!mask) return;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++*width;
    }
}

// For the 5-bit mask 0x7C00 a field of 16 is written twice, giving 528 in 10 bits; dropping the 2
// surplus bits leaves 132. A field of 31 gives 1023, then 255. Fields of 8 bits or more just keep
// their top 8.
BYTE FromField(uint32_t raw, DWORD mask) {
    int shift, width;
    MaskShape(mask, &shift, &width);
    if (!width) return 0;
    uint32_t v = (raw & mask) >> shift;
    if (width >= 8) return static_cast<BYTE>(v >> (width - 8));
    // Replicate the high bits so that the largest field value becomes 255.
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += width) out = (out << width) | v;
    return static_cast<BYTE>(out >> (((8 + width - 1) / width) * width - 8));
}

// Narrow fields keep the high bits of the value, so 132 becomes 16 in 5 bits, the field FromField
// expands to 132. Wider fields are filled from the top with zeros below.
uint32_t ToField(BYTE value, DWORD mask) {
    int shift, width;
    MaskShape(mask, &shift, &width);
    if (!width) return 0;
    uint32_t v = width >= 8 ? static_cast<uint32_t>(value) << (width - 8) : value >> (8 - width);
    return (v << shift) & mask;
}

// i is 0 for red, 1 for green and 2 for blue. The surface's own masks count only under
// BI_BITFIELDS, and a zero one falls back to the default: 5-5-5 at 16 bits, one byte per channel
// otherwise.
DWORD MaskOf(const Surface& s, int i) {
    if (s.compression == BI_BITFIELDS && s.masks[i]) return s.masks[i];
    static const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
    static const DWORD k888[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    return s.bpp == 16 ? k555[i] : k888[i];
}

int Distance(const RGBQUAD& q, COLORREF c) {
    int dr = q.rgbRed - GetRValue(c), dg = q.rgbGreen - GetGValue(c), db = q.rgbBlue - GetBValue(c);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

// There is no bounds check: x and y must lie inside the surface. At 1 and 4 bits the leftmost
// pixel sits in the high bits, so at 1 bit x = 10 is bit 5 of byte 1. Wider pixels are stored low
// byte first.
uint32_t GetRaw(const Surface& s, int x, int y) {
    const uint8_t* row = s.Row(y);
    switch (s.bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
    case 8: return row[x];
    case 16: return static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
    case 24: return static_cast<uint32_t>(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16));
    default: {
        const uint8_t* p = row + 4 * x;
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
    }
    }
}

// Takes the same coordinates and layout as GetRaw, equally unchecked. Below 8 bits the neighbours
// sharing the byte must be preserved, hence the read and merge.
void SetRaw(const Surface& s, int x, int y, uint32_t v) {
    uint8_t* row = s.Row(y);
    switch (s.bpp) {
    case 1: {
        uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>((v & 1u) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        break;
    }
    case 4: {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0u) | (v & 0xFu))
                    : static_cast<uint8_t>((b & 0x0Fu) | ((v & 0xFu) << 4));
        break;
    }
    case 8: row[x] = static_cast<uint8_t>(v); break;
    case 16:
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
    case 24:
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
        break;
    default: {
        uint8_t* p = row + 4 * x;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = s.opaqueX ? 0xFF : static_cast<uint8_t>(v >> 24);
        break;
    }
    }
}

// With the default masks the fourth byte of a 32-bit pixel is left out, which lets the span
// writers carry it over unchanged.
uint32_t RawMask(const Surface& s) {
    switch (s.bpp) {
    case 1: return 1;
    case 4: return 0xF;
    case 8: return 0xFF;
    case 16: return MaskOf(s, 0) | MaskOf(s, 1) | MaskOf(s, 2);
    default: return MaskOf(s, 0) | MaskOf(s, 1) | MaskOf(s, 2);
    }
}

COLORREF RawToColour(const Surface& s, uint32_t raw, COLORREF colour0, COLORREF colour1) {
    if (s.IsMonoDevice()) return raw & 1u ? colour1 : colour0;
    if (s.bpp <= 8) {
        // A pixel value may exceed a short colour table; such pixels read as black.
        if (raw >= s.colours.size()) return RGB(0, 0, 0);
        const RGBQUAD& q = s.colours[raw];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return RGB(FromField(raw, MaskOf(s, 0)), FromField(raw, MaskOf(s, 1)), FromField(raw, MaskOf(s, 2)));
}

COLORREF ResolveColour(COLORREF c, const DCState* state, const Surface* surface) {
    // A high byte of 1 marks a palette index in the low 16 bits. Without a palette, or past its
    // end, the result is black.
    if ((c & 0xFF000000u) == 0x01000000u) {
        size_t i = c & 0xFFFFu;
        const Palette* pal = state ? state->paletteObj.get() : nullptr;
        if (pal && i < pal->entries.size())
            return RGB(pal->entries[i].peRed, pal->entries[i].peGreen, pal->entries[i].peBlue);
        return RGB(0, 0, 0);
    }
    // The 0x10FF prefix marks a direct index into the surface's own colours, which has a meaning
    // only up to 8 bits per pixel.
    if ((c & 0xFFFF0000u) == 0x10FF0000u) {
        if (surface && surface->bpp <= 8) return RawToColour(*surface, c & 0xFFu);
        return RGB(0, 0, 0);
    }
    return c & 0x00FFFFFFu;
}

uint32_t ColourToRaw(const Surface& s, COLORREF colour, const DCState* state) {
    // An index is stored as it is, not turned into a colour and searched for, because with
    // duplicate table entries the search would return the first of them.
    if ((colour & 0xFFFF0000u) == 0x10FF0000u && s.bpp <= 8) return (colour & 0xFFu) & RawMask(s);
    COLORREF c = ResolveColour(colour, state, &s);
    if (s.IsMonoDevice()) {
        // Nearer white than black is 1.
        int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        // Grey 128 sums to 384, and 768 reaches 765, so it becomes 1; grey 127 gives 762 and
        // becomes 0.
        return sum * 2 >= 3 * 255 ? 1u : 0u;
    }
    if (s.bpp <= 8) {
        uint32_t best = 0;
        int bestDistance = INT_MAX;
        for (size_t i = 0; i < s.colours.size(); ++i) {
            int d = Distance(s.colours[i], c);
            // The strict comparison lets the lowest index win among equally near entries. An empty
            // table yields 0.
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<uint32_t>(i);
                if (!d) break;
            }
        }
        return best;
    }
    return ToField(GetRValue(c), MaskOf(s, 0)) | ToField(GetGValue(c), MaskOf(s, 1)) |
           ToField(GetBValue(c), MaskOf(s, 2));
}

// The code less one is a four-bit truth table over pen and destination. R2_COPYPEN is 13, so t is
// 12, which selects p & d and p & ~d, together just p. The result fills all 32 bits, so callers
// must mask it.
uint32_t ApplyRop2(int rop2, uint32_t p, uint32_t d) {
    unsigned t = static_cast<unsigned>(rop2 - 1) & 0xFu;
    uint32_t r = 0;
    if (t & 8u) r |= p & d;
    if (t & 4u) r |= p & ~d;
    if (t & 2u) r |= ~p & d;
    if (t & 1u) r |= ~p & ~d;
    return r;
}

uint32_t ApplyRop3(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
    unsigned t = (rop >> 16) & 0xFFu;
    switch (t) {  // the common ones directly
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
    }
    uint32_t r = 0;
    // Bit i of the table is the result for pattern, source and destination bits spelling i,
    // pattern highest. For 0xB8 bits 3, 4, 5 and 7 are set: the destination stays where the source
    // is 1, and the pattern shows where it is 0.
    for (unsigned i = 0; i < 8; ++i) {
        if (!(t & (1u << i))) continue;
        r |= ((i & 4u) ? p : ~p) & ((i & 2u) ? s : ~s) & ((i & 1u) ? d : ~d);
    }
    return r;
}

// Everything is turned into raw values of target here, so the sampler suits only surfaces of that
// same format and colours.
BrushSampler::BrushSampler(const DC& dc, const Surface& target, const Brush* brush) {
    const DCState& st = dc.state;
    if (!brush || brush->style == BS_NULL) {
        m_null = true;
        return;
    }
    m_ox = st.brushOrigin.x;
    m_oy = st.brushOrigin.y;
    if (brush->style == BS_SOLID) {
        // The context's brush colour takes precedence over a system colour, which is looked up
        // now, and that over the stored colour.
        COLORREF c = brush->dcBrush          ? st.dcBrushColour
                     : brush->sysColour >= 0 ? GetSysColor(brush->sysColour)
                                             : brush->colour;
        m_value = ColourToRaw(target, c, &st);
        return;
    }
    m_solid = false;
    if (brush->style == BS_HATCHED) {
        // One 8 by 8 cell per hatch: a set bit is the hatch line, in the brush colour.
        static const uint8_t kHatch[6][8] = {
            {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
            {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
            {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}};
        const uint8_t* cell = kHatch[std::clamp(brush->hatch, 0, 5)];
        m_w = m_h = 8;
        uint32_t fg = ColourToRaw(target, brush->colour, &st), bg = ColourToRaw(target, st.bkColour, &st);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool line = (cell[y] >> (7 - x)) & 1u;
                m_tile.push_back(line ? fg : bg);
                m_opaque.push_back(line || st.bkMode == OPAQUE);
            }
        return;
    }
    const Surface* pat = brush->pattern.get();
    if (!pat || pat->width <= 0 || pat->height <= 0) {
        m_null = true;
        return;
    }
    m_w = pat->width;
    m_h = pat->height;
    // These two matter only for a monochrome device pattern, whose 0 pixels take the text colour
    // and 1 pixels the background colour; other patterns bring their own colours.
    COLORREF text = ResolveColour(st.textColour, &st, &target), back = ResolveColour(st.bkColour, &st, &target);
    for (int y = 0; y < m_h; ++y)
        for (int x = 0; x < m_w; ++x) {
            COLORREF c = RawToColour(*pat, GetRaw(*pat, x, y), text, back);
            m_tile.push_back(ColourToRaw(target, c, &st));
            m_opaque.push_back(true);
        }
}

// Call this only when IsNull is false: a brush with a missing pattern has a tile of width 0, and
// the remainder below would divide by it.
bool BrushSampler::Sample(int x, int y, uint32_t* raw) const {
    if (m_solid) {
        *raw = m_value;
        return true;
    }
    int tx = (x - m_ox) % m_w, ty = (y - m_oy) % m_h;
    // The remainder is negative left of or above the origin: with a width of 8, -3 becomes 5, so
    // the tiling continues without a seam.
    if (tx < 0) tx += m_w;
    if (ty < 0) ty += m_h;
    size_t i = static_cast<size_t>(ty) * m_w + tx;
    *raw = m_tile[i];
    return m_opaque[i];
}

// The context is held by reference and must outlive the raster. An unusable surface leaves no
// target and no rectangles, which makes Empty true.
Raster::Raster(DC& dc) : m_dc(dc), m_s(dc.Target()) {
    if (!m_s || !m_s->bits || m_s->width <= 0 || m_s->height <= 0) {
        m_s = nullptr;
        return;
    }
    QRegion visible(0, 0, m_s->width, m_s->height);
    if (dc.systemClip) visible &= *dc.systemClip;
    if (dc.state.clip) visible &= *dc.state.clip;
    // The rectangles of a QRegion do not overlap, so a span visits each pixel at most once; a
    // second visit would undo an XOR.
    for (const QRect& r : visible) m_rects.push_back(r);
    m_bounds = visible.boundingRect();
}

Raster::~Raster() {
    // Both corners are inclusive. If nothing was touched, right stays below left and no report is
    // made.
    if (m_dr >= m_dl && m_db >= m_dt && m_dc.damaged) m_dc.damaged(QRect(QPoint(m_dl, m_dt), QPoint(m_dr, m_db)));
}

void Raster::Touch(int y, int a, int b) {
    // The first span must replace the initial values, since merging with them would stretch the
    // area to the origin. Spans [2, 6) on row 5 and [4, 10) on row 7 give left 2, top 5, right 9,
    // bottom 7.
    if (m_dr < m_dl) {
        m_dl = a;
        m_dr = b - 1;
        m_dt = m_db = y;
        return;
    }
    m_dl = std::min(m_dl, a);
    m_dr = std::max(m_dr, b - 1);
    m_dt = std::min(m_dt, y);
    m_db = std::max(m_db, y);
}

bool Raster::Visible(int x, int y) const {
    for (const QRect& r : m_rects)
        if (r.contains(x, y)) return true;
    return false;
}

void Raster::Plot(int x, int y, uint32_t pen, int rop2) { PlotSpan(y, x, x + 1, pen, rop2); }

void Raster::PlotSpan(int y, int x0, int x1, uint32_t pen, int rop2) {
    // This test has to come before RawMask, which dereferences the target.
    if (Empty()) return;
    uint32_t mask = RawMask(*m_s);
    Span(y, x0, x1, [&](int x) {
        uint32_t d = GetRaw(*m_s, x, y);
        // Bits outside the mask come from the old pixel: R2_NOT on 0xFF102030 with the default
        // masks gives 0xFFEFDFCF, the top byte intact.
        SetRaw(*m_s, x, y, (ApplyRop2(rop2, pen, d) & mask) | (d & ~mask));
    });
}

void Raster::FillSpan(int y, int x0, int x1, const BrushSampler& brush, int rop2) {
    if (Empty() || brush.IsNull()) return;
    uint32_t mask = RawMask(*m_s);
    Span(y, x0, x1, [&](int x) {
        uint32_t p;
        // A hatch gap in transparent mode leaves the pixel alone, though Span has already counted
        // it in the damaged area.
        if (!brush.Sample(x, y, &p)) return;
        uint32_t d = GetRaw(*m_s, x, y);
        SetRaw(*m_s, x, y, (ApplyRop2(rop2, p, d) & mask) | (d & ~mask));
    });
}

}  // namespace tess_gdi
