/*
 * Restores the log window's place from one preference string before the window exists, and writes
 * it back when the window goes. PreCreateWindow fills in the rectangle and keeps the show command
 * for OnCreate, because maximizing needs a window handle. Tool tip requests go to the main window
 * first and then to the base class.
 */
#include "app/riplog/CChildFrame.h"

#include <cstdio>

#include "core/options/QBXOptsDb.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/ToolTips.h"
#include "platform/mfc/WindowPlacement.h"
#include "viewer/window/ZoomerFrameHost.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

namespace {
constexpr const char* kPlacementKey = "logWindowState";
}

BOOL CChildFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
    QBXOptsDb prefs;
    if (prefs.LoadRes("Main.prf") != 0 || !prefs.Exists(kPlacementKey)) return TRUE;
    int show = 0, left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(prefs.GetString(kPlacementKey, ""), "%d,%d,%d,%d,%d", &show, &left, &top, &right, &bottom) != 5)
        return TRUE;
    m_showCommand = show;
    cs.x = left;
    cs.y = top;
    // The string holds edges, the create structure a size: "1,10,20,410,320" gives 400 wide and
    // 300 high.
    cs.cx = right - left;
    cs.cy = bottom - top;
    return TRUE;
}

int CChildFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CMDIChildWnd::OnCreate(cs) == -1) return -1;
    // Posted, not sent, so that the MDI client maximizes the child only after this creation
    // handler has returned.
    if (m_showCommand == SW_SHOWMAXIMIZED && GetMDIFrame())
        ::PostMessage(GetMDIFrame()->m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(GetSafeHwnd()), 0);
    return 0;
}

void CChildFrame::OnDestroy() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    const BOOL placed = GetWindowPlacement(&placement);
    CMDIChildWnd::OnDestroy();
    if (!placed) return;
    // A minimised log opens in its normal place next time.
    if (placement.showCmd == SW_SHOWMINIMIZED) placement.showCmd = SW_SHOWNORMAL;
    QBXOptsDb prefs;
    if (prefs.LoadRes("Main.prf") != 0) return;
    // The normal position is the restored rectangle, so a log closed maximized still keeps the
    // size it returns to.
    const RECT& r = placement.rcNormalPosition;
    char text[80];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", int(placement.showCmd), int(r.left), int(r.top), int(r.right),
                  int(r.bottom));
    prefs.SetString(kPlacementKey, text);
    prefs.SaveRes("Main.prf");
}

BOOL CChildFrame::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
    if (auto* host = dynamic_cast<ZoomerFrameHost*>(AfxGetMainWnd()))
        if (host->GetPluginToolTip(id, header, result)) return TRUE;
    return CMDIChildWnd::OnToolTipText(id, header, result);
}
