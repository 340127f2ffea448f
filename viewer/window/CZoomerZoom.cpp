// The viewer window's zoom operations: each picks a view rectangle and a zoom, shapes the
// rectangle to the window, hands both to SetView and shows where the new view comes from.
#include <algorithm>

#include "platform/mfc/CDC.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/win32/win32_env.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/window/CZoomer.h"
#include "viewer/window/ZoomerCoords.h"

using zoomer::Trunc;

// Places a rectangle of the given size around a point and pushes it back inside the image. Right
// and bottom are inclusive. With bounds 0 to 99, width 40 and centre 90, left is 70 and right 109,
// which is pulled back to 60 and 99. The size must not exceed the image, or the last step moves
// left or top outside it; callers cap it first.
void CZoomer::CentreOn(int width, int height, CPoint centre, RECT& r) const {
    const RECT& b = m_pImage->m_rBounds;
    r.left = std::max<int>(centre.x - width / 2, b.left);
    r.right = r.left + width - 1;
    if (r.right > b.right) r.right = b.right, r.left = r.right - width + 1;
    r.top = std::max<int>(centre.y - height / 2, b.top);
    r.bottom = r.top + height - 1;
    if (r.bottom > b.bottom) r.bottom = b.bottom, r.top = r.bottom - height + 1;
}

void CZoomer::AdjustAspect(RECT& r) const {
    const CSize client = ClientSize();
    // A window without height has no aspect to keep.
    if (!m_pImage || client.cx <= 0 || client.cy <= 0) return;
    const double a = double(client.cx) / client.cy;
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    const RECT& b = m_pImage->m_rBounds;
    // The side that is too short for the window's shape grows around its middle, up to the image
    // size. In a 200 by 100 window, a rectangle from 10 to 50 both ways needs a width of 80: left
    // becomes 30 - 40 = -10, is raised to 0, and right is 79. At the image's limit the shape is no
    // longer exact.
    if (rw < a * rh) {
        const int e = std::max(1, std::min(Trunc(a * rh), m_pImage->GetWidth()));
        r.left = std::max<int>(r.left + (rw + 1) / 2 - e / 2, b.left);
        r.right = r.left + e - 1;
        if (r.right > b.right) r.right = b.right, r.left = b.right - e + 1;
    } else {
        const int f = std::max(1, std::min(Trunc(rw / a), m_pImage->GetHeight()));
        r.top = std::max<int>(r.top + (rh + 1) / 2 - f / 2, b.top);
        r.bottom = r.top + f - 1;
        if (r.bottom > b.bottom) r.bottom = b.bottom, r.top = b.bottom - f + 1;
    }
}

void CZoomer::ZoomIn(CPoint client) {
    const Reference ref = GetReference();
    if (!ref.valid || !m_pImage) return;
    if (ref.zoom >= kMaxZoom) {
        MessageBeep(MB_OK);
        return;
    }
    const double zoom = std::min(ref.zoom * 2, kMaxZoom);
    const CSize size = ClientSize();
    RECT r;
    // The window shows size / zoom image pixels: 800 pixels at zoom 2 hold 400. The clicked point
    // is converted with the old view, so this must come before SetView.
    CentreOn(std::min(Trunc(size.cx / zoom), m_pImage->GetWidth()),
             std::min(Trunc(size.cy / zoom), m_pImage->GetHeight()), ClientToImage(client), r);
    AdjustAspect(r);
    // Where the new view lies on the screen now. After SetView the same conversion would use the
    // new view, and the animation would start from the wrong place.
    const CRect from(ImageToClient(CPoint(r.left, r.top)), ImageToClient(CPoint(r.right, r.bottom)));
    SetView(r, zoom);
    AnimateFrame(from, CRect(CPoint(0, 0), size));
}

void CZoomer::ZoomOut(CPoint client) {
    const Reference ref = GetReference();
    if (!ref.valid || !m_pImage) return;
    const double zoom = ref.zoom * 0.5;
    // Below one screen pixel for the whole image there is nothing left to show.
    if (m_pImage->GetWidth() * zoom < 1.0 || m_pImage->GetHeight() * zoom < 1.0) {
        MessageBeep(MB_OK);
        return;
    }
    const CSize size = ClientSize();
    RECT r;
    CentreOn(std::min(Trunc(size.cx / zoom), m_pImage->GetWidth()),
             std::min(Trunc(size.cy / zoom), m_pImage->GetHeight()), ClientToImage(client), r);
    AdjustAspect(r);
    SetView(r, zoom);
    const CRect from(CPoint(0, 0), size);
    CRect to;
    to.left = from.left + (from.right - from.left) / 4;
    to.top = from.top + (from.bottom - from.top) / 4;
    to.right = from.right - (from.right - to.left) / 4;
    to.bottom = from.bottom - (from.bottom - to.top) / 4;
    AnimateFrame(from, to);
}

// Zooms so that the dragged rectangle, given in scaled coordinates, fills the window. The far
// corner is rounded up, so image pixels the drag covers only in part are included.
void CZoomer::ZoomToRect(const RECT& scaled) {
    const Reference ref = GetReference();
    const CSize size = ClientSize();
    if (!ref.valid || !m_pImage || size.cx <= 0 || size.cy <= 0) return;
    const RECT& b = m_pImage->m_rBounds;
    const CPoint tl = ScaledToImage(CPoint(scaled.left, scaled.top));
    const CPoint br = ScaledToImageRoundUp(CPoint(scaled.right, scaled.bottom));
    RECT q{tl.x, tl.y, br.x, br.y};
    double zoom = kMaxZoom;
    // A small rectangle could need more than kMaxZoom. Each round then adds two pixels on every
    // side, clips to the image and tries again, until the zoom is allowed or the whole image is
    // included. If the limit were 16, an 800 pixel wide window would need at least 50 image pixels
    // across.
    for (;;) {
        q.left = std::max(q.left, b.left);
        q.top = std::max(q.top, b.top);
        q.right = std::min(q.right, b.right);
        q.bottom = std::min(q.bottom, b.bottom);
        AdjustAspect(q);
        const double w = q.right - q.left + 1, h = q.bottom - q.top + 1;
        zoom = w / h > double(size.cx) / size.cy ? size.cx / w : size.cy / h;
        if (zoom <= kMaxZoom) break;
        if (q.left <= b.left && q.top <= b.top && q.right >= b.right && q.bottom >= b.bottom) {
            zoom = kMaxZoom;
            break;
        }
        q.left -= 2, q.top -= 2, q.right += 2, q.bottom += 2;
    }
    const CRect from(ScaledToClient(CPoint(scaled.left, scaled.top)),
                     ScaledToClient(CPoint(scaled.right, scaled.bottom)));
    SetView(q, zoom);
    AnimateFrame(from, CRect(CPoint(0, 0), size));
}

void CZoomer::ZoomActualSize(CPoint image) {
    const Reference ref = GetReference();
    if (!ref.valid || !m_pImage) return;
    const CSize size = ClientSize();
    RECT r;
    // At zoom 1 an image pixel is a screen pixel, so the window size serves directly as the view
    // size, capped at the image.
    CentreOn(std::min<int>(m_pImage->GetWidth(), size.cx), std::min<int>(m_pImage->GetHeight(), size.cy), image, r);
    AdjustAspect(r);
    const CRect from(ImageToClient(CPoint(r.left, r.top)), ImageToClient(CPoint(r.right, r.bottom)));
    SetView(r, 1.0);
    AnimateFrame(from, CRect(CPoint(0, 0), size));
}

void CZoomer::FitInWindow() {
    if (!m_pImage) return;
    CSize size = ClientSize();
    // The room the window will have once the whole image fits and its bars go.
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    // A bar is present only while its page is smaller than its range. With a range of 0 to 999, a
    // page of 400 means a bar, whose width is added back; a page of 1000 means none.
    if (GetScrollInfo(SB_VERT, &info) && int(info.nPage) <= info.nMax - info.nMin)
        size.cx += GetSystemMetrics(SM_CXVSCROLL);
    if (GetScrollInfo(SB_HORZ, &info) && int(info.nPage) <= info.nMax - info.nMin)
        size.cy += GetSystemMetrics(SM_CYHSCROLL);
    if (size.cx <= 0 || size.cy <= 0) {
        // A window without room cannot give a zoom, so the fit is noted as still to be done.
        m_bFitPending = true;
        return;
    }
    const double w = m_pImage->GetWidth(), h = m_pImage->GetHeight();
    // The tighter direction decides. A 1600 by 600 image in an 800 by 600 window is wider in
    // shape, so zoom is 800 / 1600 = 0.5 and its height of 300 fits as well.
    const double zoom = w / h > double(size.cx) / size.cy ? size.cx / w : size.cy / h;
    if (!GetReference().valid) {
        // Nothing shown yet: the first request is the fitted one.
        m_rView = m_pImage->m_rBounds;
        RequestSubImage(m_pImage, m_pImage->m_rBounds, zoom, 0xFFFFFFFFu, true, true);
    } else {
        SetView(m_pImage->m_rBounds, zoom);
    }
    // The bars go now, while the view is not yet marked fitted: the resize they cause is the
    // fit's own and must not end it, else the full-quality picture is never asked for.
    UpdateScrollBars();
    m_bFit = true;
}

// Shows a view change as an outline moving from one rectangle to the other. It blocks for about
// 220 ms, 11 steps of 20, and handles no messages meanwhile, so this thread paints nothing between
// the two drawings of an outline.
void CZoomer::AnimateFrame(const RECT& from, const RECT& to) {
    if (!GetSafeHwnd() || !IsWindowVisible()) return;
    CWindowDC dc(this);
    const int saved = dc.SaveDC();
    // This mode inverts the pixels under the pen, so drawing the same outline again restores them
    // without a repaint.
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(BLACK_PEN);
    auto draw = [&](double t) {
        const int l = from.left - Trunc((from.left - to.left) * t), tp = from.top - Trunc((from.top - to.top) * t);
        const int r = from.right - Trunc((from.right - to.right) * t);
        const int b = from.bottom - Trunc((from.bottom - to.bottom) * t);
        dc.MoveTo(l, tp);
        dc.LineTo(r, tp);
        dc.LineTo(r, b);
        dc.LineTo(l, b);
        dc.LineTo(l, tp);
    };
    // Each position is drawn twice, two steps apart: it shows, then vanishes again.
    for (int i = 0; i <= 10; ++i) {
        // Steps 0 to 8 draw t from 0 to 1, and steps 2 to 10 remove the same positions. Both
        // loops' ends must match, or an outline stays on the screen.
        if (i <= 8) draw(i * 0.125);
        if (i >= 2) draw((i - 2) * 0.125);
        Sleep(20);
    }
    dc.RestoreDC(saved);
}
