// The drawing objects of the window code: each owns one drawing handle and deletes it when it
// goes. FromHandle gives the object that speaks for a handle, a temporary one that lives as
// long as the handle when nobody holds it.
#pragma once

#include "platform/mfc/GeometryTypes.h"
#include "platform/win32/win32_gdi.h"

class CDC;

// Base of the drawing objects. An object holds one handle or none, and null means none. The Create
// functions of the derived classes pass the new handle to Attach, so they return FALSE both when
// the system call fails and when the object is still occupied.
class CGdiObject {
  public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    // Copying is ruled out because two objects with the same handle would both delete it.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Do not delete or keep the result beyond the handle's life unless you know who holds it: it
    // may be a temporary object. Null comes back for a null handle and for a type that has no
    // class here.
    static CGdiObject* FromHandle(HGDIOBJ handle);
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ handle);
    // Gives the handle up to the caller, who must delete it from then on; null when there was
    // none.
    HGDIOBJ Detach();
    // Returns FALSE when there is no handle, so a second call does nothing. Afterwards the object
    // can take a new handle.
    BOOL DeleteObject();
    int GetObject(int size, LPVOID buffer) const { return ::GetObjectA(m_hObject, size, buffer); }
    // The :: is needed, since inside the class the plain name finds this member and not the global
    // function.
    UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
    BOOL CreateStockObject(int index);

    // Change it through Attach and Detach, which keep the handle's wrapper record in step.
    // FromHandle and the deleter of temporary objects set it directly because they manage that
    // record themselves.
    HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
  public:
    CPen() = default;
    // A constructor has no result to return, so a failed creation shows only as a null handle
    // afterwards. The same holds for the brush constructors.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    // The cast is not checked, so the handle must really be a pen; the other typed FromHandle
    // functions ask the same of theirs.
    static CPen* FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }
    // The base converts only to the general handle type; this typed conversion lets a CPen go
    // straight to a function that takes an HPEN.
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
    // Chosen over the simple form when the third argument is a brush description. styleCount and
    // styles belong together: the array must hold at least styleCount lengths.
    BOOL CreatePen(int style, int width, const LOGBRUSH* brush, int styleCount = 0, const DWORD* styles = nullptr) {
        return Attach(::ExtCreatePen(static_cast<DWORD>(style), static_cast<DWORD>(width), brush,
                                     static_cast<DWORD>(styleCount), styles));
    }
    BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
    // Returns what GetObject returns, a byte count, with 0 for failure; the other typed getters of
    // this kind do likewise.
    int GetLogPen(LOGPEN* pen) const { return GetObject(sizeof(LOGPEN), pen); }
};

// CBrush takes bitmaps by pointer before the class is defined, so its functions that look inside
// one have their bodies in the .cpp file.
class CBitmap;

class CBrush : public CGdiObject {
  public:
    CBrush() = default;
    // Explicit because COLORREF is a plain number, and any integer could otherwise turn into a
    // brush unnoticed.
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    CBrush(int hatch, COLORREF colour) { CreateHatchBrush(hatch, colour); }
    explicit CBrush(CBitmap* bitmap);
    static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
    BOOL CreateHatchBrush(int hatch, COLORREF colour) { return Attach(::CreateHatchBrush(hatch, colour)); }
    // A null bitmap gives FALSE without a system call.
    BOOL CreatePatternBrush(CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
    BOOL CreateDIBPatternBrush(const void* packedDib, UINT usage) {
        return Attach(::CreateDIBPatternBrushPt(packedDib, usage));
    }
    BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
    int GetLogBrush(LOGBRUSH* brush) const { return GetObject(sizeof(LOGBRUSH), brush); }
};

class CFont : public CGdiObject {
  public:
    static CFont* FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONTA* font) { return Attach(::CreateFontIndirectA(font)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* faceName) {
        return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
    }
    // pointSize in tenths of a point, at the resolution of dc (the screen's without one).
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    // Reads lfHeight as tenths of a point and ignores its sign. The conversion works on a copy, so
    // the caller's structure stays as it was.
    BOOL CreatePointFontIndirect(const LOGFONTA* font, CDC* dc = nullptr);
    int GetLogFont(LOGFONTA* font) const { return GetObject(sizeof(LOGFONTA), font); }
};

class CBitmap : public CGdiObject {
  public:
    static CBitmap* FromHandle(HBITMAP bitmap) { return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap)); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    // A bitmap resource of the program (BITMAP, else PNG), in the screen's format.
    BOOL LoadBitmap(UINT id);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    // Null gives FALSE. bmWidthBytes is not passed on, so the rows in bmBits must have the spacing
    // that CreateBitmap expects for this width and depth.
    BOOL CreateBitmapIndirect(const BITMAP* bm) {
        return bm && CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
    }
    // dc decides the pixel format; without one, a null device handle is passed on.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* bm) const { return GetObject(sizeof(BITMAP), bm); }
};

class CPalette : public CGdiObject {
  public:
    static CPalette* FromHandle(HPALETTE palette) { return static_cast<CPalette*>(CGdiObject::FromHandle(palette)); }
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
    BOOL CreatePalette(const LOGPALETTE* palette) { return Attach(::CreatePalette(palette)); }
    // Gives 0 when the count cannot be read, for instance without a palette.
    int GetEntryCount() const;
    UINT GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const {
        return ::GetPaletteEntries(*this, start, count, entries);
    }
    UINT SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries) {
        return ::SetPaletteEntries(*this, start, count, entries);
    }
    UINT GetNearestPaletteIndex(COLORREF colour) const { return ::GetNearestPaletteIndex(*this, colour); }
    // Works on the palette already held and keeps its handle, so an earlier CreatePalette must
    // have succeeded.
    BOOL ResizePalette(UINT count) { return ::ResizePalette(*this, count); }
};

// The Create functions make a new region and need an empty object; SetRectRgn, CombineRgn, CopyRgn
// and OffsetRgn change the region already held and need a handle.
class CRgn : public CGdiObject {
  public:
    static CRgn* FromHandle(HRGN region) { return static_cast<CRgn*>(CGdiObject::FromHandle(region)); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateEllipticRgnIndirect(LPCRECT r) { return Attach(::CreateEllipticRgnIndirect(r)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode) {
        return Attach(::CreatePolygonRgn(points, count, fillMode));
    }
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(*this, l, t, r, b); }
    void SetRectRgn(LPCRECT r) { SetRectRgn(r->left, r->top, r->right, r->bottom); }
    // The result replaces this object's own region. A null operand is passed as a null handle,
    // which suits RGN_COPY, where the second one is not used. The return value is the kind of
    // region that came out, or ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
        return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
    }
    // The target must already hold a region, even an empty one, because this copies the shape and
    // not the handle.
    int CopyRgn(const CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    int OffsetRgn(POINT p) { return OffsetRgn(p.x, p.y); }
    int GetRgnBox(LPRECT box) const { return ::GetRgnBox(*this, box); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(LPCRECT r) const { return ::RectInRegion(*this, r); }
    // Null compares as not equal.
    BOOL EqualRgn(const CRgn* other) const { return other && ::EqualRgn(*this, *other); }
};
