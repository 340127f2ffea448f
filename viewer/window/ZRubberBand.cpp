/*
 * Keeps the state of a band being dragged open and draws it. Anchor stores the press, Track opens
 * and moves the band, and Ordered gives its corners for use. Drawing inverts, so a caller must
 * Draw once more before Remove, or the outline stays on the screen.
 */
#include "viewer/window/ZRubberBand.h"

#include <algorithm>
#include <cstdlib>

#include "platform/mfc/CDC.h"
#include "platform/mfc/SystemMetrics.h"
#include "viewer/engine/ZSubImage.h"
#include "viewer/window/CZoomer.h"

namespace {
CPoint Limit(CPoint p, const CRect& r) {
    // The upper bound is raised to at least the lower one because std::clamp is undefined when
    // they are reversed.
    return {std::clamp<int>(p.x, r.left, std::max(r.left, r.right)),
            std::clamp<int>(p.y, r.top, std::max(r.top, r.bottom))};
}
}  // namespace

void ZRubberBand::Anchor(CPoint scaled) {
    m_anchorPoint = scaled;
    m_anchor = scaled;
    m_moving.y = kNone;
}

bool ZRubberBand::Track(CZoomer& wnd, CPoint client, int k, const CRect& imageScaled) {
    const CPoint s = wnd.ClientToScaled(client);
    if (!Exists()) {
        // Both axes must stay under the threshold to wait; reaching it on one is enough to open
        // the band.
        if (std::abs(s.x - m_anchorPoint.x) < k * GetSystemMetrics(SM_CXDRAG) &&
            std::abs(s.y - m_anchorPoint.y) < k * GetSystemMetrics(SM_CYDRAG))
            return false;
        wnd.SetCapture();
    } else {
        Draw(wnd);  // inverted again: gone
    }
    const ZSubImage* tile = wnd.GetShownTile();
    if (tile && tile->m_dZoom > 1) {
        // Above 1:1 the band takes whole image pixels: both corners go to pixel edges.
        CPoint a = wnd.ScaledToImage(m_anchorPoint);
        // On each axis the corner farther along moves to the next pixel's edge, so the pixels
        // under the press and the pointer both belong to the band whichever way it is dragged.
        if (s.x < m_anchorPoint.x) ++a.x;
        if (s.y < m_anchorPoint.y) ++a.y;
        m_anchor = Limit(wnd.ImageToScaled(a), imageScaled);
        CPoint m = wnd.ScaledToImage(s);
        if (s.x > m_anchorPoint.x) ++m.x;
        if (s.y > m_anchorPoint.y) ++m.y;
        m_moving = wnd.ImageToScaled(m);
    } else {
        m_anchor = m_anchorPoint;
        m_moving = s;
    }
    m_moving = Limit(m_moving, imageScaled);
    Draw(wnd);
    return true;
}

void ZRubberBand::Draw(CZoomer& wnd, CDC* dc) const {
    if (!Exists()) return;
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(&wnd);
        dc = own.get();
    }
    const CPoint a = wnd.ScaledToClient(m_anchor), m = wnd.ScaledToClient(m_moving);
    const int saved = dc->SaveDC();
    dc->SetROP2(R2_NOT);
    dc->SelectStockObject(BLACK_PEN);
    // LineTo leaves out its end point, so each corner is inverted once as the next line starts
    // there.
    dc->MoveTo(m.x, m.y);
    dc->LineTo(a.x, m.y);
    dc->LineTo(a.x, a.y);
    dc->LineTo(m.x, a.y);
    dc->LineTo(m.x, m.y);
    dc->RestoreDC(saved);
}

CRect ZRubberBand::Ordered() const {
    CRect r(m_anchor, m_moving);
    r.NormalizeRect();
    return r;
}
