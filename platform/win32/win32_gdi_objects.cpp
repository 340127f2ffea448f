/*
 * Keeps pens, brushes, fonts, bitmaps, palettes, regions and device contexts behind integer
 * handles. One table maps each handle to a shared pointer: Register hands handles out, Find turns
 * them back into objects, and Unregister drops the table's reference. A context's state holds both
 * the handle and the pointer of a selected object, and the two must change together. Bitmaps also
 * count the states that select them, a count which selecting, saving, restoring and deleting
 * contexts must keep in balance. The table's lock is not recursive, so no handle may be looked up
 * or registered while it is held.
 */
#include "platform/win32/win32_gdi_objects.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_gdi_geometry.h"
#include "platform/win32/win32_gdi_pixels.h"

namespace tess_gdi {

namespace {

// The handle table. The lock guards all three other members; stock holds the ids that Unregister
// refuses to remove.
struct Table {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
    std::unordered_set<uintptr_t> stock;
    uintptr_t next = 0x10000;
};

Table& TheTable() {
    static Table* table = new Table;  // lives to the end: contexts may go after static destruction
    return *table;
}

// Builds the pen only; it has no handle until the caller passes it to Register or RegisterStock.
std::shared_ptr<Pen> NewPen(UINT style, int width, COLORREF colour) {
    auto pen = std::make_shared<Pen>();
    pen->style = style;
    pen->width = width;
    pen->colour = colour;
    return pen;
}

std::shared_ptr<Brush> NewBrush(UINT style, COLORREF colour) {
    auto brush = std::make_shared<Brush>();
    brush->style = style;
    brush->colour = colour;
    return brush;
}

// The array is filled once by MakeStockObjects. Slots it leaves out stay null, and Stock then
// returns null for their index.
HGDIOBJ* StockSlots() {
    static HGDIOBJ objects[20] = {};
    return objects;
}

// Runs inside the call_once of Stock, so nothing called from here may call Stock itself: the
// nested call would wait for the outer one to end.
void MakeStockObjects() {
    HGDIOBJ* s = StockSlots();
    s[WHITE_BRUSH] = RegisterStock(NewBrush(BS_SOLID, RGB(255, 255, 255)));
    s[LTGRAY_BRUSH] = RegisterStock(NewBrush(BS_SOLID, RGB(192, 192, 192)));
    s[GRAY_BRUSH] = RegisterStock(NewBrush(BS_SOLID, RGB(128, 128, 128)));
    s[DKGRAY_BRUSH] = RegisterStock(NewBrush(BS_SOLID, RGB(64, 64, 64)));
    s[BLACK_BRUSH] = RegisterStock(NewBrush(BS_SOLID, RGB(0, 0, 0)));
    s[NULL_BRUSH] = RegisterStock(NewBrush(BS_NULL, 0));
    s[WHITE_PEN] = RegisterStock(NewPen(PS_SOLID, 0, RGB(255, 255, 255)));
    s[BLACK_PEN] = RegisterStock(NewPen(PS_SOLID, 0, RGB(0, 0, 0)));
    s[NULL_PEN] = RegisterStock(NewPen(PS_NULL, 0, 0));
    auto dcBrush = NewBrush(BS_SOLID, RGB(255, 255, 255));
    // The flag tells this brush apart from WHITE_BRUSH, which has the same style and colour. The
    // pen below is marked for the same reason against BLACK_PEN.
    dcBrush->dcBrush = true;
    s[DC_BRUSH] = RegisterStock(dcBrush);
    auto dcPen = NewPen(PS_SOLID, 0, RGB(0, 0, 0));
    dcPen->dcPen = true;
    s[DC_PEN] = RegisterStock(dcPen);
    auto palette = std::make_shared<Palette>();
    // The system's twenty static colours.
    static const BYTE kStatic[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                        {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                        {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                        {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                        {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (const auto& c : kStatic) palette->entries.push_back({c[0], c[1], c[2], 0});
    s[DEFAULT_PALETTE] = RegisterStock(palette);
    // Fonts: the toolkit's default, and its fixed-pitch one.
    LOGFONTA fixed{};
    // A negative height asks for the character height rather than the cell height, which would
    // include the internal leading.
    fixed.lfHeight = -13;
    fixed.lfWeight = FW_NORMAL;
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(fixed.lfFaceName, "Monospace");
    LOGFONTA variable{};
    variable.lfHeight = -11;
    variable.lfWeight = FW_NORMAL;
    variable.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    LOGFONTA system = variable;
    system.lfHeight = -13;
    system.lfWeight = FW_BOLD;
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT}) s[i] = CreateFontIndirectA(&fixed);
    for (int i : {ANSI_VAR_FONT, DEFAULT_GUI_FONT}) s[i] = CreateFontIndirectA(&variable);
    for (int i : {SYSTEM_FONT, DEVICE_DEFAULT_FONT}) s[i] = CreateFontIndirectA(&system);
    // The fonts come from the ordinary creation call, so their handles still have to be marked as
    // stock. The guard starts only here because registering an object takes the same lock.
    std::lock_guard<std::mutex> guard(TheTable().lock);
    for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT, ANSI_VAR_FONT, DEFAULT_GUI_FONT, SYSTEM_FONT,
                  DEVICE_DEFAULT_FONT})
        TheTable().stock.insert(reinterpret_cast<uintptr_t>(s[i]));
}

// The first caller builds the whole set while callers on other threads wait in call_once. An index
// outside 0 to 19 gives null.
HGDIOBJ Stock(int index) {
    static std::once_flag once;
    std::call_once(once, MakeStockObjects);
    return index >= 0 && index < 20 ? StockSlots()[index] : nullptr;
}

// Puts a new context's state on the stock objects, storing each handle together with its object.
// Only a memory context gets a bitmap here; other kinds leave bitmapObj empty, which the counting
// code checks for.
void InitState(DCState& st, bool memory) {
    st.pen = Stock(BLACK_PEN);
    st.penObj = FindAs<Pen>(st.pen);
    st.brush = Stock(WHITE_BRUSH);
    st.brushObj = FindAs<Brush>(st.brush);
    st.font = Stock(SYSTEM_FONT);
    st.fontObj = FindAs<Font>(st.font);
    st.palette = Stock(DEFAULT_PALETTE);
    st.paletteObj = FindAs<Palette>(st.palette);
    if (memory) {
        st.bitmap = StockBitmap();
        st.bitmapObj = FindAs<Surface>(st.bitmap);
        // Counted like any selection, because DeleteDC and SelectObject will later take one off
        // for whatever bitmap is current.
        st.bitmapObj->selections++;
    }
}

int RegionKind(const QRegion& r) {
    return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// RGN_COPY has no case of its own and falls to the default, which returns the first region
// unchanged.
QRegion Combine(const QRegion& a, const QRegion& b, int mode) {
    switch (mode) {
    case RGN_AND: return a & b;
    case RGN_OR: return a | b;
    case RGN_XOR: return a ^ b;
    case RGN_DIFF: return a - b;
    default: return a;
    }
}

// Turns logical corners, given in either order, into a device rectangle. With an offset of (10,
// 5), the corners (20, 0) and (0, 8) become x 10, y 5, width 20, height 8.
QRect LogicalRect(const DC& dc, int l, int t, int r, int b) {
    POINT o = dc.Offset();
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return QRect(l + o.x, t + o.y, r - l, b - t);
}

// What a context may draw on when it has no clip region: its whole surface.
QRegion WholeSurface(const DC& dc) {
    const Surface* s = dc.Target();
    QRegion whole = s ? QRegion(0, 0, s->width, s->height) : QRegion();
    // A context without a target yields an empty region. The clip set by the program is not
    // applied here; callers combine it themselves.
    if (dc.systemClip) whole &= *dc.systemClip;
    return whole;
}

// The initial values answer queries made before a screen could be read.
struct ScreenInfo {
    int width = 1920, height = 1080, dpiX = 96, dpiY = 96;
};

// Read on the user-interface thread and kept, so that render threads can ask too.
ScreenInfo Screen() {
    static ScreenInfo info;
    static bool known = false;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Only the application's own thread reads the screen. Until it has done so, other threads get
    // the defaults; without a primary screen, known stays false and the next call tries again.
    // Once read, the values are not refreshed.
    if (!known && app && QThread::currentThread() == app->thread()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            info.width = screen->geometry().width();
            info.height = screen->geometry().height();
            // Adding 0.5 before the cast rounds to the nearest whole number, so 95.6 becomes 96
            // and not 95.
            info.dpiX = static_cast<int>(screen->logicalDotsPerInchX() + 0.5);
            info.dpiY = static_cast<int>(screen->logicalDotsPerInchY() + 0.5);
            known = true;
        }
    }
    return info;
}

}  // namespace

// Builds a new top-down pixel buffer, copies the overlapping part and gives the rest the fill
// value. Pixels move as raw values at the same depth, so fill must be a raw value too. An
// unchanged size returns early and keeps the existing row order.
void Surface::Resize(int w, int h, uint32_t fill) {
    if (w == width && h == height) return;
    Surface fresh;
    fresh.width = std::max(0, w);
    fresh.height = std::max(0, h);
    fresh.bpp = bpp;
    fresh.topDown = true;
    fresh.stride = StrideOf(fresh.width, bpp);
    fresh.storage.assign(static_cast<size_t>(fresh.stride) * fresh.height, 0);
    fresh.bits = fresh.storage.data();
    fresh.opaqueX = opaqueX;
    for (int y = 0; y < fresh.height; ++y)
        for (int x = 0; x < fresh.width; ++x) SetRaw(fresh, x, y, x < width && y < height ? GetRaw(*this, x, y) : fill);
    width = fresh.width;
    height = fresh.height;
    stride = fresh.stride;
    topDown = true;
    // The old buffer goes to fresh and is freed with it on return, so pointers taken from bits
    // before a resize must not be used afterwards.
    storage.swap(fresh.storage);
    bits = storage.data();
}

// Bytes per row, rounded up to a multiple of four. Three pixels of 24 bits are 72 bits: (72 + 31)
// / 32 = 3, times 4 gives 12 bytes. A negative width counts as zero.
int StrideOf(int width, int bpp) { return ((std::max(0, width) * bpp + 31) / 32) * 4; }

// Makes a zero-filled surface that owns its pixels but has no handle yet.
std::shared_ptr<Surface> MakeSurface(int width, int height, int bpp, bool dib) {
    auto s = std::make_shared<Surface>();
    s->width = width;
    s->height = height;
    s->bpp = bpp;
    s->dib = dib;
    s->stride = StrideOf(width, bpp);
    s->storage.assign(static_cast<size_t>(s->stride) * std::max(0, height), 0);
    s->bits = s->storage.data();
    // A monochrome bitmap that is not a DIB gets a fixed table, so raw value 0 stands for black
    // and 1 for white.
    if (bpp == 1 && !dib) s->colours = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return s;
}

// Runs when the last shared pointer goes, which can be later than the removal of the handle, for
// example while a context still has the object selected.
Object::~Object() {
    if (wrapper && deleteWrapper) deleteWrapper(wrapper);
}

// Null means either an unknown handle or an object without a wrapper; the result does not tell
// them apart.
void* WrapperOf(HGDIOBJ handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second->wrapper;
}

// The first wrapper stays. When this returns false nothing was stored, so the caller still has to
// dispose of its own wrapper.
bool SetWrapper(HGDIOBJ handle, void* wrapper, void (*deleteWrapper)(void*)) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end() || it->second->wrapper) return false;
    it->second->wrapper = wrapper;
    it->second->deleteWrapper = deleteWrapper;
    return true;
}

void ClearWrapper(HGDIOBJ handle, void* wrapper) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    // The comparison keeps one wrapper from detaching another. Once cleared, the object's
    // destructor no longer calls deleteWrapper, which prevents a second deletion when the wrapper
    // goes first.
    if (it != t.objects.end() && it->second->wrapper == wrapper) {
        it->second->wrapper = nullptr;
        it->second->deleteWrapper = nullptr;
    }
}

// Ids run 0x10000, 0x10004, 0x10008 and so on and are not handed out again after removal, so an
// old handle finds nothing rather than a newer object.
HGDIOBJ Register(std::shared_ptr<Object> object) {
    if (!object) return nullptr;
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t id = t.next;
    t.next += 4;
    t.objects[id] = std::move(object);
    return reinterpret_cast<HGDIOBJ>(id);
}

// Returns a shared pointer copied under the lock, so the object stays alive for the caller even if
// another thread unregisters the handle meanwhile.
std::shared_ptr<Object> Find(HGDIOBJ handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

// Ends the handle, not necessarily the object: a pen deleted while selected lives on through the
// context's penObj. Stock and unknown handles return false.
bool Unregister(HGDIOBJ handle) {
    Table& t = TheTable();
    std::shared_ptr<Object> gone;  // destroyed outside the lock: a context's wrapper may call back
    {
        std::lock_guard<std::mutex> guard(t.lock);
        uintptr_t id = reinterpret_cast<uintptr_t>(handle);
        if (t.stock.count(id)) return false;
        auto it = t.objects.find(id);
        if (it == t.objects.end()) return false;
        gone = std::move(it->second);
        t.objects.erase(it);
    }
    return true;
}

HGDIOBJ RegisterStock(std::shared_ptr<Object> object) {
    // Register has released the lock by the time it returns, which is why it can be taken again on
    // the next line.
    HGDIOBJ h = Register(std::move(object));
    std::lock_guard<std::mutex> guard(TheTable().lock);
    TheTable().stock.insert(reinterpret_cast<uintptr_t>(h));
    return h;
}

bool IsStock(HGDIOBJ handle) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.stock.count(reinterpret_cast<uintptr_t>(handle)) != 0;
}

// All memory contexts start on this one monochrome pixel. The stockBitmap flag lifts the rule in
// SelectObject that a bitmap belongs to one context at a time.
HBITMAP StockBitmap() {
    static HGDIOBJ bitmap = [] {
        auto s = MakeSurface(1, 1, 1, false);
        s->stockBitmap = true;
        return RegisterStock(s);
    }();
    return static_cast<HBITMAP>(bitmap);
}

// Makes a context that carries its surface in windowSurface rather than as a selected bitmap, so
// it takes no part in the selection counts.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, DC::Kind kind) {
    auto dc = std::make_shared<DC>(kind);
    InitState(dc->state, false);
    dc->windowSurface = std::move(surface);
    return static_cast<HDC>(Register(dc));
}

}  // namespace tess_gdi

using namespace tess_gdi;

namespace {

// The context of a handle, with ERROR_INVALID_HANDLE when there is none.
std::shared_ptr<DC> Ctx(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

// Stores the new value and returns the old one, which the setters give back so that a program can
// restore it later.
template <class T, class V>
V Swap(T& field, V value) {
    V old = static_cast<V>(field);
    field = value;
    return old;
}

}  // namespace

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // A null handle is accepted and needs no lookup; a handle that is given must name a context.
    if (hdc && !FindDC(hdc)) return nullptr;
    auto dc = std::make_shared<DC>(DC::kMemory);
    InitState(dc->state, true);
    return static_cast<HDC>(Register(dc));
}

// Gives back every selection the context holds, in its current state and in its saved ones.
// Without this its bitmaps would count as selected for good and could be neither deleted nor
// selected elsewhere.
BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (dc->state.bitmapObj) dc->state.bitmapObj->selections--;
    for (DCState& s : dc->saved)
        if (s.bitmapObj) s.bitmapObj->selections--;
    dc->state.bitmapObj.reset();
    dc->saved.clear();
    // Lets go of the local reference first, so that if nobody else holds the context it is
    // destroyed within Unregister.
    dc.reset();
    return Unregister(hdc);
}

// Returns the new depth of the stack, which is also the level to pass to RestoreDC; the first save
// returns 1. The saved copy counts as one more selection of the bitmap.
int WINAPI SaveDC(HDC hdc) {
    auto dc = Ctx(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    if (dc->state.bitmapObj) dc->state.bitmapObj->selections++;
    return static_cast<int>(dc->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int saved) {
    auto dc = Ctx(hdc);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    // Negative values count back from the newest save. With three levels saved, -1 gives 3 + (-1)
    // + 1 = 3 and -3 gives 1, while a positive 2 means level 2 itself.
    int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n) return FALSE;
    if (dc->state.bitmapObj) dc->state.bitmapObj->selections--;
    // The restored state takes over the count that its saved copy held, so only the levels above
    // it are released. With n = 3 and level = 2, saved[1] becomes current, saved[2] gives up its
    // count and saved[0] remains.
    dc->state = dc->saved[level - 1];
    for (int i = level; i < n; ++i)
        if (dc->saved[i].bitmapObj) dc->saved[i].bitmapObj->selections--;
    dc->saved.resize(level - 1);
    return TRUE;
}

// The answers describe the screen whichever context is given, and a null handle is allowed.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (hdc && !FindDC(hdc)) return 0;
    ScreenInfo screen = Screen();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Size in millimetres at 25.4 per inch, kept in whole numbers by scaling both sides by ten:
    // 1920 * 254 / 960 = 508.
    case HORZSIZE: return screen.width * 254 / (screen.dpiX * 10);
    case VERTSIZE: return screen.height * 254 / (screen.dpiY * 10);
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT;
    case LOGPIXELSX: return screen.dpiX;
    case LOGPIXELSY: return screen.dpiY;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
    }
}

// Returns the previous handle so that the caller can select it again, or null with the state
// unchanged. Palettes end in the default case and have to go through SelectPalette.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = Ctx(hdc);
    auto obj = Find(object);
    if (!dc || !obj) return nullptr;
    DCState& st = dc->state;
    switch (obj->type) {
    case OBJ_PEN: st.penObj = std::static_pointer_cast<Pen>(obj); return Swap(st.pen, object);
    case OBJ_BRUSH: st.brushObj = std::static_pointer_cast<Brush>(obj); return Swap(st.brush, object);
    case OBJ_FONT: st.fontObj = std::static_pointer_cast<Font>(obj); return Swap(st.font, object);
    case OBJ_REGION:
        // A region is copied into the clip rather than held, so the result is the kind of region,
        // not an earlier handle.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    case OBJ_BITMAP: {
        auto s = std::static_pointer_cast<Surface>(obj);
        // Only memory contexts take a bitmap. Selecting the current one again returns early,
        // before the check below could reject it for being in use by this very context.
        if (dc->kind != DC::kMemory) return nullptr;
        if (s == st.bitmapObj) return object;
        // A bitmap draws in one context at a time.
        if (s->selections > 0 && !s->stockBitmap) return nullptr;
        // One count moves from the old bitmap to the new one. The old bitmap may be deleted once
        // its count is back at zero.
        if (st.bitmapObj) st.bitmapObj->selections--;
        s->selections++;
        st.bitmapObj = s;
        return Swap(st.bitmap, object);
    }
    default: return nullptr;
    }
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = Ctx(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->state.bitmap;
    case OBJ_PAL: return dc->state.palette;
    default: return nullptr;
    }
}

// Makes a setter that returns the previous value and its getter; both return Invalid when there is
// no such context. Values are stored unchecked, so a setting with a limited range needs a function
// of its own, like SetBkMode below.
#define TESS_DC_FIELD(Set, Get, Type, field, Invalid)       \
    Type WINAPI Set(HDC hdc, Type value) {                  \
        auto dc = Ctx(hdc);                                 \
        return dc ? Swap(dc->state.field, value) : Invalid; \
    }                                                       \
    Type WINAPI Get(HDC hdc) {                              \
        auto dc = Ctx(hdc);                                 \
        return dc ? dc->state.field : Invalid;              \
    }

TESS_DC_FIELD(SetTextColor, GetTextColor, COLORREF, textColour, CLR_INVALID)
TESS_DC_FIELD(SetBkColor, GetBkColor, COLORREF, bkColour, CLR_INVALID)
TESS_DC_FIELD(SetStretchBltMode, GetStretchBltMode, int, stretchMode, 0)
TESS_DC_FIELD(SetPolyFillMode, GetPolyFillMode, int, polyFillMode, 0)
TESS_DC_FIELD(SetTextAlign, GetTextAlign, UINT, textAlign, GDI_ERROR)
#undef TESS_DC_FIELD

int WINAPI SetBkMode(HDC hdc, int mode) {
    auto dc = Ctx(hdc);
    // Zero is neither of the two modes, so it can signal failure without being mistaken for a
    // previous mode.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    return Swap(dc->state.bkMode, mode);
}

int WINAPI GetBkMode(HDC hdc) {
    auto dc = Ctx(hdc);
    return dc ? dc->state.bkMode : 0;
}

int WINAPI SetROP2(HDC hdc, int rop2) {
    auto dc = Ctx(hdc);
    // Rejects codes outside the range of raster operations, so the state holds only valid ones. As
    // R2_BLACK is 1, a result of 0 is clearly an error.
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    return Swap(dc->state.rop2, rop2);
}

int WINAPI GetROP2(HDC hdc) {
    auto dc = Ctx(hdc);
    return dc ? dc->state.rop2 : 0;
}

// The colour belongs to the context's state, not to the shared stock brush, so contexts do not
// affect each other and SaveDC and RestoreDC carry it along.
COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF colour) {
    auto dc = Ctx(hdc);
    return dc ? Swap(dc->state.dcBrushColour, colour) : CLR_INVALID;
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF colour) {
    auto dc = Ctx(hdc);
    return dc ? Swap(dc->state.dcPenColour, colour) : CLR_INVALID;
}

namespace {
// Shared by the origin setters, which name the member to change. The old point is written out
// before the update. With relative set, (10, 20) moved by (5, -5) becomes (15, 15).
BOOL SetPoint(HDC hdc, POINT DCState::*field, int x, int y, LPPOINT old, bool relative) {
    auto dc = Ctx(hdc);
    if (!dc) return FALSE;
    POINT& p = dc->state.*field;
    if (old) *old = p;
    p = relative ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
}
BOOL GetPoint(HDC hdc, POINT DCState::*field, LPPOINT out) {
    auto dc = Ctx(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->state.*field;
    return TRUE;
}
}  // namespace

BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DCState::brushOrigin, x, y, old, false);
}
BOOL WINAPI GetBrushOrgEx(HDC hdc, LPPOINT origin) { return GetPoint(hdc, &DCState::brushOrigin, origin); }
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DCState::viewportOrigin, x, y, old, false);
}
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
    return SetPoint(hdc, &DCState::viewportOrigin, dx, dy, old, true);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT origin) { return GetPoint(hdc, &DCState::viewportOrigin, origin); }
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
    return SetPoint(hdc, &DCState::windowOrigin, x, y, old, false);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT origin) { return GetPoint(hdc, &DCState::windowOrigin, origin); }

// As no other mode is accepted, the previous mode to return is MM_TEXT as well.
int WINAPI SetMapMode(HDC hdc, int mode) {
    // Only the text mode: one logical unit is one pixel.
    if (!Ctx(hdc) || mode != MM_TEXT) return 0;
    return MM_TEXT;
}

int WINAPI GetMapMode(HDC hdc) { return Ctx(hdc) ? MM_TEXT : 0; }

BOOL WINAPI DPtoLP(HDC hdc, LPPOINT points, int count) {
    auto dc = Ctx(hdc);
    // A null array is fine as long as the count is zero.
    if (!dc || (!points && count)) return FALSE;
    POINT o = dc->Offset();
    // Device to logical takes the offset away; LPtoDP adds it again. With an offset of (10, 5),
    // device point (12, 9) is logical (2, 4).
    for (int i = 0; i < count; ++i) points[i] = {points[i].x - o.x, points[i].y - o.y};
    return TRUE;
}

BOOL WINAPI LPtoDP(HDC hdc, LPPOINT points, int count) {
    auto dc = Ctx(hdc);
    if (!dc || (!points && count)) return FALSE;
    POINT o = dc->Offset();
    for (int i = 0; i < count; ++i) points[i] = {points[i].x + o.x, points[i].y + o.y};
    return TRUE;
}

// Contexts are refused because DeleteDC must give back their bitmap selections. Pens, brushes and
// fonts may go while selected, since the context's own pointer keeps them alive.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
    auto obj = Find(object);
    if (!obj || obj->type == OBJ_DC || obj->type == OBJ_MEMDC) return FALSE;
    if (IsStock(object)) return TRUE;  // stock objects stay, and deleting them is harmless
    // A bitmap still selected into a context cannot go.
    if (obj->type == OBJ_BITMAP && std::static_pointer_cast<Surface>(obj)->selections > 0) return FALSE;
    return Unregister(object);
}

HGDIOBJ WINAPI GetStockObject(int index) { return Stock(index); }

DWORD WINAPI GetObjectType(HGDIOBJ object) {
    auto obj = Find(object);
    return obj ? obj->type : 0;
}

// Without a buffer the result is the size needed. Otherwise the structure is built locally and
// copied, and the result is the number of bytes written; a bitmap, pen, brush or palette buffer
// that is too small gives 0.
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    auto obj = Find(object);
    if (!obj) return 0;
    switch (obj->type) {
    case OBJ_BITMAP: {
        auto s = std::static_pointer_cast<Surface>(obj);
        // A DIB is described in full only when the caller leaves room for a DIBSECTION; with less
        // it gets the plain BITMAP, like any other bitmap.
        int needed = s->dib && size >= static_cast<int>(sizeof(DIBSECTION)) ? sizeof(DIBSECTION) : sizeof(BITMAP);
        if (!buffer) return needed;
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        BITMAP bm{};
        bm.bmWidth = s->width;
        bm.bmHeight = s->height;
        // Other bitmaps report rows rounded up to 2 bytes although they are stored in multiples of
        // 4: ten pixels at 1 bit report (10 + 15) / 16 * 2 = 2 bytes, while the stride is 4.
        bm.bmWidthBytes = s->dib ? s->stride : ((s->width * s->bpp + 15) / 16) * 2;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(s->bpp);
        bm.bmBits = s->dib ? s->bits : nullptr;
        if (needed == sizeof(DIBSECTION)) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = s->width;
            // The sign of the height carries the row order: negative means that the first row in
            // memory is the top one.
            ds.dsBmih.biHeight = s->topDown ? -s->height : s->height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(s->bpp);
            ds.dsBmih.biCompression = s->compression;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(s->stride) * s->height;
            ds.dsBmih.biXPelsPerMeter = s->xPelsPerMeter;
            ds.dsBmih.biYPelsPerMeter = s->yPelsPerMeter;
            ds.dsBmih.biClrUsed = s->bpp <= 8 ? static_cast<DWORD>(s->colours.size()) : 0;
            std::memcpy(ds.dsBitfields, s->masks, sizeof(ds.dsBitfields));
            std::memcpy(buffer, &ds, sizeof(ds));
        } else {
            std::memcpy(buffer, &bm, sizeof(bm));
        }
        return needed;
    }
    case OBJ_PEN: {
        auto p = std::static_pointer_cast<Pen>(obj);
        if (!buffer) return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        // A LOGPEN keeps its width in the x member of a point; y is set to 0.
        LOGPEN lp{static_cast<UINT>(p->Style()), {p->width, 0}, p->colour};
        std::memcpy(buffer, &lp, sizeof(lp));
        return sizeof(LOGPEN);
    }
    case OBJ_BRUSH: {
        auto b = std::static_pointer_cast<Brush>(obj);
        if (!buffer) return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        // A system-colour brush looks its colour up at the time of the query. The last member
        // holds the hatch style or the pattern's bitmap handle, depending on the brush style.
        LOGBRUSH lb{
            b->style, b->sysColour >= 0 ? GetSysColor(b->sysColour) : b->colour,
            b->style == BS_HATCHED ? static_cast<ULONG_PTR>(b->hatch) : reinterpret_cast<ULONG_PTR>(b->patternHandle)};
        std::memcpy(buffer, &lb, sizeof(lb));
        return sizeof(LOGBRUSH);
    }
    case OBJ_FONT: {
        auto f = std::static_pointer_cast<Font>(obj);
        if (!buffer) return sizeof(LOGFONTA);
        // Unlike the other types, a font is copied in part when the buffer is short, and the
        // result is the shortened length.
        int n = std::min(size, static_cast<int>(sizeof(LOGFONTA)));
        std::memcpy(buffer, &f->log, n);
        return n;
    }
    case OBJ_PAL: {
        auto p = std::static_pointer_cast<Palette>(obj);
        // A palette reports only its number of entries, as one WORD; GetPaletteEntries returns the
        // colours.
        if (!buffer) return sizeof(WORD);
        if (size < static_cast<int>(sizeof(WORD))) return 0;
        WORD n = static_cast<WORD>(p->entries.size());
        std::memcpy(buffer, &n, sizeof(n));
        return sizeof(WORD);
    }
    default: return 0;
    }
}

// Unknown styles become solid and negative widths become 0, so this gives a pen for any input. A
// dashed pen of width 3 turns solid, while PS_NULL and PS_INSIDEFRAME keep their style at any
// width.
HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) style = PS_SOLID;
    // Wide pens draw solid, as the system does.
    if (width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT) style = PS_SOLID;
    return static_cast<HPEN>(Register(NewPen(static_cast<UINT>(style), std::max(0, width), colour)));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    if (!brush) return nullptr;
    auto pen = NewPen(style, static_cast<int>(width), brush->lbColor);
    // The dash lengths are copied, so the caller's array is not needed after the call.
    if ((style & PS_STYLE_MASK) == PS_USERSTYLE && styles) pen->userStyle.assign(styles, styles + styleCount);
    // Cosmetic pens are one pixel wide whatever width was asked for.
    if ((style & PS_TYPE_MASK) == PS_COSMETIC) pen->width = 1;
    return static_cast<HPEN>(Register(pen));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) { return static_cast<HBRUSH>(Register(NewBrush(BS_SOLID, colour))); }

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto brush = NewBrush(BS_HATCHED, colour);
    brush->hatch = hatch;
    return static_cast<HBRUSH>(Register(brush));
}

// The brush takes a snapshot of the bitmap, so later drawing on the bitmap, or deleting it, leaves
// the pattern as it was.
HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
    auto s = FindAs<Surface>(bitmap);
    if (!s || s->width <= 0 || s->height <= 0) return nullptr;
    auto brush = NewBrush(BS_PATTERN, 0);
    auto copy = std::make_shared<Surface>(*s);
    // Reads through bits, wherever the source's pixels live, into storage owned by the copy. Then
    // bits is pointed at that storage, as the copied pointer would still lead to the source.
    copy->storage.assign(s->bits, s->bits + static_cast<size_t>(s->stride) * s->height);
    copy->bits = copy->storage.data();
    // Nothing has the copy selected, so it must not inherit the source's count or its stock flag.
    copy->selections = 0;
    copy->stockBitmap = false;
    brush->pattern = copy;
    // Kept so that GetObjectA can report it; the brush itself uses its copy and does not keep the
    // bitmap alive.
    brush->patternHandle = bitmap;
    return static_cast<HBRUSH>(Register(brush));
}

// The meaning of lbHatch depends on the style: a hatch number, a bitmap handle or a pointer to a
// packed DIB. In the last case the low word of lbColor tells how the colour table is coded.
HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(Register(NewBrush(BS_NULL, 0)));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT:
        return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor & 0xFFFF);
    default: return nullptr;
    }
}

// Creates a temporary DIB section from the header, fills it with the packed pixels and lets
// CreatePatternBrush copy it. The section must be deleted after that, because it is looked up by
// its handle.
HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
    const auto* info = static_cast<const BITMAPINFO*>(packedDib);
    if (!info) return nullptr;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info, usage, &bits, nullptr, 0);
    if (!section) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // In a packed DIB the pixels follow the header and the colour table. At 4 bits with biClrUsed
    // 0 the table has 1 << 4 = 16 entries, which take 64 bytes as colours or 32 as palette
    // indexes.
    size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
    size_t tableBytes = h.biCompression == BI_BITFIELDS ? 12 : colours * (usage == DIB_PAL_COLORS ? 2 : 4);
    const auto* src = static_cast<const uint8_t*>(packedDib) + h.biSize + tableBytes;
    auto s = FindAs<Surface>(section);
    std::memcpy(s->bits, src, static_cast<size_t>(s->stride) * s->height);
    HBRUSH brush = CreatePatternBrush(section);
    if (auto b = FindAs<Brush>(brush)) {
        b->style = BS_DIBPATTERN;
        b->patternHandle = nullptr;  // the section is gone; the brush keeps its copy
    }
    DeleteObject(section);
    return brush;
}

// An empty palette is refused here and in ResizePalette, so palettes made by programs have at
// least one entry.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palNumEntries == 0) return nullptr;
    auto pal = std::make_shared<Palette>();
    pal->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return static_cast<HPALETTE>(Register(pal));
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
    auto pal = FindAs<Palette>(palette);
    if (!pal) return 0;
    UINT n = static_cast<UINT>(pal->entries.size());
    if (!entries) return n;
    // Must come before the subtraction: the numbers are unsigned, and n - start would wrap around.
    // With 20 entries, start 18 and count 5, two entries are copied.
    if (start >= n) return 0;
    count = std::min(count, n - start);
    std::copy(pal->entries.begin() + start, pal->entries.begin() + start + count, entries);
    return count;
}

UINT WINAPI SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto pal = FindAs<Palette>(palette);
    if (!pal || !entries || start >= pal->entries.size()) return 0;
    count = std::min<UINT>(count, static_cast<UINT>(pal->entries.size()) - start);
    // Changes the object in place, so each context that has this palette selected sees the new
    // colours at once.
    std::copy(entries, entries + count, pal->entries.begin() + start);
    return count;
}

// Picks the smallest squared distance over red, green and blue. Among the twenty static colours,
// RGB(200, 200, 200) is 3 * 64 = 192 away from entry 7 and 528 from entry 8, so the result is 7.
UINT WINAPI GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
    auto pal = FindAs<Palette>(palette);
    if (!pal || pal->entries.empty()) return CLR_INVALID;
    UINT best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < pal->entries.size(); ++i) {
        const PALETTEENTRY& e = pal->entries[i];
        long dr = e.peRed - GetRValue(colour), dg = e.peGreen - GetGValue(colour), db = e.peBlue - GetBValue(colour);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index when entries are equally near; -1 marks
        // that none has been measured yet.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

BOOL WINAPI ResizePalette(HPALETTE palette, UINT count) {
    auto pal = FindAs<Palette>(palette);
    if (!pal || count == 0) return FALSE;
    // Shrinking drops the last entries; growing adds black ones.
    pal->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

// The third argument is ignored, as there is no device palette for which foreground and background
// could compete.
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    auto dc = Ctx(hdc);
    auto pal = FindAs<Palette>(palette);
    if (!dc || !pal) return nullptr;
    dc->state.paletteObj = pal;
    return static_cast<HPALETTE>(Swap(dc->state.palette, static_cast<HGDIOBJ>(palette)));
}

// No entries are ever remapped, which agrees with the palette size of 0 reported by GetDeviceCaps.
UINT WINAPI RealizePalette(HDC hdc) { return Ctx(hdc) ? 0 : GDI_ERROR; }

COLORREF WINAPI GetNearestColor(HDC hdc, COLORREF colour) {
    auto dc = Ctx(hdc);
    if (!dc) return CLR_INVALID;
    const Surface* s = dc->Target();
    if (!s) return ResolveColour(colour, &dc->state, nullptr);
    // Converts the colour to the target's raw form and back, so the result is what the surface can
    // really hold. Without a target the colour is only resolved.
    return RawToColour(*s, ColourToRaw(*s, colour, &dc->state));
}

namespace {
HRGN NewRegion(const QRegion& r) {
    auto region = std::make_shared<Region>();
    region->region = r;
    return static_cast<HRGN>(Register(region));
}
}  // namespace

// Corners may come in any order. Right and bottom are exclusive: (0, 0, 10, 5) covers x 0 to 9 and
// y 0 to 4.
HRGN WINAPI CreateRectRgn(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return NewRegion(QRegion(l, t, r - l, b - t));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* r) {
    return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN WINAPI CreateEllipticRgn(int l, int t, int r, int b) {
    // The scan writes its rows straight into RegionFromSpans, which drops empty spans, so an empty
    // box gives an empty region with a valid handle.
    return NewRegion(RegionFromSpans([&](const SpanFn& fn) { ScanEllipse(l, t, r, b, fn); }));
}

HRGN WINAPI CreateEllipticRgnIndirect(const RECT* r) {
    return r ? CreateEllipticRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN WINAPI CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    return NewRegion(RegionFromSpans([&](const SpanFn& fn) { ScanRoundRect(l, t, r, b, w, h, fn); }));
}

// Any mode other than WINDING fills alternately. Two points are accepted but enclose nothing: both
// edges cross each row at the same x, and the region comes out empty.
HRGN WINAPI CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 2) return nullptr;
    std::vector<std::vector<QPoint>> polys(1);
    for (int i = 0; i < count; ++i) polys[0].push_back(QPoint(points[i].x, points[i].y));
    return NewRegion(RegionFromSpans([&](const SpanFn& fn) { ScanPolygons(polys, fillMode == WINDING, fn); }));
}

BOOL WINAPI SetRectRgn(HRGN region, int l, int t, int r, int b) {
    auto rgn = FindAs<Region>(region);
    if (!rgn) return FALSE;
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    // Replaces the area behind an existing handle. A clip selected from this region earlier is a
    // copy and does not follow.
    rgn->region = QRegion(l, t, r - l, b - t);
    return TRUE;
}

int WINAPI CombineRgn(HRGN result, HRGN a, HRGN b, int mode) {
    auto out = FindAs<Region>(result);
    auto ra = FindAs<Region>(a);
    // For a copy the second source is not looked up, so it may be null; reusing the first one lets
    // the check below pass.
    auto rb = mode == RGN_COPY ? ra : FindAs<Region>(b);
    if (!out || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    // The combination is finished before it is stored, so the result may be the same region as
    // either source.
    out->region = Combine(ra->region, rb->region, mode);
    return RegionKind(out->region);
}

int WINAPI OffsetRgn(HRGN region, int dx, int dy) {
    auto rgn = FindAs<Region>(region);
    if (!rgn) return RGN_ERROR;
    rgn->region.translate(dx, dy);
    return RegionKind(rgn->region);
}

int WINAPI GetRgnBox(HRGN region, LPRECT box) {
    auto rgn = FindAs<Region>(region);
    if (!rgn || !box) return RGN_ERROR;
    // The edges are computed as left plus width because right() of a QRect is inclusive: for x 0
    // to 9 it returns 9, while a RECT must say 10.
    QRect r = rgn->region.boundingRect();
    *box =
        rgn->region.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return RegionKind(rgn->region);
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
    auto rgn = FindAs<Region>(region);
    return rgn && rgn->region.contains(QPoint(x, y));
}

BOOL WINAPI RectInRegion(HRGN region, const RECT* r) {
    auto rgn = FindAs<Region>(region);
    return rgn && r && rgn->region.intersects(QRect(r->left, r->top, r->right - r->left, r->bottom - r->top));
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
    auto ra = FindAs<Region>(a), rb = FindAs<Region>(b);
    return ra && rb && ra->region == rb->region;
}

int WINAPI SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

// Works in device coordinates: the region is used without the context's offset, unlike the
// rectangle functions below.
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
    auto dc = Ctx(hdc);
    if (!dc) return RGN_ERROR;
    auto rgn = FindAs<Region>(region);
    if (!rgn) {
        if (mode != RGN_COPY) return RGN_ERROR;
        // Copying a null region removes the clip, and the context can draw on its whole surface
        // again.
        dc->state.clip.reset();
        return RegionKind(WholeSurface(*dc));
    }
    // Having no clip counts as the whole surface, so RGN_DIFF on a fresh context cuts a hole out
    // of it.
    QRegion current = dc->state.clip ? *dc->state.clip : WholeSurface(*dc);
    // The clip is a copy, so the program may change or delete its region afterwards.
    dc->state.clip = mode == RGN_COPY ? rgn->region : Combine(current, rgn->region, mode);
    // The clip may reach beyond the surface; the returned kind describes only the part that can be
    // seen.
    return RegionKind(*dc->state.clip & WholeSurface(*dc));
}

int WINAPI IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
    auto dc = Ctx(hdc);
    if (!dc) return RGN_ERROR;
    QRegion current = dc->state.clip ? *dc->state.clip : WholeSurface(*dc);
    // The rectangle is logical and moves with the origins: with an offset of (10, 0), the range 0
    // to 5 clips to device x 10 to 14.
    dc->state.clip = current & LogicalRect(*dc, l, t, r, b);
    return RegionKind(*dc->state.clip);
}

int WINAPI ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
    auto dc = Ctx(hdc);
    if (!dc) return RGN_ERROR;
    QRegion current = dc->state.clip ? *dc->state.clip : WholeSurface(*dc);
    dc->state.clip = current - LogicalRect(*dc, l, t, r, b);
    return RegionKind(*dc->state.clip & WholeSurface(*dc));
}

int WINAPI OffsetClipRgn(HDC hdc, int dx, int dy) {
    auto dc = Ctx(hdc);
    if (!dc) return RGN_ERROR;
    // A context without a clip stays without one; there is nothing to move.
    if (dc->state.clip) dc->state.clip->translate(dx, dy);
    return RegionKind(dc->state.clip ? *dc->state.clip : WholeSurface(*dc));
}

// Gives the box around everything that can be drawn on, in logical coordinates. On a 100 by 50
// surface with offset (10, 5) and no clip, it is (-10, -5, 90, 45).
int WINAPI GetClipBox(HDC hdc, LPRECT box) {
    auto dc = Ctx(hdc);
    if (!dc || !box) return RGN_ERROR;
    QRegion visible = WholeSurface(*dc);
    if (dc->state.clip) visible &= *dc->state.clip;
    QRect r = visible.boundingRect();
    POINT o = dc->Offset();
    *box = visible.isEmpty()
               ? RECT{0, 0, 0, 0}
               : RECT{r.left() - o.x, r.top() - o.y, r.left() + r.width() - o.x, r.top() + r.height() - o.y};
    return RegionKind(visible);
}

// Three results: -1 for a bad handle, 0 for no clip, with the region left as it was, and 1 once
// the clip has been copied. The copy is in device coordinates.
int WINAPI GetClipRgn(HDC hdc, HRGN region) {
    auto dc = Ctx(hdc);
    auto rgn = FindAs<Region>(region);
    if (!dc || !rgn) return -1;
    if (!dc->state.clip) return 0;
    rgn->region = *dc->state.clip;
    return 1;
}

BOOL WINAPI PtVisible(HDC hdc, int x, int y) {
    auto dc = Ctx(hdc);
    if (!dc) return FALSE;
    POINT o = dc->Offset();
    Raster raster(*dc);
    // The point is moved to device coordinates first, since that is where clipping takes place.
    return raster.Visible(x + o.x, y + o.y);
}

BOOL WINAPI RectVisible(HDC hdc, const RECT* r) {
    auto dc = Ctx(hdc);
    if (!dc || !r) return FALSE;
    QRegion visible = WholeSurface(*dc);
    if (dc->state.clip) visible &= *dc->state.clip;
    // True as soon as any part of the rectangle can be seen; it need not be visible as a whole.
    return visible.intersects(LogicalRect(*dc, r->left, r->top, r->right, r->bottom));
}
