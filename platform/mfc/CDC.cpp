/*
 * Wraps device context handles in CDC objects, passes drawing calls to the Win32 functions, and
 * lends out a QPainter over the same pixels. A CDC holds at most one handle: Attach registers the
 * object as that handle's wrapper, FromHandle finds it again or makes a temporary one, and Detach
 * undoes the link. The painter is created on demand by GetPainter and kept until EndPainter, which
 * reports the drawn area, so Detach ends it before letting the handle go. CPaintDC, CClientDC and
 * CWindowDC get their handle from a window in the constructor and give it back in the destructor.
 */
#include "platform/mfc/CDC.h"

#include <QImage>
#include <QPainter>

#include "platform/mfc/CWnd.h"
#include "platform/win32/win32_gdi_objects.h"

namespace {

// Clears the handle before deleting, so that the destructor's Detach finds nothing and does not
// call back into the wrapper table for this handle.
void DeleteTemporary(void* p) {
    auto* dc = static_cast<CDC*>(p);
    dc->m_hDC = nullptr;
    delete dc;
}

}  // namespace

// Members are destroyed in reverse order, so the painter goes before the image it paints on. The
// shared pointer keeps the context alive until the damage has been reported.
struct CDC::PainterState {
    QImage image;
    QPainter painter;
    std::shared_ptr<tess_gdi::DC> dc;
};

CDC::CDC() = default;

// Only a context made by CreateCompatibleDC is deleted here. The window contexts have already
// detached in their own destructors, so nothing is left for this one to release.
CDC::~CDC() {
    EndPainter();
    if (m_ownsDC) DeleteDC();
    else Detach();
}

// Returns null for a handle with no known context. The cast back from void* holds because wrappers
// are registered as CDC pointers, also when the object is of a derived class.
CDC* CDC::FromHandle(HDC hdc) {
    if (!hdc || !tess_gdi::FindDC(hdc)) return nullptr;
    if (void* w = tess_gdi::WrapperOf(hdc)) return static_cast<CDC*>(w);
    auto* temporary = new CDC;
    temporary->m_hDC = hdc;
    // If registration is refused, the new temporary is dropped and the wrapper registered by then
    // is returned.
    if (!tess_gdi::SetWrapper(hdc, temporary, DeleteTemporary)) {
        temporary->m_hDC = nullptr;
        delete temporary;
        return static_cast<CDC*>(tess_gdi::WrapperOf(hdc));
    }
    return temporary;
}

// Refuses a null handle and refuses to replace one already held; the caller must Detach first.
// Ownership is not taken: m_ownsDC stays as it was.
BOOL CDC::Attach(HDC hdc) {
    if (!hdc || m_hDC) return FALSE;
    m_hDC = hdc;
    tess_gdi::SetWrapper(hdc, this, nullptr);
    return TRUE;
}

HDC CDC::Detach() {
    EndPainter();
    HDC hdc = m_hDC;
    if (hdc) tess_gdi::ClearWrapper(hdc, this);
    m_hDC = nullptr;
    m_ownsDC = false;
    return hdc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    // Checked before the new context is made: Attach would refuse a second handle, and nothing
    // would then delete it.
    if (m_hDC) return FALSE;
    if (!Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr))) return FALSE;
    m_ownsDC = true;
    return TRUE;
}

BOOL CDC::DeleteDC() {
    // Detach comes first, so the painter is ended and the wrapper unregistered while the handle is
    // still valid.
    HDC hdc = Detach();
    return hdc ? ::DeleteDC(hdc) : FALSE;
}

CPen* CDC::SelectObject(CPen* pen) {
    return CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* brush) {
    return CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr)));
}

CFont* CDC::SelectObject(CFont* font) {
    return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}

// A region becomes the clip region, so the result is the int of SelectClipRgn and not a previously
// selected object.
int CDC::SelectObject(CRgn* region) { return SelectClipRgn(region); }

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground) {
    return CPalette::FromHandle(
        ::SelectPalette(m_hDC, palette ? static_cast<HPALETTE>(*palette) : nullptr, forceBackground));
}

CPoint CDC::SetBrushOrg(int x, int y) {
    // Starts at zero so that the result is defined even if the call writes nothing.
    POINT old{0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::SetViewportOrg(int x, int y) {
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    POINT old{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return CPoint(old.x + dx, old.y + dy);
}

CPoint CDC::GetViewportOrg() const {
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetWindowOrg(int x, int y) {
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetWindowOrg() const {
    POINT p{0, 0};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::GetCurrentPosition() const {
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

void CDC::FillSolidRect(LPCRECT r, COLORREF colour) {
    if (!r) return;
    // Drawn as an opaque text background, as the system does: the colour is the context's.
    COLORREF old = ::SetBkColor(m_hDC, colour);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, colour);
}

void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
    if (r) Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

// The second colour owns the two shared corners. With x = y = 0, cx = 10 and cy = 5, the top line
// covers x 0 to 8 and the left line y 0 to 3, while the right column (x = 9) and the bottom row (y
// = 4) run their full length.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(const char* text, int count) const {
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, count, &size);
    return size;
}

BOOL CDC::DrawFrameControl(LPRECT r, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, r, type, state); }

BOOL CDC::DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }

// Returns null unless the target is a 32-bit, top-down surface with its bits in memory, the layout
// QImage can share without copying. The pointer is good until EndPainter or Detach, or until a
// later call finds another surface.
QPainter* CDC::GetPainter() {
    auto dc = tess_gdi::FindDC(m_hDC);
    tess_gdi::Surface* s = dc ? dc->Target() : nullptr;
    if (!s || !s->bits || s->bpp != 32 || !s->topDown) return nullptr;
    // A different bitmap may have been selected since the last call; the old painter is then
    // ended, which reports its damage, before one is made for the new pixels.
    if (!m_painter || m_painter->image.constBits() != s->bits || m_painter->image.width() != s->width ||
        m_painter->image.height() != s->height) {
        EndPainter();
        m_painter = std::make_unique<PainterState>();
        m_painter->dc = dc;
        m_painter->image = QImage(s->bits, s->width, s->height, s->stride, QImage::Format_RGB32);
        m_painter->painter.begin(&m_painter->image);
    }
    // Drawing is limited to the overlap of the surface, the system clip and the context's own
    // clip, recomputed at each call because they can change while the painter is kept.
    QRegion visible(0, 0, s->width, s->height);
    if (dc->systemClip) visible &= *dc->systemClip;
    if (dc->state.clip) visible &= *dc->state.clip;
    QPainter& p = m_painter->painter;
    // A kept painter still has the last call's translation. Without the reset, an offset of (5, 3)
    // would become (10, 6) on the second call, and the clip, which is in surface pixels, would be
    // shifted too. Pen, brush and other settings do carry over.
    p.resetTransform();
    p.setClipRegion(visible);
    POINT o = dc->Offset();
    p.translate(o.x, o.y);
    return &p;
}

void CDC::EndPainter() {
    if (!m_painter) return;
    // Read before end(), since an inactive painter has no clip to ask for. An empty result makes
    // the whole image count as damaged.
    QRect touched = m_painter->painter.clipBoundingRect().toAlignedRect();
    m_painter->painter.end();
    // Whatever the painter drew is shown: the painter does not say where it drew.
    if (m_painter->dc && m_painter->dc->damaged)
        m_painter->dc->damaged(touched.isEmpty() ? m_painter->image.rect() : touched);
    m_painter.reset();
}

CWnd* CDC::GetWindow() const { return m_window; }

CPaintDC::CPaintDC(CWnd* wnd) {
    m_window = wnd;
    if (wnd) Attach(::BeginPaint(wnd->GetSafeHwnd(), &m_ps));
}

CPaintDC::~CPaintDC() {
    if (m_hDC) {
        // Detaching first ends any painter while the paint is still open, and leaves the base
        // destructor no handle to work on.
        Detach();
        ::EndPaint(m_window ? m_window->GetSafeHwnd() : nullptr, &m_ps);
    }
}

CClientDC::CClientDC(CWnd* wnd) {
    m_window = wnd;
    // A null window gives the context of the whole screen, and the destructor passes the same null
    // to ReleaseDC.
    Attach(::GetDC(wnd ? wnd->GetSafeHwnd() : nullptr));
}

CClientDC::~CClientDC() {
    // The handle belongs to the window system, so it is returned with ReleaseDC, never DeleteDC;
    // m_ownsDC stays false for that reason.
    HDC hdc = Detach();
    if (hdc) ::ReleaseDC(m_window ? m_window->GetSafeHwnd() : nullptr, hdc);
}

CWindowDC::CWindowDC(CWnd* wnd) {
    m_window = wnd;
    Attach(::GetWindowDC(wnd ? wnd->GetSafeHwnd() : nullptr));
}

CWindowDC::~CWindowDC() {
    HDC hdc = Detach();
    if (hdc) ::ReleaseDC(m_window ? m_window->GetSafeHwnd() : nullptr, hdc);
}
