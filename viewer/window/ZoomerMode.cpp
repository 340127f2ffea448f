/*
 * Supplies the behaviour the viewer's tools share, and the factory that makes them. Derived
 * handlers call the base handler first, so that the image bounds are fresh and the right-button
 * flag is cleared before they add their own work. A drag that leaves the client area starts a
 * repeating timer; its ticks come back through OnTimer and move the view until the tool stops it.
 * Mode objects keep a reference to the window, so the window must outlive them.
 */
#include "viewer/window/ZoomerMode.h"

#include <algorithm>
#include <cstdlib>

#include "platform/mfc/Cursors.h"
#include "platform/mfc/MessageBeep.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZSubImage.h"
#include "viewer/window/CZoomer.h"
#include "viewer/window/ZoomerModes.h"

ZoomerMode::~ZoomerMode() { StopAutoScroll(); }

int ZoomerMode::Init() {
    m_bAutoScroll = false;
    m_bRightConsumed = false;
    return 0;
}

void ZoomerMode::OnLButtonDblClk(UINT, int, int) { RecomputeImageScaledRect(); }
void ZoomerMode::OnLButtonDown(UINT, int, int) { RecomputeImageScaledRect(); }
void ZoomerMode::OnMouseMove(UINT, int x, int y) { m_wnd.UpdateCursor(CPoint(x, y)); }
void ZoomerMode::OnRButtonDown(UINT, int, int) { m_bRightConsumed = false; }

// A cancel made with the right button sets the flag during the press, so this release must use it
// up without opening the menu. With no tile shown there is nothing to offer, and it beeps.
void ZoomerMode::OnRButtonUp(UINT, int x, int y) {
    if (m_bRightConsumed) {
        m_bRightConsumed = false;  // the release of a cancel
        return;
    }
    if (m_wnd.GetShownTile()) m_wnd.ShowContextMenu(CPoint(x, y));
    else MessageBeep(MB_OK);
}

bool ZoomerMode::OnSetCursor(CWnd* wnd, UINT hit) {
    if (m_wnd.IsOnImage(CursorClientPos())) {
        ShowCursor(wnd, hit);
        return true;
    }
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return false;
}

void ZoomerMode::OnTimer(UINT id) {
    // A timer message can still be queued after KillTimer; the flag keeps such a late tick from
    // moving the view.
    if (id == CZoomer::kAutoScrollTimer && m_bAutoScroll) AutoScrollStep();
}

void ZoomerMode::StartAutoScroll(CPoint p) {
    if (m_bAutoScroll) return;
    CRect client;
    m_wnd.GetClientRect(client);
    // Coming back inside does not end the scrolling: the timer goes on and its steps are zero
    // until StopAutoScroll.
    if (p.x >= 0 && p.x <= client.right && p.y >= 0 && p.y <= client.bottom) return;
    m_bAutoScroll = true;
    m_wnd.SetTimer(CZoomer::kAutoScrollTimer, 50);
}

void ZoomerMode::StopAutoScroll() {
    m_bAutoScroll = false;
    // The destructor also comes here, possibly when the window has no handle any more.
    if (m_wnd.GetSafeHwnd()) m_wnd.KillTimer(CZoomer::kAutoScrollTimer);
}

void ZoomerMode::AutoScrollStep() {
    const CPoint p = CursorClientPos();
    CRect client;
    m_wnd.GetClientRect(client);
    auto step = [](int v, int high) {
        // The speed grows with the distance past the edge: 5 pixels beyond give 1 + 0 = 1, 20 give
        // 1 + 2 = 3, and from 40 on the clamp holds it at 6. Left of or above the window the signs
        // are reversed.
        int d = v < 0 ? v : v > high ? v - high : 0;
        if (d != 0) d = (d > 0 ? 1 : -1) + d / 8;
        return std::clamp(d, -6, 6);
    };
    CPoint d(step(p.x, client.right), step(p.y, client.bottom));
    if (d == CPoint(0, 0)) return;
    if (m_wnd.GetReference().zoom < 1) d = m_wnd.ScaledToImage(d);
    CRect view = m_wnd.GetView();
    view.OffsetRect(d.x, d.y);
    m_wnd.ShowRect(view);
}

void ZoomerMode::RecomputeImageScaledRect() { m_rImageScaled = m_wnd.ImageScaledRect(); }

CPoint ZoomerMode::CursorClientPos() const {
    CPoint p;
    GetCursorPos(&p);
    m_wnd.ScreenToClient(&p);
    return p;
}

// The object comes back without Init having run, so the caller must call it and check its result.
// A type without a tool gives null.
std::unique_ptr<ZoomerMode> MakeZoomerMode(ZoomerModeType type, CZoomer& window) {
    switch (type) {
    case ZoomerMode_Measure: return std::make_unique<ZoomerCrop>(window);
    case ZoomerMode_Dropper: return std::make_unique<ZoomerDropper>(window);
    case ZoomerMode_Pan: return std::make_unique<ZoomerPan>(window);
    case ZoomerMode_SetOrigin: return std::make_unique<ZoomerSetOrigin>(window);
    case ZoomerMode_Zoom: return std::make_unique<ZoomerZoom>(window);
    default: return nullptr;
    }
}
