// Bitmaps and DIB sections, their pixels in and out, and block transfers between surfaces.
#include <QImage>
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_gdi_objects.h"
#include "platform/win32/win32_gdi_pixels.h"

using namespace tess_gdi;

namespace {

// Creates bitmaps and DIB sections, moves pixels between them and caller memory, and draws blocks,
// single pixels and gradients into device contexts. BitBlt and PatBlt end in StretchBlt, which
// turns its coordinates into device ones and hands them to Transfer. GetDIBits and SetDIBits
// instead wrap the caller's memory in a temporary Surface with ViewOf and copy it row by row with
// CopyPixels. Both routes translate pixel values through a Converter. New surfaces come from
// NewSurface, which checks the size, and get their handle from RegisterSurface once their format
// fields are filled in.
constexpr size_t kMaxPixelBytes = size_t(1) << 31;

bool ValidBitCount(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// The colour table that a request for bpp bits with no table of its own gets.
std::vector<RGBQUAD> StandardColours(int bpp) {
    std::vector<RGBQUAD> t;
    if (bpp == 1) return {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (bpp == 4) {
        static const BYTE kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                         {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                         {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                         {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The table above lists red, green, blue, while RGBQUAD starts with blue, so the
        // components are turned round here.
        for (const auto& c : kVga) t.push_back({c[2], c[1], c[0], 0});
        return t;
    }
    if (bpp == 8) {
        // A 6 x 6 x 6 colour cube, then greys.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.push_back({static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
        // The cube fills 216 entries, which leaves 40 greys: i runs from 0 to 39, so i * 255 / 39
        // goes from 0 through 6 and 13 up to 255.
        for (int i = 0; t.size() < 256; ++i) {
            BYTE v = static_cast<BYTE>(i * 255 / 39);
            t.push_back({v, v, v, 0});
        }
    }
    return t;
}

// A surface over a DIB's pixels as described by info (a view: the pixels stay the caller's).
// Returns false for a format this layer does not read.
bool ViewOf(const BITMAPINFO* info, const void* bits, UINT usage, const DCState* state, Surface* view) {
    if (!info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || !ValidBitCount(h.biBitCount))
        return false;
    // Masks are accepted for 16 and 32 bits only, so a format with a colour table never has masks
    // in front of that table.
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    view->width = h.biWidth;
    view->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    view->topDown = h.biHeight < 0;
    view->bpp = h.biBitCount;
    view->dib = true;
    view->stride = StrideOf(view->width, view->bpp);
    // The const is cast away because one Surface type serves both directions: SetDIBits only reads
    // through its view, GetDIBits writes through it. CreateDIBSection passes null here and uses
    // just the format.
    view->bits = static_cast<uint8_t*>(const_cast<void*>(bits));
    view->compression = h.biCompression;
    view->xPelsPerMeter = h.biXPelsPerMeter;
    view->yPelsPerMeter = h.biYPelsPerMeter;
    // The table is found through biSize rather than the size of the struct, so longer header
    // versions work too.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        // The masks follow a plain header; later header versions hold them.
        const uint8_t* m = h.biSize >= 52 ? reinterpret_cast<const uint8_t*>(info) + 40 : table;
        std::memcpy(view->masks, m, sizeof(view->masks));
    }
    if (view->bpp <= 8) {
        // A biClrUsed of 0 means a full table, and a larger count than the depth can index is cut
        // down: at 4 bits both 0 and 300 give 16 entries.
        size_t count = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << view->bpp) : size_t(1) << view->bpp;
        view->colours.clear();
        for (size_t i = 0; i < count; ++i) {
            // With DIB_PAL_COLORS the table holds 16-bit indices into the context's palette. An
            // index past its end, or a missing palette or context, gives black.
            if (usage == DIB_PAL_COLORS) {
                WORD index;
                // Entries are copied out with memcpy because the table follows a header of the
                // caller's choosing and need not be aligned.
                std::memcpy(&index, table + 2 * i, sizeof(index));
                const Palette* pal = state ? state->paletteObj.get() : nullptr;
                PALETTEENTRY e = pal && index < pal->entries.size() ? pal->entries[index] : PALETTEENTRY{0, 0, 0, 0};
                view->colours.push_back({e.peBlue, e.peGreen, e.peRed, 0});
            } else {
                RGBQUAD q;
                std::memcpy(&q, table + 4 * i, sizeof(q));
                view->colours.push_back(q);
            }
        }
    }
    return true;
}

// Tells whether a raw pixel value means the same colour in both surfaces, so that Converter can
// pass it on untouched. Indexed formats need equal depth and equal tables, and two monochrome
// device bitmaps match without a table.
bool SameEncoding(const Surface& a, const Surface& b) {
    if (a.bpp <= 8 || b.bpp <= 8) {
        if (a.bpp != b.bpp) return false;
        if (a.IsMonoDevice() || b.IsMonoDevice()) return a.IsMonoDevice() && b.IsMonoDevice();
        if (a.colours.size() != b.colours.size()) return false;
        // Compares three bytes of each entry, leaving out the reserved fourth, which carries no
        // colour.
        for (size_t i = 0; i < a.colours.size(); ++i)
            if (std::memcmp(&a.colours[i], &b.colours[i], 3) != 0) return false;
        return true;
    }
    if (a.bpp == 16 || b.bpp == 16) return a.bpp == b.bpp && RawMask(a) == RawMask(b) && a.masks[0] == b.masks[0];
    // 24 and 32 bits count as the same when both keep red in bits 16 to 23, because raw values
    // then agree in their low 24 bits.
    return RawMask(a) == 0xFFFFFFu && RawMask(b) == 0xFFFFFFu &&
           (a.compression != BI_BITFIELDS || a.masks[0] == 0xFF0000u) &&
           (b.compression != BI_BITFIELDS || b.masks[0] == 0xFF0000u);
}

// Source pixel values as destination pixel values, following the rules for monochrome
// bitmaps: a monochrome source shows the destination's text colour for 0 and background
// colour for 1; a monochrome destination takes 1 where the source shows the source context's
// background colour.
class Converter {
  public:
    Converter(const Surface& src, const Surface& dst, const DCState& dstState, COLORREF srcBk)
        : m_src(src), m_dst(dst), m_same(SameEncoding(src, dst)) {
        m_text = ResolveColour(dstState.textColour, &dstState, &dst);
        m_back = ResolveColour(dstState.bkColour, &dstState, &dst);
        // Keeps the 24 colour bits only, as Convert compares this with whole colours for equality.
        m_srcBk = srcBk & 0xFFFFFFu;
        // An indexed source has at most 256 values, so each is converted once here and later
        // looked up; deeper sources are converted pixel by pixel.
        if (!m_same && src.bpp <= 8) {
            for (uint32_t i = 0; i < (1u << src.bpp); ++i) m_table.push_back(Convert(i));
        }
        m_state = &dstState;
    }
    uint32_t operator()(uint32_t raw) const {
        if (m_same) return raw;
        // The mask keeps the index inside the table, which has exactly 1 << bpp entries.
        if (!m_table.empty()) return m_table[raw & ((1u << m_src.bpp) - 1)];
        return Convert(raw);
    }

  private:
    uint32_t Convert(uint32_t raw) const {
        COLORREF c = RawToColour(m_src, raw, m_text, m_back);
        // A colour source onto a monochrome bitmap is an exact match, not a nearest one: only the
        // source background becomes 1, and a colour one step away becomes 0. This is how masks are
        // made from images.
        if (m_dst.IsMonoDevice() && !m_src.IsMonoDevice()) return c == m_srcBk ? 1u : 0u;
        return ColourToRaw(m_dst, c, m_state);
    }
    const Surface& m_src;
    const Surface& m_dst;
    bool m_same;
    COLORREF m_text, m_back, m_srcBk;
    std::vector<uint32_t> m_table;
    const DCState* m_state = nullptr;
};

// The transfer behind BitBlt, StretchBlt, PatBlt and the DIB calls. Device coordinates; a
// negative width or height mirrors; src may be null for operations without a source.
void Transfer(DC& dc, int x, int y, int w, int h, const Surface* src, COLORREF srcBk, int sx, int sy, int sw, int sh,
              DWORD rop) {
    if (!w || !h) return;
    Raster raster(dc);
    if (raster.Empty()) return;
    Surface& dst = *raster.Target();
    bool useSource = RopUsesSource(rop) && src;
    if (RopUsesSource(rop) && !src) return;
    bool usePattern = RopUsesPattern(rop);
    BrushSampler brush(dc, dst, dc.state.brushObj.get());
    // A null brush has nothing to paint with, so an operation that needs a pattern leaves the
    // destination alone.
    if (usePattern && brush.IsNull()) return;
    uint32_t mask = RawMask(dst);
    // Must be worked out before the signs are removed below. Negative sizes on both sides cancel
    // out, and only a difference mirrors.
    bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    if (w < 0) {
        // A negative width runs left from x and includes x: x = 10 with w = -3 covers columns 8 to
        // 10, so x becomes 8 and w becomes 3.
        x += w + 1;
        w = -w;
    }
    if (h < 0) {
        y += h + 1;
        h = -h;
    }
    if (sw < 0) {
        sx += sw + 1;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh + 1;
        sh = -sh;
    }
    std::unique_ptr<Converter> convert;
    if (useSource) convert = std::make_unique<Converter>(*src, dst, dc.state, srcBk);
    int mode = dc.state.stretchMode;
    // Shrinking along one axis is enough to select the combining modes, even when the other axis
    // grows.
    bool shrinking = useSource && (sw > w || sh > h);
    // Source range of destination column i (or row): [Lo, Hi).
    auto lo = [](int i, int s, int d) { return static_cast<int>(static_cast<long long>(i) * s / d); };
    // The range is at least one pixel wide, which matters when this axis grows: 2 columns onto 4
    // would otherwise give [0,0) for the first.
    auto hi = [&](int i, int s, int d) { return std::max(lo(i + 1, s, d), lo(i, s, d) + 1); };
    auto sample = [&](int i, int j, uint32_t* out) -> bool {
        int ci = mirrorX ? w - 1 - i : i, rj = mirrorY ? h - 1 - j : j;
        if (!shrinking || mode == COLORONCOLOR) {
            // Takes the source pixel under the centre of the destination pixel: 10 columns onto 4
            // pick 1, 3, 6 and 8. Equal sizes skip the division and map one to one.
            int px = sx + (sw == w ? ci : static_cast<int>((2LL * ci + 1) * sw / (2LL * w)));
            int py = sy + (sh == h ? rj : static_cast<int>((2LL * rj + 1) * sh / (2LL * h)));
            // A position outside the source yields no value, and the loop below then leaves that
            // destination pixel as it was.
            if (px < 0 || py < 0 || px >= src->width || py >= src->height) return false;
            *out = (*convert)(GetRaw(*src, px, py));
            return true;
        }
        int x0 = sx + lo(ci, sw, w), x1 = sx + hi(ci, sw, w), y0 = sy + lo(rj, sh, h), y1 = sy + hi(rj, sh, h);
        // A range that straddles the source's edge is cut to the part inside, so the result is
        // formed from existing pixels only.
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, src->width);
        y1 = std::min(y1, src->height);
        if (x0 >= x1 || y0 >= y1) return false;
        // Averages the colours of the range as they appear after conversion to the destination.
        // The test above guarantees at least one pixel, so n is not zero.
        if (mode == HALFTONE) {
            long r = 0, g = 0, b = 0, n = 0;
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx) {
                    COLORREF c = RawToColour(dst, (*convert)(GetRaw(*src, xx, yy)));
                    r += GetRValue(c), g += GetGValue(c), b += GetBValue(c), ++n;
                }
            *out = ColourToRaw(dst, RGB(r / n, g / n, b / n), &dc.state);
            return true;
        }
        // Black on white keeps dark pixels (AND), white on black light ones (OR).
        bool andMode = mode != WHITEONBLACK;
        // Starts from the value that leaves the operation unchanged: all ones for AND, all zeros
        // for OR.
        uint32_t acc = andMode ? ~0u : 0u;
        for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) {
                uint32_t v = (*convert)(GetRaw(*src, xx, yy));
                acc = andMode ? acc & v : acc | v;
            }
        *out = acc;
        return true;
    };
    for (int j = 0; j < h; ++j) {
        int dy = y + j;
        // The callback gets device columns, so dx - x gives the column within the block whatever
        // column the span starts at.
        raster.Span(dy, x, x + w, [&](int dx) {
            uint32_t s = 0, p = 0;
            if (useSource && !sample(dx - x, j, &s)) return;
            if (usePattern && !brush.Sample(dx, dy, &p)) return;
            uint32_t d = GetRaw(dst, dx, dy);
            // Only bits that the format uses for colour take the result. The others, such as the
            // top byte of a 32-bit pixel, keep their old value.
            SetRaw(dst, dx, dy, (ApplyRop3(rop, p, s, d) & mask) | (d & ~mask));
        });
    }
}

// Only shifts by the context's offset. There is no scaling, which is why StretchBlt can pass
// widths and heights on as they are.
POINT ToDevice(const DC& dc, int x, int y) {
    POINT o = dc.Offset();
    return {x + o.x, y + o.y};
}

HBITMAP RegisterSurface(std::shared_ptr<Surface> s) { return static_cast<HBITMAP>(Register(std::move(s))); }

// Returns null with the last error set when a size is not positive, when the pixels would take
// more than 2 GiB, or when allocation fails. The exception is caught here so that it does not
// leave through the API functions.
std::shared_ptr<Surface> NewSurface(int width, int height, int bpp, bool dib) {
    size_t bytes = static_cast<size_t>(StrideOf(width, bpp)) * static_cast<size_t>(height);
    if (width <= 0 || height <= 0 || bytes > kMaxPixelBytes) {
        SetLastError(width <= 0 || height <= 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    try {
        return MakeSurface(width, height, bpp, dib);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Copies pixels between two surfaces of any formats, by colour.
void CopyPixels(const Surface& src, int sy0, Surface& dst, int dy0, int rows, const DCState& state) {
    Converter convert(src, dst, state, state.bkColour);
    int w = std::min(src.width, dst.width);
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < w; ++x) SetRaw(dst, x, dy0 + r, convert(GetRaw(src, x, sy0 + r)));
}

}  // namespace

namespace tess_gdi {

HBITMAP BitmapFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto s = NewSurface(argb.width(), argb.height(), 32, true);
    if (!s) return nullptr;
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(s->Row(y), argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
    return RegisterSurface(s);
}

}  // namespace tess_gdi

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
    if (planes != 1) return nullptr;
    if (width == 0 || height == 0) return StockBitmap();
    // Only 1, 16, 24 and 32 bits are kept. Any other depth becomes 32, and the caller's bits are
    // then ignored because their layout no longer fits.
    int depth = bpp == 1 ? 1 : (bpp == 16 || bpp == 24) ? static_cast<int>(bpp) : 32;
    auto s = NewSurface(std::abs(width), std::abs(height), depth, false);
    if (!s) return nullptr;
    s->opaqueX = depth == 32;
    if (bits && static_cast<int>(bpp) == depth) {
        // Rows of a device bitmap's bits are padded to 16 bits.
        int rowBytes = ((s->width * depth + 15) / 16) * 2;
        for (int y = 0; y < s->height; ++y)
            std::memcpy(s->Row(y), static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * rowBytes,
                        static_cast<size_t>((s->width * depth + 7) / 8));
        // The fourth byte of the caller's pixels is overwritten with 0xFF so that stray values
        // there do not act as alpha.
        if (s->opaqueX)
            for (int y = 0; y < s->height; ++y)
                for (int x = 0; x < s->width; ++x) s->Row(y)[4 * x + 3] = 0xFF;
    }
    return RegisterSurface(s);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = hdc ? FindDC(hdc) : nullptr;
    if (hdc && !dc) return nullptr;
    // An empty size still gives a usable handle, a 1 x 1 monochrome bitmap.
    if (width <= 0 || height <= 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    const Surface* like = dc ? dc->Target() : nullptr;
    // The result follows the bitmap selected in a memory context. A fresh one holds a monochrome
    // bitmap, so callers who want colour must ask with a window or screen context.
    if (like && dc->kind == DC::kMemory && like->IsMonoDevice()) return CreateBitmap(width, height, 1, 1, nullptr);
    // A selected DIB passes on its depth, colour table and masks, so later copies between the two
    // need no conversion.
    if (like && dc->kind == DC::kMemory && like->dib) {
        auto s = NewSurface(width, height, like->bpp, true);
        if (!s) return nullptr;
        s->colours = like->colours;
        s->compression = like->compression;
        std::memcpy(s->masks, like->masks, sizeof(s->masks));
        return RegisterSurface(s);
    }
    return CreateBitmap(width, height, 1, 32, nullptr);
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    // Cleared first, so that the caller sees null on each failure below.
    if (bits) *bits = nullptr;
    auto dc = hdc ? FindDC(hdc) : nullptr;
    Surface view;
    // The view is used only to check and decode the header; its pixel pointer stays null.
    if (!ViewOf(info, nullptr, usage, dc ? &dc->state : nullptr, &view)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto s = NewSurface(view.width, view.height, view.bpp, true);
    if (!s) return nullptr;
    s->topDown = view.topDown;
    s->colours = view.colours;
    s->compression = view.compression;
    std::memcpy(s->masks, view.masks, sizeof(s->masks));
    s->xPelsPerMeter = view.xPelsPerMeter;
    s->yPelsPerMeter = view.yPelsPerMeter;
    // This memory belongs to the surface, so the pointer is valid only as long as the bitmap
    // exists.
    if (bits) *bits = s->bits;
    return RegisterSurface(s);
}

int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    auto s = FindAs<Surface>(bitmap);
    auto dc = FindDC(hdc);
    if (!s || !dc || !info) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    // A header without a depth and without a buffer is a question about the bitmap: its format is
    // filled in and no table is written.
    if (!bits && h.biBitCount == 0) {
        h.biWidth = s->width;
        h.biHeight = s->height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(s->bpp);
        h.biCompression = s->compression;
        h.biSizeImage = static_cast<DWORD>(StrideOf(s->width, s->bpp)) * s->height;
        h.biXPelsPerMeter = s->xPelsPerMeter;
        h.biYPelsPerMeter = s->yPelsPerMeter;
        // Only a table shorter than the depth allows is reported by its size; 0 stands for a full
        // one.
        h.biClrUsed = s->dib && s->bpp <= 8 && s->colours.size() < (size_t(1) << s->bpp)
                          ? static_cast<DWORD>(s->colours.size())
                          : 0;
        h.biClrImportant = 0;
        return TRUE;
    }
    if (!ValidBitCount(h.biBitCount) || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) return 0;
    int rows = std::abs(h.biHeight);
    h.biSizeImage = static_cast<DWORD>(StrideOf(h.biWidth, h.biBitCount)) * rows;
    if (h.biBitCount <= 8) {
        // The table of the bitmap when it has one of this size, else a standard one.
        std::vector<RGBQUAD> table =
            s->bpp == h.biBitCount && !s->colours.empty() ? s->colours : StandardColours(h.biBitCount);
        // The caller must have room for the full table, 256 entries or 1024 bytes at 8 bits. It
        // has to be written before ViewOf runs, because the view takes its colours from it.
        table.resize(size_t(1) << h.biBitCount, RGBQUAD{0, 0, 0, 0});
        if (usage == DIB_RGB_COLORS) std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
        // Makes ViewOf read the full table just written, whatever count the caller had left in the
        // header.
        h.biClrUsed = 0;
    } else if (h.biCompression == BI_BITFIELDS) {
        // The caller receives the masks rather than choosing them: 5-5-5 for 16 bits and 8-8-8 for
        // 32.
        DWORD masks[3] = {h.biBitCount == 16 ? 0x7C00u : 0xFF0000u, h.biBitCount == 16 ? 0x03E0u : 0x00FF00u,
                          h.biBitCount == 16 ? 0x001Fu : 0x0000FFu};
        std::memcpy(info->bmiColors, masks, sizeof(masks));
    }
    if (!bits) return TRUE;
    Surface view;
    if (!ViewOf(info, bits, usage, &dc->state, &view) || view.width != s->width) return 0;
    // Memory row i holds scan line start + i: counted from the bottom for a bottom-up request,
    // from the top for a top-down one.
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int line = static_cast<int>(start + i);
        // With 10 rows and a bottom-up request, start = 8 makes the first line srcRow 1, while
        // dstRow begins at the last row of the view. So start moves through the bitmap only, not
        // through the buffer.
        int srcRow = view.topDown ? line : s->height - 1 - line;
        int dstRow = view.topDown ? static_cast<int>(i) : view.height - 1 - static_cast<int>(i);
        // Stops at the first row outside either image, so the result may be smaller than lines.
        if (srcRow < 0 || srcRow >= s->height || dstRow < 0 || dstRow >= view.height) break;
        CopyPixels(*s, srcRow, view, dstRow, 1, dc->state);
        ++copied;
    }
    return copied;
}

int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                     UINT usage) {
    auto s = FindAs<Surface>(bitmap);
    auto dc = hdc ? FindDC(hdc) : nullptr;
    // Stands in for the context when hdc is null, so that the conversion still has text and
    // background colours.
    DCState defaults;
    Surface view;
    if (!s || !bits || !ViewOf(info, bits, usage, dc ? &dc->state : &defaults, &view)) return 0;
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        int line = static_cast<int>(start + i);
        // The reverse of GetDIBits: row i of the buffer is read from its beginning, and start
        // selects the line of the bitmap that it lands on.
        int srcRow = view.topDown ? static_cast<int>(i) : view.height - 1 - static_cast<int>(i);
        int dstRow = view.topDown ? line : s->height - 1 - line;
        if (srcRow < 0 || srcRow >= view.height || dstRow < 0 || dstRow >= s->height) break;
        CopyPixels(view, srcRow, *s, dstRow, 1, dc ? dc->state : defaults);
        ++copied;
    }
    return copied;
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colours) {
    auto dc = FindDC(hdc);
    const Surface* s = dc && dc->kind == DC::kMemory ? dc->Target() : nullptr;
    if (!s || !s->dib || s->bpp > 8 || !colours || start >= s->colours.size()) return 0;
    // Cannot wrap, since start is below the table size by the test above.
    count = std::min<UINT>(count, static_cast<UINT>(s->colours.size()) - start);
    std::copy(s->colours.begin() + start, s->colours.begin() + start + count, colours);
    return count;
}

UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colours) {
    auto dc = FindDC(hdc);
    Surface* s = dc && dc->kind == DC::kMemory ? dc->Target() : nullptr;
    if (!s || !s->dib || s->bpp > 8 || !colours) return 0;
    size_t size = size_t(1) << s->bpp;
    if (start >= size) return 0;
    count = std::min<UINT>(count, static_cast<UINT>(size - start));
    // A short table grows to take the new entries, with black in any gap. At 4 bits, start = 14
    // and count = 5 is cut to 2, so the table never passes 16 entries.
    if (s->colours.size() < start + count) s->colours.resize(start + count, RGBQUAD{0, 0, 0, 0});
    std::copy(colours, colours + count, s->colours.begin() + start);
    return count;
}

BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    auto s = src ? FindDC(src) : nullptr;
    // An information context has no pixels to give, so it counts as no source: operations that
    // need one fail in StretchBlt, the others go on.
    if (s && s->kind == DC::kInfo) s = nullptr;
    return StretchBlt(dst, x, y, width, height, s ? src : nullptr, srcX, srcY, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                       int srcHeight, DWORD rop) {
    auto d = FindDC(dst);
    if (!d) return FALSE;
    auto s = src ? FindDC(src) : nullptr;
    // A source is demanded only when the raster operation reads one, which lets PatBlt pass null.
    if (RopUsesSource(rop) && (!s || !s->Target())) return FALSE;
    POINT dp = ToDevice(*d, x, y);
    POINT sp = s ? ToDevice(*s, srcX, srcY) : POINT{0, 0};
    Transfer(*d, dp.x, dp.y, width, height, s ? s->Target() : nullptr, s ? s->state.bkColour : 0, sp.x, sp.y, srcWidth,
             srcHeight, rop);
    return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    if (RopUsesSource(rop)) return FALSE;
    return StretchBlt(hdc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    POINT p = ToDevice(*dc, x, y);
    Raster raster(*dc);
    // Points that are clipped away or lie outside the surface give CLR_INVALID, which no real
    // colour equals.
    if (raster.Empty() || !raster.Visible(p.x, p.y)) return CLR_INVALID;
    const Surface& s = *raster.Target();
    return RawToColour(s, GetRaw(s, p.x, p.y));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    auto dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    POINT p = ToDevice(*dc, x, y);
    Raster raster(*dc);
    if (raster.Empty() || !raster.Visible(p.x, p.y)) return CLR_INVALID;
    Surface& s = *raster.Target();
    uint32_t raw = ColourToRaw(s, colour, &dc->state);
    raster.PlotSpan(p.y, p.x, p.x + 1, raw, R2_COPYPEN);
    // Returns the colour that the surface can actually hold, which may differ from the one asked
    // for at low depths.
    return RawToColour(s, raw);
}

BOOL WINAPI SetPixelV(HDC hdc, int x, int y, COLORREF colour) { return SetPixel(hdc, x, y, colour) != CLR_INVALID; }

BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX v, ULONG vertexCount, PVOID meshes, ULONG meshCount, ULONG mode) {
    auto dc = FindDC(hdc);
    if (!dc || !v || !meshes || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) return FALSE;
    Raster raster(*dc);
    if (raster.Empty()) return TRUE;
    POINT o = dc->Offset();
    const auto* rects = static_cast<const GRADIENT_RECT*>(meshes);
    for (ULONG m = 0; m < meshCount; ++m) {
        // Indices are checked as each rectangle is reached, so rectangles before a bad one have
        // already been drawn when this returns FALSE.
        if (rects[m].UpperLeft >= vertexCount || rects[m].LowerRight >= vertexCount) return FALSE;
        // Works on copies, so the swaps below leave the caller's vertices unchanged.
        TRIVERTEX a = v[rects[m].UpperLeft], b = v[rects[m].LowerRight];
        if (a.x > b.x) std::swap(a.x, b.x);
        if (a.y > b.y) std::swap(a.y, b.y);
        bool horizontal = mode == GRADIENT_FILL_RECT_H;
        int span = horizontal ? b.x - a.x : b.y - a.y;
        auto mix = [&](USHORT c0, USHORT c1, int t) {
            // Channels are 16 bits wide and the top 8 are kept. From 0 to 0xFF00 over a span of 4,
            // t = 2 gives 32640 >> 8 = 127. The last step is t = span - 1, so the end colour
            // itself is not reached.
            return static_cast<BYTE>((c0 + (static_cast<long>(c1) - c0) * t / std::max(1, span)) >> 8);
        };
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x) {
                int t = horizontal ? x - a.x : y - a.y;
                COLORREF c = RGB(mix(a.Red, b.Red, t), mix(a.Green, b.Green, t), mix(a.Blue, b.Blue, t));
                raster.PlotSpan(y + o.y, x + o.x, x + o.x + 1, ColourToRaw(*raster.Target(), c, &dc->state),
                                R2_COPYPEN);
            }
    }
    return TRUE;
}
