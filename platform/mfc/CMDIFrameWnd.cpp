#include "platform/mfc/CMDIFrameWnd.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/ResourceTables.h"

namespace {

QMdiSubWindow* SubWindowOf(HWND hwnd) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? qobject_cast<QMdiSubWindow*>(wnd->GetWidget()) : nullptr;
}

// The MDI client: the main frame's client window, holding the child frames.
class MdiClient : public CWnd {
  public:
    // The main window owns the area; this window only speaks for it. Children of the client
    // and its painting go to the area's viewport, the part that shows behind the children.
    void Attach(QMdiArea* area, CWnd* frame) {
        AttachWidget(area, frame, AFX_IDW_PANE_FIRST, false);
        SetClientWidget(area->viewport());
    }

  protected:
    QMdiArea* Area() const { return qobject_cast<QMdiArea*>(GetWidget()); }

    LRESULT OnActivate(WPARAM child, LPARAM) {
        if (QMdiSubWindow* sub = SubWindowOf(reinterpret_cast<HWND>(child))) Area()->setActiveSubWindow(sub);
        return 0;
    }
    LRESULT OnGetActive(WPARAM, LPARAM maximized) {
        auto* frame = dynamic_cast<CMDIFrameWnd*>(GetParent());
        HWND child = frame ? frame->ActiveChildHandle() : nullptr;
        QMdiSubWindow* sub = SubWindowOf(child);
        if (maximized) *reinterpret_cast<BOOL*>(maximized) = sub && sub->isMaximized();
        return reinterpret_cast<LRESULT>(child);
    }
    LRESULT OnMaximize(WPARAM child, LPARAM) {
        if (QMdiSubWindow* sub = SubWindowOf(reinterpret_cast<HWND>(child))) sub->showMaximized();
        return 0;
    }
    LRESULT OnRestore(WPARAM child, LPARAM) {
        if (QMdiSubWindow* sub = SubWindowOf(reinterpret_cast<HWND>(child))) sub->showNormal();
        return 0;
    }
    LRESULT OnDestroyChild(WPARAM child, LPARAM) {
        if (CWnd* wnd = CWnd::FromHandle(reinterpret_cast<HWND>(child))) wnd->DestroyWindow();
        return 0;
    }
    LRESULT OnNext(WPARAM, LPARAM previous) {
        if (previous) Area()->activatePreviousSubWindow();
        else Area()->activateNextSubWindow();
        return 0;
    }
    LRESULT OnCascade(WPARAM, LPARAM) {
        Area()->cascadeSubWindows();
        return TRUE;
    }
    LRESULT OnTile(WPARAM, LPARAM) {
        Area()->tileSubWindows();
        return TRUE;
    }
    // The client paints only its background, so a window that takes it over may paint another.
    BOOL OnEraseBkgnd(CDC* dc) {
        if (QPainter* painter = dc->GetPainter()) painter->fillRect(Area()->viewport()->rect(), Area()->background());
        return TRUE;
    }
    void OnPaint() {}
    // Minimized children line up along the bottom, as Qt places them anyway.
    LRESULT OnIconArrange(WPARAM, LPARAM) {
        for (QMdiSubWindow* sub : Area()->subWindowList())
            if (sub->isMinimized()) sub->showMinimized();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MdiClient, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_MESSAGE(WM_MDIACTIVATE, OnActivate)
ON_MESSAGE(WM_MDIGETACTIVE, OnGetActive)
ON_MESSAGE(WM_MDIMAXIMIZE, OnMaximize)
ON_MESSAGE(WM_MDIRESTORE, OnRestore)
ON_MESSAGE(WM_MDIDESTROY, OnDestroyChild)
ON_MESSAGE(WM_MDINEXT, OnNext)
ON_MESSAGE(WM_MDICASCADE, OnCascade)
ON_MESSAGE(WM_MDITILE, OnTile)
ON_MESSAGE(WM_MDIICONARRANGE, OnIconArrange)
END_MESSAGE_MAP()

}  // namespace

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd() = default;

CFrameWnd::FrameParts CMDIFrameWnd::CreateFrameWidget(const CREATESTRUCT&, CWnd*) {
    auto* window = new QMainWindow;
    auto* area = new QMdiArea;
    area->setActivationOrder(QMdiArea::StackingOrder);
    window->setCentralWidget(area);
    return {window, area, nullptr};
}

HWND CMDIFrameWnd::ActiveChildHandle() const {
    if (CWnd::FromHandle(m_activeChild)) return m_activeChild;
    // A child made hidden is not active until it is shown and activated, as on Windows.
    QMdiArea* area = GetMdiArea();
    QMdiSubWindow* sub = area ? area->currentSubWindow() : nullptr;
    CWnd* current = sub && !sub->isHidden() ? CWnd::FromWidget(sub) : nullptr;
    return current ? current->GetSafeHwnd() : nullptr;
}

QMdiArea* CMDIFrameWnd::GetMdiArea() const {
    auto* window = qobject_cast<QMainWindow*>(GetWidget());
    return window ? qobject_cast<QMdiArea*>(window->centralWidget()) : nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*) {
    QMdiArea* area = GetMdiArea();
    if (!area) return FALSE;
    auto client = std::make_unique<MdiClient>();
    client->Attach(area, this);
    m_client = std::move(client);
    m_hWndMDIClient = m_client->GetSafeHwnd();
    HWND self = GetSafeHwnd();
    QObject::connect(area, &QMdiArea::subWindowActivated, [self](QMdiSubWindow* sub) {
        if (auto* frame = dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandle(self))) frame->OnSubWindowActivated(sub);
    });
    return TRUE;
}

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* sub) {
    // Qt reports no active child while another top-level window has the focus; the frame's
    // active child stays the same meanwhile.
    auto* child = sub ? dynamic_cast<CMDIChildWnd*>(CWnd::FromWidget(sub)) : nullptr;
    if (!child || child->GetSafeHwnd() == m_activeChild) return;
    HWND previous = m_activeChild;
    m_activeChild = child->GetSafeHwnd();
    WPARAM from = reinterpret_cast<WPARAM>(previous);
    LPARAM to = reinterpret_cast<LPARAM>(m_activeChild);
    if (CWnd::FromHandle(previous)) ::SendMessage(previous, WM_MDIACTIVATE, from, to);
    ::SendMessage(m_activeChild, WM_MDIACTIVATE, from, to);
    if (CWnd::FromHandle(m_activeChild)) SetMenuBar(tess_mfc::FindMenu(child->GetMenuId()) ? child->GetMenuId() : 0);
}

void CMDIFrameWnd::ChildGone(CMDIChildWnd* child) {
    if (child->GetSafeHwnd() != m_activeChild) return;
    m_activeChild = nullptr;
    SetMenuBar(0);
    // Qt activates the next child itself, if any.
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    LRESULT hwnd = ::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized));
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(reinterpret_cast<HWND>(hwnd)));
}

void CMDIFrameWnd::MDIActivate(CWnd* child) {
    if (child) ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* child) {
    if (child) ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* child) {
    if (child) ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
}

void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }
void CMDIFrameWnd::MDITile(int how) { ::SendMessage(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(how), 0); }
void CMDIFrameWnd::MDIIconArrange() { ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0); }

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (CMDIChildWnd* child = MDIGetActive())
        if (child->OnCmdMsg(id, code, ui)) return TRUE;
    return CFrameWnd::OnCmdMsg(id, code, ui);
}

// Child frames.
CFrameWnd::FrameParts CMDIChildWnd::CreateFrameWidget(const CREATESTRUCT& cs, CWnd*) {
    QMdiArea* area = m_mdiFrame ? m_mdiFrame->GetMdiArea() : nullptr;
    if (!area) return {nullptr, nullptr, nullptr};
    QMdiSubWindow* active = area->activeSubWindow();
    auto* client = new QWidget;
    QMdiSubWindow* sub = area->addSubWindow(client);
    // Without a size of its own a child takes two thirds of the client area, as Windows does.
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT) sub->resize(cs.cx, cs.cy);
    else sub->resize(std::max(area->width() * 2 / 3, 240), std::max(area->height() * 2 / 3, 160));
    // Without a place of its own it opens a title bar further in than the active child, as a
    // cascade, and at the client's corner where that would leave the client area (the toolkit's
    // own placement puts it beside the others, partly outside the client area).
    if (cs.x == CW_USEDEFAULT || cs.y == CW_USEDEFAULT) {
        const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        QPoint at = active && !active->isMinimized() && !active->isMaximized() ? active->pos() + QPoint(step, step)
                                                                               : QPoint(0, 0);
        if (!area->viewport()->rect().contains(QRect(at, sub->size()))) at = QPoint(0, 0);
        sub->move(at);
    }
    return {sub, client, CWnd::FromHandle(m_mdiFrame->m_hWndMDIClient)};
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    m_mdiFrame = dynamic_cast<CMDIFrameWnd*>(parent ? parent : AfxGetMainWnd());
    return m_mdiFrame && CFrameWnd::LoadFrame(resourceId, style, m_mdiFrame, context);
}

void CMDIChildWnd::MDIActivate() { m_mdiFrame->MDIActivate(this); }
void CMDIChildWnd::MDIMaximize() { m_mdiFrame->MDIMaximize(this); }
void CMDIChildWnd::MDIRestore() { m_mdiFrame->MDIRestore(this); }

void CMDIChildWnd::ActivateFrame(int show) {
    ShowWindow(show == -1 ? SW_SHOW : show);
    MDIActivate();
    // Qt tells of the activation only when it changes; the frame hears of it in any case.
    m_mdiFrame->OnSubWindowActivated(qobject_cast<QMdiSubWindow*>(GetWidget()));
}

BOOL CMDIChildWnd::DestroyWindow() {
    if (m_mdiFrame && GetSafeHwnd()) m_mdiFrame->ChildGone(this);
    return CFrameWnd::DestroyWindow();
}
