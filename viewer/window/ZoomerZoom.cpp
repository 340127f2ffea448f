/*
 * Turns clicks and drags into zoom commands. A press on the image anchors a rubber band, moves
 * stretch it, and the release picks the command from whether a band exists and which modifier keys
 * are down. Once a press has been dealt with, refused or cancelled, m_bIgnore makes the remaining
 * moves and the release do nothing; that release clears it again.
 */
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowInput.h"
#include "res/resource.h"
#include "viewer/window/CZoomer.h"
#include "viewer/window/ZoomerModes.h"

namespace {
// GetKeyState sets the high bit of a short for a key that is down, which makes the value negative.
bool AltDown() { return GetKeyState(VK_MENU) < 0; }
}  // namespace

int ZoomerZoom::Init() {
    ZoomerMode::Init();
    m_hZoomIn = LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDC_ZOOMER_ZOOM_IN));
    m_hZoomOut = LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDC_ZOOMER_ZOOM_OUT));
    return m_hZoomIn && m_hZoomOut ? 0 : kCursorMissing;
}

void ZoomerZoom::DrawBefore(CDC* dc) { m_band.Draw(m_wnd, dc); }
void ZoomerZoom::DrawAfter(CDC* dc) { m_band.Draw(m_wnd, dc); }

void ZoomerZoom::OnLButtonDown(UINT flags, int x, int y) {
    ZoomerMode::OnLButtonDown(flags, x, y);
    const CPoint p(x, y);
    if (!m_wnd.IsOnImage(p)) {
        MessageBeep(MB_OK);
        m_bIgnore = true;
        return;
    }
    m_band.Remove();
    // Alt counts at the press, whereas Shift and Ctrl are read from the flags of the release.
    if (AltDown()) {
        m_wnd.ZoomOut(p);
        m_bIgnore = true;  // the release has nothing left to do
        return;
    }
    m_bIgnore = false;
    m_band.Anchor(m_wnd.ClientToScaled(p));
}

void ZoomerZoom::OnMouseMove(UINT flags, int x, int y) {
    ZoomerMode::OnMouseMove(flags, x, y);
    if (!(flags & MK_LBUTTON) || m_bIgnore) return;
    // The limits are the image bounds the base handler computed at the press.
    if (m_band.Track(m_wnd, CPoint(x, y), 4, m_rImageScaled)) StartAutoScroll(CPoint(x, y));
}

void ZoomerZoom::OnLButtonUp(UINT flags, int x, int y) {
    // Runs before the ignore test, so that an ignored release ends the scrolling and the capture
    // too.
    StopAutoScroll();
    ReleaseCapture();
    if (m_bIgnore) {
        m_bIgnore = false;
        return;
    }
    const CPoint p(x, y);
    // A band wins over the modifiers, and Shift wins over Ctrl when both are held.
    if (m_band.Exists()) {
        m_band.Draw(m_wnd);
        // Copied out first, because the band is removed before the zoom that uses its rectangle.
        const CRect band = m_band.Ordered();
        m_band.Remove();
        m_wnd.ZoomToRect(band);
    } else if (flags & MK_SHIFT) {
        m_wnd.ZoomActualSize(m_wnd.ClientToImage(p));
    } else if (flags & MK_CONTROL) {
        m_wnd.FitInWindow();
    } else {
        m_wnd.ZoomIn(p);
    }
}

// A double click arrives as press, release, double click, release. The first release has already
// zoomed in once and this zooms in again; the flag keeps the second release from doing it a third
// time.
void ZoomerZoom::OnLButtonDblClk(UINT flags, int x, int y) {
    ZoomerMode::OnLButtonDblClk(flags, x, y);
    m_wnd.ZoomIn(CPoint(x, y));
    m_bIgnore = true;
}

void ZoomerZoom::OnRButtonDown(UINT flags, int x, int y) {
    // The base clears m_bRightConsumed, so it has to run before the flag is set below.
    ZoomerMode::OnRButtonDown(flags, x, y);
    if ((flags & MK_LBUTTON) && !m_bIgnore) {
        m_bRightConsumed = true;
        Cancel();
    }
}

void ZoomerZoom::Cancel() {
    StopAutoScroll();
    ReleaseCapture();
    // The left button is still down after a right-button cancel; without this its release would
    // count as a click and zoom.
    m_bIgnore = true;
    if (m_band.Exists()) {
        m_band.Draw(m_wnd);
        m_band.Remove();
    }
}

void ZoomerZoom::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_ESCAPE && !m_band.Exists() && !m_bIgnore) Cancel();
}

void ZoomerZoom::ShowCursor(CWnd*, UINT) { SetCursor(AltDown() ? m_hZoomOut : m_hZoomIn); }
