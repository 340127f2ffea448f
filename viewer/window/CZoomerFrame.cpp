/*
 * Runs one MDI viewer window from creation to teardown. PreCreateWindow reads the window's place
 * from a string the host keeps, and SavePlacement writes that string back whenever the active
 * viewer moves, is resized or is activated. OnCreateClient builds the pane and rulers and then
 * sets m_bCreated; until then LayOut does nothing and the open methods fail. Activation registers
 * the frame, both rulers and the pane with the status manager, and deactivation or destruction
 * takes them off again. Input that lands on the frame itself, such as tool commands, Alt and a
 * press in the corner box, is handed on to the pane.
 */
#include "viewer/window/CZoomerFrame.h"

#include <QWidget>
#include <cmath>
#include <cstdio>

#include "platform/mfc/CDC.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/mfc/WindowPlacement.h"
#include "platform/mfc/WindowStyles.h"
#include "res/resource.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CZSToolBar.h"
#include "viewer/window/ZoomerFrameHost.h"

#ifndef TTN_NEEDTEXTW
// Notification codes are negative numbers held in a UINT, so the subtraction wraps on purpose, to
// 4294966766 with 32 bits.
#define TTN_NEEDTEXTW (0u - 530u)
#endif
#ifndef WS_EX_OVERLAPPEDWINDOW
#define WS_EX_OVERLAPPEDWINDOW (0x00000100u | WS_EX_CLIENTEDGE)
#endif
#ifndef SWP_FRAMECHANGED
#define SWP_FRAMECHANGED 0x0020u
#endif

namespace {
// Shared by all frames and not owned here. It is null until SetHost is called, so each use in this
// file tests it first.
ZoomerFrameHost* g_host = nullptr;
}  // namespace

BEGIN_MESSAGE_MAP(CZoomerFrame, CMDIChildWnd)
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_MDIACTIVATE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_GETMINMAXINFO()
ON_WM_SYSCOMMAND()
ON_WM_SYSKEYDOWN()
ON_WM_SYSKEYUP()
ON_WM_DESTROY()
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
ON_COMMAND_RANGE(ID_ZOOMER_PAN, ID_ZOOMER_DROPPER, OnToolCommand)
ON_COMMAND(ID_ZOOMER_REPRINT, OnReprint)
END_MESSAGE_MAP()

CZoomerFrame::CZoomerFrame(ZoomerSource* source, ZoomerStatusMgr* manager, CZSToolBar* toolBar)
    : ZoomerStatus(manager),
      m_pToolBar(toolBar),
      m_wndZoomer(manager),
      m_wndHRuler(1, manager),
      m_wndVRuler(0, manager),
      m_pSource(source),
      m_pManager(manager) {
    // The manager keeps the address of a member, so the destructor must take it back before the
    // pane dies. The initialisers pass the parameter rather than m_pManager, because the pane and
    // rulers are declared before m_pManager and so are built before it is set.
    if (m_pManager) m_pManager->AddRequestor(&m_wndZoomer);
    m_wndZoomer.SetOwnerFrame(this);
}

CZoomerFrame::~CZoomerFrame() {
    if (m_pManager) m_pManager->RemoveRequestor(&m_wndZoomer);
    // OnDestroy has usually closed the image already; this also covers a frame whose window was
    // never created.
    m_wndZoomer.CloseImage();
    m_wndZoomer.SetOwnerFrame(nullptr);
    Detach();
}

void CZoomerFrame::SetHost(ZoomerFrameHost* host) { g_host = host; }
ZoomerFrameHost* CZoomerFrame::GetHost() { return g_host; }

BOOL CZoomerFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
    if (cs.lpCreateParams || !g_host || g_host->ViewerPlacement().empty()) return TRUE;
    int show = 0, left = 0, top = 0, right = 0, bottom = 0;
    // The order is that of SavePlacement: show state, left, top, right, bottom. The values go to
    // locals first, so a damaged string leaves cs as it came.
    if (std::sscanf(g_host->ViewerPlacement().c_str(), "%d,%d,%d,%d,%d", &show, &left, &top, &right, &bottom) != 5)
        return TRUE;
    // A placement too small to use or off the main window's client area (saved on a larger one)
    // would open the viewer where the user cannot see it: it opens where a new window does.
    CMDIFrameWnd* main = GetMDIFrame();
    CRect area;
    if (CWnd* client = main ? CWnd::FromHandle(main->m_hWndMDIClient) : nullptr) client->GetClientRect(&area);
    // The overlap test is skipped when the client area is empty, since no rectangle could overlap
    // it. With a client area 800 wide, a saved left edge of 900 fails the test and the default
    // position stands.
    if (right - left < GetSystemMetrics(SM_CXMIN) || bottom - top < GetSystemMetrics(SM_CYMIN) ||
        (!area.IsRectEmpty() && !CRect().IntersectRect(area, CRect(left, top, right, bottom))))
        return TRUE;
    // Beside another viewer the new one overlaps it like a cascade, its far corner in place.
    CMDIChildWnd* active = main ? main->MDIGetActive() : nullptr;
    // Only left and top move, so the window gets smaller: a saved 10,10,410,310 opens at 32,32
    // with a size of 378 by 278.
    if (active && !g_host->IsLogFrame(active)) left += kCascade, top += kCascade;
    cs.x = left;
    cs.y = top;
    cs.cx = right - left;
    cs.cy = bottom - top;
    // The window is created at its normal rectangle and maximised later by OnPaint, so it has that
    // rectangle to go back to when restored.
    if (show == SW_SHOWMAXIMIZED) m_bMaximizeAtFirstPaint = true;
    return TRUE;
}

BOOL CZoomerFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    // A frame without its pane or a ruler is of no use: its creation fails, and the main window
    // reports it.
    if (!m_wndZoomer.Create(this, CRect(0, 0, 100, 100), 0, WS_CHILD | WS_VISIBLE | WS_BORDER,
                            WS_EX_OVERLAPPEDWINDOW)) {
        AfxMessageBox("Error creating CZoomer window.", MB_ICONERROR);
        return FALSE;
    }
    if (!m_wndHRuler.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this) ||
        !m_wndVRuler.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), this)) {
        AfxMessageBox("Error creating Ruler windows.", MB_ICONERROR);
        return FALSE;
    }
    m_wndZoomer.SetSource(m_pSource);
    // With a sunken edge on the pane, the frame's own edge would draw a second one around it.
    // SWP_FRAMECHANGED makes the new style take effect at once.
    if (m_wndZoomer.GetExStyle() & WS_EX_CLIENTEDGE) ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    // Must come before the LayOut call below, which returns at once while this flag is false and
    // would leave the windows at their dummy sizes.
    m_bCreated = true;
    CRect client;
    GetClientRect(client);
    LayOut(client.Width(), client.Height());
    return TRUE;
}

bool CZoomerFrame::OpenFile(ErrStack* errors, const char* path) {
    if (!m_bCreated || !path || !m_wndZoomer.OpenImage(errors, path)) return false;
    const std::string p(path);
    // Both kinds of slash count as separators, so "a/b\c.png" gives "c.png"; a path without one is
    // used whole. Name and title change only after the image has opened, so a failed open keeps
    // the old ones.
    const std::size_t cut = p.find_last_of("\\/");
    m_sFileName = cut == std::string::npos ? p : p.substr(cut + 1);
    SetWindowText(m_sFileName.c_str());
    return true;
}

bool CZoomerFrame::OpenResource(UINT id, const char* name) {
    if (!m_bCreated || !m_wndZoomer.OpenResource(id, name)) return false;
    // A std::string may not be built from a null pointer, so a missing name becomes an empty
    // title.
    m_sFileName = name ? name : "";
    SetWindowText(m_sFileName.c_str());
    return true;
}

void CZoomerFrame::OnZoom(double zoom) {
    // Repeated reports of the same zoom are dropped, which spares the title bar needless redraws.
    // Zero stands for no zoom, and the title is then the bare file name.
    if (zoom == m_dLastZoom) return;
    m_dLastZoom = zoom;
    if (zoom == 0.0) {
        SetWindowText(m_sFileName.c_str());
        return;
    }
    // Halves round up, whatever the C library does with an exact half (6.25 reads 6.3).
    const int precision = zoom < 0.1 ? 1 : 0;
    const double scale = precision ? 10.0 : 1.0;
    // Below 10% one decimal is kept: 0.0625 gives floor(62.5 + 0.5) / 10 = 6.3. From there up
    // whole percents are used: 0.125 gives floor(12.5 + 0.5) = 13.
    const double percent = std::floor(zoom * 100 * scale + 0.5) / scale;
    char title[600];
    std::snprintf(title, sizeof title, "%s - %1.*f%%", m_sFileName.c_str(), precision, percent);
    SetWindowText(title);
}

void CZoomerFrame::LayOut(int cx, int cy) {
    if (!m_bCreated) return;
    // The rulers get the full client width and height although they start 20 pixels in, so their
    // far ends run past the frame and are clipped. The pane is reduced by the ruler size: a 400 by
    // 300 client leaves it 380 by 280.
    m_wndHRuler.MoveWindow(kRulerSize, 0, cx, kRulerSize);
    m_wndVRuler.MoveWindow(0, kRulerSize, kRulerSize, cy);
    m_wndZoomer.MoveWindow(kRulerSize, kRulerSize, cx - kRulerSize, cy - kRulerSize);
}

void CZoomerFrame::OnSize(UINT type, int cx, int cy) {
    CMDIChildWnd::OnSize(type, cx, cy);
    LayOut(cx, cy);
    // Only the active viewer records its place, so a background one that is moved or resized does
    // not overwrite it.
    if (IsActiveChild()) SavePlacement();
}

void CZoomerFrame::OnMove(int x, int y) {
    CMDIChildWnd::OnMove(x, y);
    if (IsActiveChild()) SavePlacement();
}

bool CZoomerFrame::IsActiveChild() {
    CMDIFrameWnd* main = GetMDIFrame();
    return main && main->MDIGetActive() == this;
}

void CZoomerFrame::SavePlacement() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!g_host || !GetWindowPlacement(&placement)) return;
    // A minimised viewer is remembered as a normal one, with its normal rectangle.
    const UINT show = placement.showCmd == SW_SHOWMINIMIZED ? SW_SHOWNORMAL : placement.showCmd;
    // This is the restored rectangle even while the window is maximised, so show state and normal
    // size are both remembered.
    const RECT& r = placement.rcNormalPosition;
    // The longest text is 10 digits, four numbers of 11 characters, four commas and the
    // terminator, 59 in all.
    char text[80];
    std::snprintf(text, sizeof text, "%u,%d,%d,%d,%d", show, int(r.left), int(r.top), int(r.right), int(r.bottom));
    g_host->ViewerPlacement() = text;
}

// When the user changes from one viewer to another, the old one is told first and the new one
// after it, so the tool bar and palettes end up shown for the new one.
void CZoomerFrame::OnMDIActivate(BOOL activate, CWnd*, CWnd*) {
    Default();
    if (m_pToolBar && g_host) g_host->ShowViewerToolBar(m_pToolBar, activate);
    if (g_host) g_host->ShowInfoPalettes(activate);
    Activate(activate);
    if (activate) SavePlacement();
}

// OnDestroy calls this with false as well, so a frame that was already inactive goes through the
// removals a second time. Without a manager nothing happens, and the pane's enabled state stays as
// it is.
void CZoomerFrame::Activate(bool active) {
    if (!m_pManager) return;
    if (active) {
        m_pManager->AddStatus(this);
        m_pManager->AddStatus(&m_wndHRuler);
        m_pManager->AddStatus(&m_wndVRuler);
        m_pManager->AddStatus(&m_wndZoomer);
        // The tool bar's tool is carried over to the viewer being activated; if it has none, the
        // pane keeps its own.
        if (m_pToolBar && m_pToolBar->GetCurrentMode() != ZoomerMode_None)
            m_wndZoomer.SetMode(m_pToolBar->GetCurrentMode());
        // Sent only after all four are registered, so that the newly added rulers and title
        // receive the current state too.
        m_wndZoomer.BroadcastState();
        m_wndZoomer.Enable(true);
        if (m_wndZoomer.GetSafeHwnd()) m_wndZoomer.Invalidate(TRUE);
    } else {
        m_pManager->RemoveStatus(this);
        m_pManager->RemoveStatus(&m_wndZoomer);
        m_pManager->RemoveStatus(&m_wndHRuler);
        m_pManager->RemoveStatus(&m_wndVRuler);
        m_wndZoomer.Enable(false);
    }
}

void CZoomerFrame::OnSetFocus(CWnd* old) {
    // The frame passes the keyboard on, so that key presses reach the pane.
    if (m_wndZoomer.GetSafeHwnd()) m_wndZoomer.SetFocus();
    CMDIChildWnd::OnSetFocus(old);
}

void CZoomerFrame::OnPaint() {
    if (m_bMaximizeAtFirstPaint) {
        // Cleared before the call, because maximising can cause another paint that would otherwise
        // maximise again.
        m_bMaximizeAtFirstPaint = false;
        if (CMDIFrameWnd* main = GetMDIFrame()) main->MDIMaximize(this);
    }
    CPaintDC dc(this);
    // The corner box is the one part of the client area that no child window covers, and
    // OnEraseBkgnd leaves the background alone, so it must be filled here.
    dc.FillSolidRect(0, 0, kRulerSize, kRulerSize, RGB(7, 7, 7));
    CPen dotted(PS_DOT, 1, RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&dotted);
    // The gaps of a dotted pen are filled with the background colour, as the DC is opaque by
    // default.
    dc.SetBkColor(RGB(112, 112, 255));
    dc.MoveTo(0, 10);
    dc.LineTo(20, 10);
    dc.MoveTo(10, 0);
    dc.LineTo(10, 20);
    // The pen must be out of the DC before its destructor deletes it.
    dc.SelectObject(old);
}

void CZoomerFrame::OnLButtonDown(UINT flags, CPoint p) {
    CMDIChildWnd::OnLButtonDown(flags, p);
    if (p.x >= kRulerSize || p.y >= kRulerSize || !m_wndZoomer.GetSafeHwnd()) return;
    // The press opens the pane's mouse gate too, so that the drag reaches the origin tool.
    m_wndZoomer.ArmPressGate();
    // The press landed on the frame, so without the capture the moves and the release of the drag
    // would not reach the pane.
    m_wndZoomer.SetCapture();
    m_wndZoomer.SetMode(ZoomerMode_SetOrigin);
}

void CZoomerFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
    CMDIChildWnd::OnGetMinMaxInfo(info);
    // The smallest size a viewer can be dragged to is as high as it is wide.
    info->ptMinTrackSize.y = info->ptMinTrackSize.x;
}

void CZoomerFrame::OnSysCommand(UINT command, LPARAM lParam) {
    // The pane may veto a system command; a refused one is dropped and never reaches the default
    // handling.
    if (AllowSysCommand(command, lParam)) CMDIChildWnd::OnSysCommand(command, lParam);
}

void CZoomerFrame::OnSysKeyDown(UINT key, UINT repeat, UINT flags) {
    CMDIChildWnd::OnSysKeyDown(key, repeat, flags);
    if (key == VK_MENU) m_wndZoomer.RefreshCursor();
}

void CZoomerFrame::OnSysKeyUp(UINT key, UINT repeat, UINT flags) {
    CMDIChildWnd::OnSysKeyUp(key, repeat, flags);
    if (key == VK_MENU) m_wndZoomer.RefreshCursor();
}

BOOL CZoomerFrame::OnToolTipText(UINT id, NMHDR* header, LRESULT* result) {
    // FALSE, also returned when there is no host, lets the notification travel on to other
    // handlers.
    return g_host && g_host->GetPluginToolTip(id, header, result);
}

// The message map sends the whole range from ID_ZOOMER_PAN to ID_ZOOMER_DROPPER here, so those two
// must stay the lowest and highest tool ids. An id in the range without a table entry changes
// nothing.
void CZoomerFrame::OnToolCommand(UINT id) {
    struct Tool {
        UINT id;
        ZoomerModeType mode;
    };
    static constexpr Tool kTools[] = {{ID_ZOOMER_MEASURE, ZoomerMode_Measure},
                                      {ID_ZOOMER_DROPPER, ZoomerMode_Dropper},
                                      {ID_ZOOMER_PAN, ZoomerMode_Pan},
                                      {ID_ZOOMER_ZOOM, ZoomerMode_Zoom}};
    for (const Tool& t : kTools)
        if (t.id == id) m_wndZoomer.SetMode(t.mode);
}

void CZoomerFrame::OnReprint() { m_wndZoomer.SendMessage(WM_COMMAND, ID_ZOOMER_REPRINT); }

void CZoomerFrame::OnDestroy() {
    m_wndZoomer.CloseImage();
    // Done while the child windows still exist, and before the manager could call into a frame
    // that is going away.
    Activate(false);
    CMDIChildWnd::OnDestroy();
}
