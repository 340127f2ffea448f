// The objects behind the drawing handles: surfaces (bitmaps and windows' backing stores),
// pens, brushes, fonts, palettes, regions and device contexts, and the table that maps handles
// to them. Shared by the drawing code of this layer and by the window layer, which gives each
// window a surface and shows it.
#pragma once

#include <QFont>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/win32_gdi.h"

namespace tess_gdi {

struct Object {
    explicit Object(DWORD type) : type(type) {}
    virtual ~Object();
    Object(const Object& other) : type(other.type) {}
    Object& operator=(const Object&) = delete;
    DWORD type;  // OBJ_PEN, OBJ_BRUSH, ...
    // The window layer's object for this handle (a CPen, a CDC, ...); a temporary one comes
    // with a deleter and goes with the object.
    void* wrapper = nullptr;
    void (*deleteWrapper)(void*) = nullptr;
};

// Pixels in memory: a device-dependent bitmap, a DIB section or a window's backing store.
struct Surface : Object {
    Surface() : Object(OBJ_BITMAP) {}
    int width = 0;
    int height = 0;
    int bpp = 0;  // 1, 4, 8, 16, 24 or 32
    bool topDown = true;
    int stride = 0;  // bytes per row, a multiple of 4
    uint8_t* bits = nullptr;
    std::vector<uint8_t> storage;  // the pixels, unless held elsewhere
    // DIB sections keep their colour table; a monochrome device bitmap has none and takes its
    // colours from the contexts it meets (0 text colour, 1 background colour).
    bool dib = false;
    std::vector<RGBQUAD> colours;
    DWORD masks[3] = {0, 0, 0};  // 16 and 32 bits: red, green, blue
    DWORD compression = BI_RGB;
    LONG xPelsPerMeter = 0, yPelsPerMeter = 0;
    // Screen surfaces keep the fourth byte of a 32-bit pixel at 0xFF, so that a toolkit that
    // reads it as alpha shows the pixel opaque.
    bool opaqueX = false;
    bool stockBitmap = false;  // the initial bitmap of memory contexts: may sit in many
    int selections = 0;        // contexts it is selected into

    uint8_t* Row(int y) const { return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * stride; }
    bool IsMonoDevice() const { return bpp == 1 && !dib; }
    // Resizes a backing store, keeping the pixels that still fit at their place; new pixels
    // take fill (a raw pixel value).
    void Resize(int w, int h, uint32_t fill);
};

// Lays out width x height pixels of bpp bits (top-down) with zeroed storage.
std::shared_ptr<Surface> MakeSurface(int width, int height, int bpp, bool dib);
int StrideOf(int width, int bpp);

struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    UINT style = PS_SOLID;  // style, end cap, join and type bits
    int width = 0;
    COLORREF colour = 0;
    std::vector<DWORD> userStyle;  // PS_USERSTYLE dashes
    bool dcPen = false;            // takes the context's DC pen colour
    int Style() const { return static_cast<int>(style & PS_STYLE_MASK); }
};

struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
    int hatch = 0;
    std::shared_ptr<Surface> pattern;  // a copy of the pattern's pixels
    bool dcBrush = false;
    int sysColour = -1;               // a system colour brush follows the colour's current value
    HBITMAP patternHandle = nullptr;  // what GetObject reports
};

struct Font : Object {
    Font() : Object(OBJ_FONT) {}
    LOGFONTA log{};
    QFont qfont;  // what the toolkit renders
    // Built from a toolkit font: rendered as that font, whatever the LOGFONTA rounds.
    bool fromQFont = false;
};

struct Palette : Object {
    Palette() : Object(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
    Region() : Object(OBJ_REGION) {}
    QRegion region;
};

// What SaveDC keeps and RestoreDC brings back.
struct DCState {
    HGDIOBJ pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr, palette = nullptr;
    std::shared_ptr<Pen> penObj;
    std::shared_ptr<Brush> brushObj;
    std::shared_ptr<Font> fontObj;
    std::shared_ptr<Surface> bitmapObj;
    std::shared_ptr<Palette> paletteObj;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    COLORREF dcBrushColour = RGB(255, 255, 255);
    COLORREF dcPenColour = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int charExtra = 0;
    POINT position = {0, 0};
    POINT brushOrigin = {0, 0};
    POINT viewportOrigin = {0, 0};
    POINT windowOrigin = {0, 0};
    std::optional<QRegion> clip;  // device pixels; none: the whole surface
};

struct DC : Object {
    enum Kind { kMemory, kWindow, kInfo };
    explicit DC(Kind kind) : Object(kind == kMemory ? OBJ_MEMDC : OBJ_DC), kind(kind) {}
    Kind kind;
    DCState state;
    std::vector<DCState> saved;
    // Window and info contexts draw on a fixed surface; memory contexts on their bitmap.
    std::shared_ptr<Surface> windowSurface;
    // What the window system lets the context touch (the paint region, the client area), in
    // device pixels; none: the whole surface.
    std::optional<QRegion> systemClip;
    // Told of every device rectangle drawing may have changed (window contexts show it).
    std::function<void(const QRect&)> damaged;

    Surface* Target() const { return kind == kMemory ? state.bitmapObj.get() : windowSurface.get(); }
    POINT Offset() const {
        return {state.viewportOrigin.x - state.windowOrigin.x, state.viewportOrigin.y - state.windowOrigin.y};
    }
};

// The handle table. Handles are numbers, never addresses: a deleted handle finds nothing.
HGDIOBJ Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Find(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> FindAs(HGDIOBJ handle) {
    return std::dynamic_pointer_cast<T>(Find(handle));
}
// Removes the handle; the object lives on while a context holds it.
bool Unregister(HGDIOBJ handle);
bool IsStock(HGDIOBJ handle);
// A stock object: never deleted, DeleteObject on it does nothing.
HGDIOBJ RegisterStock(std::shared_ptr<Object> object);

// The wrapper of a handle; setting one succeeds only while it has none.
void* WrapperOf(HGDIOBJ handle);
bool SetWrapper(HGDIOBJ handle, void* wrapper, void (*deleteWrapper)(void*));
void ClearWrapper(HGDIOBJ handle, void* wrapper);

inline std::shared_ptr<DC> FindDC(HDC hdc) { return FindAs<DC>(reinterpret_cast<HGDIOBJ>(hdc)); }

// A context drawing on surface (window contexts: damaged reports what changed).
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, DC::Kind kind);
// The font a font handle renders with (the context's, when the handle is null).
QFont QFontOf(const LOGFONTA& log);
HFONT CreateFontFromQFont(const QFont& font);
// The monochrome bitmap every memory context starts with.
HBITMAP StockBitmap();

// Reads a Windows bitmap file (BMP) into a DIB section of its own format (BITMAPINFOHEADER
// and its later versions, BITMAPCOREHEADER; 1, 4, 8, 16, 24 and 32 bits; uncompressed, bit
// fields and run-length coded). Null when it is not such a bitmap.
HBITMAP LoadBitmapBytes(const void* bytes, size_t size);
HBITMAP LoadBitmapFile(const char* path);
// A 32-bit top-down DIB section of an image of the toolkit's (a PNG resource, say).
HBITMAP BitmapFromImage(const class QImage& image);

}  // namespace tess_gdi
