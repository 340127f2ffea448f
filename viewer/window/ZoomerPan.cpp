// The pointer tools: the hand that drags the view, the dropper and the origin tool.
#include "platform/mfc/CDC.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/WindowClasses.h"
#include "platform/mfc/WindowInput.h"
#include "res/resource.h"
#include "viewer/window/CZoomer.h"
#include "viewer/window/ZoomerCoords.h"
#include "viewer/window/ZoomerMessages.h"
#include "viewer/window/ZoomerModes.h"

namespace {
HCURSOR Load(UINT id) { return LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(id)); }
// Holding the capture is what marks a drag as under way; the handlers below do nothing without it.
bool Captured(CZoomer& wnd) { return CWnd::GetCapture() == &wnd; }
}  // namespace

int ZoomerDropper::Init() {
    ZoomerMode::Init();
    m_hCursor = Load(IDC_ZOOMER_DROPPER);
    return m_hCursor ? 0 : kCursorMissing;
}

void ZoomerDropper::ShowCursor(CWnd*, UINT) { SetCursor(m_hCursor); }

int ZoomerPan::Init() {
    ZoomerMode::Init();
    m_hOpen = Load(IDC_ZOOMER_OPEN_HAND);
    m_hClosed = Load(IDC_ZOOMER_CLOSED_HAND);
    return m_hOpen && m_hClosed ? 0 : kCursorMissing;
}

// Records the pointer, the view's corner and the zoom as one snapshot, from which the moves work.
// A press off the image takes no capture, so the following moves and release are ignored.
void ZoomerPan::OnLButtonDown(UINT flags, int x, int y) {
    ZoomerMode::OnLButtonDown(flags, x, y);
    const CPoint p(x, y);
    if (!m_wnd.IsOnImage(p)) {
        MessageBeep(MB_OK);
        return;
    }
    m_wnd.SetCapture();
    SetCursor(m_hClosed);
    m_wnd.ZoomerStatus::SetMode(ZoomerMode_Dragging);
    m_ptPress = p;
    m_ptViewAtPress = m_wnd.GetView().TopLeft();
    m_dZoomAtPress = m_wnd.GetReference().zoom;
}

void ZoomerPan::OnMouseMove(UINT flags, int x, int y) {
    ZoomerMode::OnMouseMove(flags, x, y);
    if (!(flags & MK_LBUTTON) || !Captured(m_wnd) || m_dZoomAtPress <= 0) return;
    const CRect view = m_wnd.GetView();
    // Measured from the press and not from the last move, so truncation to whole pixels does not
    // add up over a drag. With the press at x 200, the pointer now at 150, zoom 0.5 and the view's
    // left at 1000, the new left is 50 / 0.5 + 1000 = 1100.
    const int x0 = static_cast<int>((m_ptPress.x - x) / m_dZoomAtPress + m_ptViewAtPress.x);
    const int y0 = static_cast<int>((m_ptPress.y - y) / m_dZoomAtPress + m_ptViewAtPress.y);
    m_wnd.ShowRect({x0, y0, x0 + view.Width(), y0 + view.Height()});
    m_wnd.Invalidate(FALSE);
    // Paint messages wait until the queue holds no input; painting at once keeps the image under
    // the hand during a fast drag.
    m_wnd.UpdateWindow();
}

void ZoomerPan::OnLButtonUp(UINT, int, int) {
    if (!Captured(m_wnd)) return;
    ReleaseCapture();
    SetCursor(m_hOpen);
    m_wnd.ZoomerStatus::SetMode(ZoomerMode_Pan);
}

// Windows sends no cursor messages while the mouse is captured, so this does not replace the
// closed hand during a drag.
void ZoomerPan::ShowCursor(CWnd*, UINT) { SetCursor(m_hOpen); }

int ZoomerSetOrigin::Init() {
    ZoomerMode::Init();
    m_hCursor = Load(IDC_ZOOMER_ORIGIN);
    return m_hCursor ? 0 : kCursorMissing;
}

// Draws by inverting the screen, so a second call with the same point removes the cross. The
// caller must therefore pass exactly the point drawn last to erase it.
void ZoomerSetOrigin::DrawCross(CPoint p) {
    CRect client;
    m_wnd.GetClientRect(client);
    CClientDC dc(&m_wnd);
    const int saved = dc.SaveDC();
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(BLACK_PEN);
    constexpr int kGap = 10;
    // Each arm stops 10 pixels short of the centre and is left out when there is no room for it:
    // at x 8 the left arm is not drawn.
    if (p.x > kGap) dc.MoveTo(0, p.y), dc.LineTo(p.x - kGap, p.y);
    if (p.y > kGap) dc.MoveTo(p.x, 0), dc.LineTo(p.x, p.y - kGap);
    if (client.right - p.x > kGap) dc.MoveTo(client.right, p.y), dc.LineTo(p.x + kGap, p.y);
    if (client.bottom - p.y > kGap) dc.MoveTo(p.x, client.bottom), dc.LineTo(p.x, p.y + kGap);
    dc.RestoreDC(saved);
}

// The capture must already be held when the drag reaches this tool, as no handler here takes it.
// The old cross is erased before the new point is stored, since erasing needs the old coordinates.
void ZoomerSetOrigin::OnMouseMove(UINT flags, int x, int y) {
    if (!Captured(m_wnd)) return;
    ZoomerMode::OnMouseMove(flags, x, y);
    if (!(flags & MK_LBUTTON)) return;
    SetCursor(m_hCursor);
    if (m_ptCross.x != kZoomerNoCross) DrawCross(m_ptCross);
    CPoint p(x, y);
    CPoint screen = p;
    m_wnd.ClientToScreen(&screen);
    // Taken before the snap below, so this is the pointer's real place even when the origin goes
    // to the first pixel.
    m_wnd.ZoomerStatus::SetOriginScreenPos(screen.x, screen.y);
    CRect client;
    m_wnd.GetClientRect(client);
    // Beyond the window the origin snaps to the image's first pixel.
    if (p.x < 0 || p.y < 0 || p.x > client.right || p.y > client.bottom) p = m_wnd.ImageToClient(CPoint(0, 0));
    // The snapped point is kept, not the pointer's, because it is where the cross is drawn and
    // will have to be erased.
    m_ptCross = p;
    DrawCross(m_ptCross);
    const CPoint origin = m_wnd.ClientToImage(m_ptCross);
    m_wnd.SetOrigin(origin);
    m_wnd.ZoomerStatus::SetOrigin(origin.x, origin.y);
}

void ZoomerSetOrigin::OnLButtonUp(UINT, int, int) {
    if (!Captured(m_wnd)) return;
    ReleaseCapture();
    if (m_ptCross.x != kZoomerNoCross) DrawCross(m_ptCross);
    // The marker says that no cross is on the screen; without it the next drag would start by
    // inverting a cross that is already gone.
    m_ptCross.x = kZoomerNoCross;
    m_wnd.ZoomerStatus::SetMode(ZoomerMode_SetOrigin);
    // The previous tool returns after this handler, which its mode object still runs.
    m_wnd.PostMessage(WM_ZOOMER_SETMODE, m_wnd.TakeReturnMode());
}

void ZoomerSetOrigin::ShowCursor(CWnd*, UINT) { SetCursor(m_hCursor); }
