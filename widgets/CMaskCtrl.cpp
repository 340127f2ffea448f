/*
 * Tiles the control with a pattern brush made from m_bmMask, and has the parent repaint the area
 * once after the bitmap has gone.
 */
#include "widgets/CMaskCtrl.h"

BEGIN_MESSAGE_MAP(CMaskCtrl, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CMaskCtrl::Refresh() {
    if (!GetSafeHwnd()) return;
    if (CWnd* parent = GetParent(); parent && parent->GetSafeHwnd()) {
        CRect under;
        GetWindowRect(&under);
        parent->ScreenToClient(&under);
        parent->InvalidateRect(&under, TRUE);
    }
    Invalidate(TRUE);
}

void CMaskCtrl::SetInvert(bool invert) {
    m_bInverted = invert;
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CMaskCtrl::OnPaint() {
    CPaintDC dc(this);
    if (!m_bmMask.GetSafeHandle()) {
        // The pattern is gone: the parent's background shows where it was.
        if (m_bPainted) {
            // Cleared before Refresh, because Refresh brings on another paint; with the flag still
            // set, each paint would ask for the next without end.
            m_bPainted = false;
            Refresh();
        }
        return;
    }
    m_bPainted = true;
    CBrush pattern;
    if (!pattern.CreatePatternBrush(&m_bmMask)) return;
    CRect client;
    GetClientRect(&client);
    dc.SetBrushOrg(0, 0);
    CBrush* old = dc.SelectObject(&pattern);
    dc.PatBlt(client.left, client.top, client.Width(), client.Height(), m_bInverted ? PATINVERT : PATCOPY);
    // The pattern brush is destroyed before dc, so it must be out of the device context by then.
    dc.SelectObject(old);
}
