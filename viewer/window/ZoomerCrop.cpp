/*
 * Runs the mouse mode that makes, selects, moves and deletes measuring rectangles. A press either
 * takes hold of a rectangle or leaves only an anchor; moves then drag that rectangle or stretch
 * the rubber band, and the release turns a band into a new selected rectangle. The flags reset at
 * each press carry the decision through to the release, and m_bIgnore mutes moves, release and
 * keys until the next press. Changes to the measured area are broadcast in image pixels.
 */
#include <cstdlib>
#include <memory>

#include "platform/mfc/CDC.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowInput.h"
#include "res/resource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/window/CZoomer.h"
#include "viewer/window/ZCropRect.h"
#include "viewer/window/ZoomerModes.h"

namespace {
void BroadcastImageRect(CZoomer& wnd, const CRect& r) {
    wnd.ZoomerStatus::SetSelection(r.left, r.top, r.right, r.bottom);
}
void BroadcastNone(CZoomer& wnd) {
    wnd.ZoomerStatus::SetSelection(kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection, kZoomerNoSelection);
}
// The band's corners as image pixels, ordered.
CRect BandImageRect(CZoomer& wnd, const CRect& scaled) {
    return CRect(wnd.ScaledToImage(scaled.TopLeft()), wnd.ScaledToImage(scaled.BottomRight()));
}
}  // namespace

int ZoomerCrop::Init() {
    ZoomerMode::Init();
    m_hCursor = LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDC_ZOOMER_MEASURE));
    return m_hCursor ? 0 : kCursorMissing;
}

// Both calls invert the same outline: used as a pair, the first takes an existing band off the
// screen and the second puts it back.
void ZoomerCrop::DrawBefore(CDC* dc) { m_band.Draw(m_wnd, dc); }
void ZoomerCrop::DrawAfter(CDC* dc) { m_band.Draw(m_wnd, dc); }

void ZoomerCrop::OnLButtonDown(UINT flags, int x, int y) {
    ZoomerMode::OnLButtonDown(flags, x, y);
    const CPoint p(x, y);
    m_band.Remove();
    m_bDraggingSelected = m_bJustSelected = m_bMoved = m_bIgnore = false;
    if (!m_wnd.IsOnImage(p)) {
        MessageBeep(MB_OK);
        m_bIgnore = true;
        return;
    }
    int part = -1;
    // The selected rectangle is tried before the others, so it keeps the press where several
    // overlap; a miss deselects it and opens the search below.
    if (ZCropRect* selected = m_wnd.GetCrop(m_wnd.GetSelectedCrop())) {
        part = selected->HitTest(p);
        if (part < 0) m_wnd.SelectCrop(-1);
        else m_bDraggingSelected = true;
    }
    if (m_wnd.GetSelectedCrop() < 0)
        for (int i = 0; i < m_wnd.GetCropCount(); ++i)
            if ((part = m_wnd.GetCrop(i)->HitTest(p)) >= 0) {
                m_wnd.SelectCrop(i);
                // m_bJustSelected stops the release of this same click from moving the selection
                // on to the next rectangle.
                m_bDraggingSelected = m_bJustSelected = true;
                break;
            }
    if (m_bDraggingSelected && m_wnd.GetImage())
        m_wnd.GetCrop(m_wnd.GetSelectedCrop())->BeginDrag(part, m_wnd.ClientToImage(p), m_wnd.GetImage()->m_rBounds);
    // Needed for a rectangle drag too, since OnMouseMove measures its threshold from this anchor
    // point.
    m_band.Anchor(m_wnd.ClientToScaled(p));
}

void ZoomerCrop::OnMouseMove(UINT flags, int x, int y) {
    ZoomerMode::OnMouseMove(flags, x, y);
    if (!(flags & MK_LBUTTON) || m_bIgnore) return;
    const CPoint p(x, y);
    if (m_bDraggingSelected) {
        ZCropRect* crop = m_wnd.GetCrop(m_wnd.GetSelectedCrop());
        if (!crop) return;
        const CPoint s = m_wnd.ClientToScaled(p);
        // The threshold counts only until the first real move; after that small moves, even back
        // to the start, go through.
        if (!m_bMoved && std::abs(s.x - m_band.AnchorPoint().x) < 2 * GetSystemMetrics(SM_CXDRAG) &&
            std::abs(s.y - m_band.AnchorPoint().y) < 2 * GetSystemMetrics(SM_CYDRAG))
            return;
        if (!m_bMoved) m_wnd.SetCapture();
        // The old place and the new one are both repainted, each widened by 5 pixels to take in
        // the edge lines and grips. UpdateCropCoords has to run between them, because Drag leaves
        // m_rClient as it was.
        CRect dirty = crop->m_rClient;
        dirty.InflateRect(5, 5);
        m_wnd.InvalidateRect(dirty, FALSE);
        crop->Drag(m_wnd.ScaledToImage(s));
        m_wnd.UpdateCropCoords(*crop);
        dirty = crop->m_rClient;
        dirty.InflateRect(5, 5);
        m_wnd.InvalidateRect(dirty, FALSE);
        BroadcastImageRect(m_wnd, crop->m_rImage);
        m_bMoved = true;
        StartAutoScroll(p);
        return;
    }
    // With the list full no band opens, though existing rectangles can still be dragged.
    if (m_wnd.GetCropCount() >= CZoomer::kMaxCrops) return;
    if (!m_band.Track(m_wnd, p, 2, m_rImageScaled)) return;
    StartAutoScroll(p);
    BroadcastImageRect(m_wnd, BandImageRect(m_wnd, m_band.Ordered()));
}

void ZoomerCrop::OnLButtonUp(UINT, int x, int y) {
    StopAutoScroll();
    ReleaseCapture();
    if (m_bIgnore) return;
    if (m_band.Exists()) {
        const CRect scaled = m_band.Ordered();
        const CRect image = BandImageRect(m_wnd, scaled);
        const CRect client(m_wnd.ScaledToClient(scaled.TopLeft()), m_wnd.ScaledToClient(scaled.BottomRight()));
        // The corners were read above because Remove forgets the band; this drawing erases the
        // outline from the screen.
        m_band.Draw(m_wnd);
        m_band.Remove();
        if (m_wnd.AddCrop(std::make_unique<ZCropRect>(image, scaled, client))) {
            m_wnd.InvalidateRect(nullptr, FALSE);
            m_wnd.SelectCrop(m_wnd.GetCropCount() - 1);
        }
        return;
    }
    if (!m_bDraggingSelected) return;
    if (!m_bJustSelected && !m_bMoved) {
        // A plain click on the selected rectangle: the next one under the point, wrapping.
        const CPoint p(x, y);
        const int count = m_wnd.GetCropCount(), selected = m_wnd.GetSelectedCrop();
        // With 3 rectangles and number 1 selected, 2 and then 0 are tried. The selected one is not
        // tried again, so it stays selected when no other lies under the point.
        for (int step = 1; step < count; ++step) {
            const int i = (selected + step) % count;
            if (m_wnd.GetCrop(i)->HitTest(p) >= 0) {
                m_wnd.SelectCrop(i);
                break;
            }
        }
    }
}

void ZoomerCrop::OnRButtonDown(UINT flags, int x, int y) {
    ZoomerMode::OnRButtonDown(flags, x, y);
    if (!m_bIgnore && (flags & MK_LBUTTON)) Cancel();
}

// Ends the gesture under way and ignores input until the next left press. An open band is erased
// and the broadcast selection cleared; a rectangle already dragged stays where the last move put
// it.
void ZoomerCrop::Cancel() {
    m_bRightConsumed = true;
    StopAutoScroll();
    ReleaseCapture();
    m_bIgnore = true;
    if (m_band.Exists()) {
        m_band.Draw(m_wnd);
        m_band.Remove();
        BroadcastNone(m_wnd);
    }
}

void ZoomerCrop::OnKeyDown(UINT key, UINT, UINT) {
    if (m_bIgnore) return;
    if (key == VK_ESCAPE) {
        if (!m_band.Exists()) Cancel();
        return;
    }
    // Deleting needs a selection and no open band; otherwise the key only beeps.
    if (key == VK_DELETE && !m_band.Exists() && m_wnd.GetSelectedCrop() >= 0) {
        m_wnd.DeleteCrop(m_wnd.GetSelectedCrop());
        m_wnd.Invalidate(FALSE);
        return;
    }
    if (key == VK_DELETE) MessageBeep(MB_OK);
}

void ZoomerCrop::OnTimer(UINT id) {
    ZoomerMode::OnTimer(id);
    if (id != CZoomer::kBlinkTimer) return;
    if (ZCropRect* crop = m_wnd.GetCrop(m_wnd.GetSelectedCrop())) {
        ZCropRect::AdvanceBlink();
        CClientDC dc(&m_wnd);
        // Drawn straight to the window without invalidating it: the selected outline is opaque, so
        // the new phase replaces the old one.
        crop->Draw(dc, true);
    }
}

void ZoomerCrop::ShowCursor(CWnd* wnd, UINT hit) {
    // Same order as in OnLButtonDown, so the cursor shows the part that a press would take; the
    // mode's own cursor appears when the pointer is over no rectangle.
    if (ZCropRect* selected = m_wnd.GetCrop(m_wnd.GetSelectedCrop()))
        if (selected->SetCursorFor(wnd, hit)) return;
    for (int i = 0; i < m_wnd.GetCropCount(); ++i)
        if (m_wnd.GetCrop(i)->SetCursorFor(wnd, hit)) return;
    SetCursor(m_hCursor);
}
