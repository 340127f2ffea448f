/*
 * Builds a frame window over a Qt widget, gives it menus and accelerators from resource tables,
 * and keeps its views and control bars in step with the program. LoadFrame does the set-up and
 * then sends WM_CREATE, whose handler creates the view through OnCreateClient and CreateView.
 * Later commands come from menus or from RunAccelerator as WM_COMMAND and travel through OnCmdMsg,
 * the same route that OnInitMenuPopup and UpdateControlBars use to ask for item states. The active
 * view pointer steers that route and also decides which document OnClose and DestroyWindow deal
 * with. Timer and shortcut callbacks hold the window handle rather than the object, and look the
 * frame up again each time.
 */
#include "platform/mfc/CFrameWnd.h"

#include "platform/mfc/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CDocument.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CView.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/FrameworkStrings.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/ToolTips.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/mfc/WindowPlacement.h"

namespace {

// Marks the actions SetMenuBar adds for accelerators, so that a menu switch removes those and
// leaves the window's other actions alone.
const char kAcceleratorProperty[] = "tess_accelerator";
// How often the bars ask the command route while the program runs.
constexpr int kIdleUpdateMs = 250;

// An accelerator's keys: a virtual key with its modifiers, or a character; a control character
// ("^C" in the script) is its letter with Ctrl.
QKeySequence ShortcutOf(const tess_mfc::ResAccelerator& a) {
    // Key code 3 takes the control branch: 3 + '@' (64) is 67, the letter C, with Ctrl. A small
    // 'c' gives the same letter without modifiers, because Qt names letter keys by their capitals,
    // and a capital 'C' gives it with Shift.
    int modifiers = 0;
    int key = 0;
    if (a.flags & FVIRTKEY) {
        key = tess_mfc::QtKeyOfVirtualKey(static_cast<int>(a.key));
        if (a.flags & FCONTROL) modifiers |= Qt::CTRL;
        if (a.flags & FSHIFT) modifiers |= Qt::SHIFT;
    } else if (a.key >= 1 && a.key < 0x20) {
        key = static_cast<int>(a.key) + '@';  // ^A is 1
        modifiers |= Qt::CTRL;
    } else if (a.key >= 'a' && a.key <= 'z') {
        key = static_cast<int>(a.key - 'a' + 'A');
    } else if (a.key >= 'A' && a.key <= 'Z') {
        key = static_cast<int>(a.key);
        modifiers |= Qt::SHIFT;  // a capital is typed with Shift
    } else if (a.key > 0x20 && a.key < 0x7F) {
        key = static_cast<int>(a.key);  // Qt's keys of the printable characters are their codes
    }
    // Reached with 0 for a virtual key that has no Qt counterpart, and for characters outside the
    // ranges above, such as a space. The empty sequence tells SetMenuBar to skip the entry.
    if (!key) return {};
    if (a.flags & FALT) modifiers |= Qt::ALT;
    return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), static_cast<Qt::Key>(key)));
}

}  // namespace

// Both bar commands share one pair of handlers, because the command's ID is also the ID under
// which GetControlBar looks for the bar. The tool tip entries span 0 to 0xFFFF so that a tool of
// whatever ID reaches OnToolTipText.
BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
    // DestroyWindow has already deleted and cleared the timer in the usual course; this covers a
    // frame that is deleted without it.
    delete m_idle;
    // The bar in the window goes with the window; the others are the frame's.
    for (auto& [id, bar] : m_menuBars)
        if (bar && !bar->parent()) delete bar.data();
    // A bar object can outlive its frame, so its back pointer is cut here.
    for (CControlBar* bar : m_bars) bar->m_frame = nullptr;
}

// Supplies the default parts: the central widget serves as the client area, and the null parent
// makes the window a top-level one. LoadFrame takes the parent from this result, not from its own
// argument.
CFrameWnd::FrameParts CFrameWnd::CreateFrameWidget(const CREATESTRUCT&, CWnd*) {
    auto* window = new QMainWindow;
    window->setCentralWidget(new QWidget);
    return {window, window->centralWidget(), nullptr};
}

// Null when the frame's widget is of another kind, as an overridden CreateFrameWidget may choose.
// Callers test for that and then do without menu bar, docking or saved layout.
QMainWindow* CFrameWnd::MainWindow() const { return qobject_cast<QMainWindow*>(GetWidget()); }

// The steps build on each other: PreCreateWindow may still change the structure, the widget is
// then made and attached, and only a frame with client area, title, menu and size gets WM_CREATE.
// A second call on a frame that has its widget fails at once.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    if (GetWidget()) return FALSE;
    CString title;
    if (title.LoadString(resourceId)) title = title.Left(title.Find('\n') < 0 ? title.GetLength() : title.Find('\n'));
    if (title.IsEmpty() && AfxGetApp() && AfxGetApp()->m_pszAppName) title = AfxGetApp()->m_pszAppName;

    // The context rides in lpCreateParams, where OnCreate picks it up again. CW_USEDEFAULT in the
    // position or size leaves that part to the code below, unless PreCreateWindow fills it in.
    CREATESTRUCT cs{};
    cs.lpCreateParams = context;
    cs.hwndParent = parent ? parent->GetSafeHwnd() : nullptr;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = title;
    if (!PreCreateWindow(cs)) return FALSE;

    FrameParts parts = CreateFrameWidget(cs, parent);
    QWidget* widget = parts.widget;
    if (!widget) return FALSE;
    // Until this succeeds the widget belongs to this function, hence the delete on failure.
    if (!AttachWidget(widget, parts.parent, 0)) {
        delete widget;
        return FALSE;
    }
    SetClientWidget(parts.client);
    SetWindowText(cs.lpszName);
    // Must be set before SetMenuBar(0), which reads 0 as the frame's own menu, m_menuId.
    m_menuId = resourceId;
    if (MainWindow()) SetMenuBar(0);
    // The rectangle is the client area's, as the window's placement gives it back; a window of
    // its own opens fitted to its screen.
    const bool placed = cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT;
    // Width and height count only as a pair. Without them a top-level window starts at 800 by 600,
    // while a child keeps the size its widget already has.
    QSize size = widget->size();
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT) size = QSize(cs.cx, cs.cy);
    else if (widget->isWindow()) size = QSize(800, 600);
    QRect rect(placed ? QPoint(cs.x, cs.y) : widget->pos(), size);
    if (widget->isWindow()) rect = tess_mfc::FitToScreen(rect);
    if (placed) widget->setGeometry(rect);
    else widget->resize(rect.size());

    // OnCreate answers -1 when no view could be made, and the half-built frame is then taken down
    // again.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // Only top-level frames run the timer. The lookup by handle means that a tick finding no frame
    // for it does nothing.
    if (widget->isWindow()) {
        HWND hwnd = GetSafeHwnd();
        m_idle = new QTimer;
        QObject::connect(m_idle, &QTimer::timeout, [hwnd] {
            if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) f->UpdateControlBars();
        });
        m_idle->start(kIdleUpdateMs);
    }
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
    return OnCreateClient(cs, static_cast<CCreateContext*>(cs->lpCreateParams)) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    if (context && context->m_pNewViewClass) return CreateView(context) != nullptr;
    return TRUE;
}

// The class in the context is known only at run time, so the created object is checked to be a
// view and deleted if it is not. The first view becomes the active one by plain assignment,
// without an OnActivateView call.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    CObject* object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CView*>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    if (!view->Create(this, id, context)) {
        delete view;
        return nullptr;
    }
    // Later views of the same frame leave the active one as it is.
    if (!m_activeView) m_activeView = view;
    return view;
}

void CFrameWnd::SetMenuBar(UINT menuId) {
    QMainWindow* window = MainWindow();
    if (!window) return;
    // 0 stands for the menu the frame was loaded with, which is how a caller returns to it after
    // showing another.
    UINT id = menuId ? menuId : m_menuId;
    // One bar per menu, kept while another shows, so that what the program changed in it stays.
    QPointer<QMenuBar>& bar = m_menuBars[id];
    if (!bar) {
        CMenu menu;
        menu.CreateMenu();
        if (const tess_mfc::ResMenu* resource = tess_mfc::FindMenu(id))
            tess_mfc::FillMenu(menu.m_hMenu, resource->items, resource->count);
        // Detach gives up the handle before the local CMenu goes out of scope, so the widget stays
        // alive for the map. An ID without a menu resource still gets a bar, an empty one.
        bar = qobject_cast<QMenuBar*>(tess_mfc::MenuWidget(menu.Detach()));
    }
    SetMenu(CMenu::FromHandle(tess_mfc::MenuHandle(bar)));

    // The loop runs over the copy that actions() returns, so removing from the window is fine
    // meanwhile. Deletion is deferred because the switch may itself come from one of these
    // shortcuts, whose action is then still emitting its signal.
    for (QAction* old : window->actions())
        if (old->property(kAcceleratorProperty).isValid()) window->removeAction(old), old->deleteLater();
    const tess_mfc::ResAcceleratorTable* keys = tess_mfc::FindAccelerators(id);
    // A menu without an accelerator table of its own keeps the keys of the frame's main menu.
    if (!keys && id != m_menuId) keys = tess_mfc::FindAccelerators(m_menuId);
    HWND hwnd = GetSafeHwnd();
    for (int k = 0; keys && k < keys->count; ++k) {
        const tess_mfc::ResAccelerator& key = keys->entries[k];
        QKeySequence shortcut = ShortcutOf(key);
        if (shortcut.isEmpty()) continue;
        auto* action = new QAction(window);
        action->setShortcut(shortcut);
        action->setProperty(kAcceleratorProperty, key.id);
        UINT cmd = key.id;
        QObject::connect(action, &QAction::triggered, [hwnd, cmd] {
            if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) f->RunAccelerator(cmd);
        });
        window->addAction(action);
    }
}

// As the system does for a key of the table: a command that a menu item carries is sent only
// when the item, brought up to date first, is enabled.
void CFrameWnd::RunAccelerator(UINT id) {
    if (CMenu* bar = GetMenu()) {
        int position = 0;
        if (HMENU holder = tess_mfc::FindMenuHolding(bar->m_hMenu, id, &position)) {
            // Sends the same message an opening popup would, so the item's state is computed now
            // and not left over from the last time the menu was shown.
            SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder),
                        MAKELPARAM(tess_mfc::MenuIndex(holder), FALSE));
            CMenu* popup = CMenu::FromHandle(holder);
            UINT state = popup ? popup->GetMenuState(id, MF_BYCOMMAND) : 0xFFFFFFFFu;
            // 0xFFFFFFFF means the item is not there, which can happen when the update handlers
            // rebuilt the popup. It has every bit set, so it must be told apart before testing
            // MF_GRAYED; the command is then still sent.
            if (state != 0xFFFFFFFFu && (state & MF_GRAYED)) return;
        }
    }
    // The 1 in the high word marks the command as coming from an accelerator; a menu choice
    // carries 0.
    SendMessage(WM_COMMAND, MAKEWPARAM(id, 1), 0);
}

// Each item asks the command route before its popup opens; an item nobody handles is greyed
// (system commands excepted). A popup's item follows its own first item. Handlers may add and
// remove items meanwhile (the recent files do): the walk goes on after what they left.
void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
    if (sysMenu || !popup) return;
    CCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = static_cast<UINT>(popup->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        // ID 0 is a separator, and 0xFFFFFFFF below marks an item that opens a popup.
        if (state.m_nID == 0) continue;
        if (state.m_nID == 0xFFFFFFFFu) {
            state.m_pSubMenu = popup->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu) continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == 0xFFFFFFFFu) continue;
            state.DoUpdate(this, FALSE);
        } else {
            // The state object is reused for the whole walk, so the submenu of an earlier item has
            // to be cleared.
            state.m_pSubMenu = nullptr;
            state.DoUpdate(this, state.m_nID < 0xF000);
        }
        UINT count = static_cast<UINT>(popup->GetMenuItemCount());
        if (count < state.m_nIndexMax) {
            // If the item at index 2 of five removes itself, four remain: the index drops to 1,
            // and the loop's increment brings it back to 2, where the following item now stands.
            // The inner loop steps past items that still carry the ID just handled.
            state.m_nIndex -= std::min(state.m_nIndex, state.m_nIndexMax - count);
            while (state.m_nIndex < count && popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

// The status bar shows the prompt of the item under the pointer, and the idle message again
// when the menu closes.
void CFrameWnd::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    // This test has to come first: 0xFFFF also contains the MF_POPUP bit, and the next branch
    // would blank the pane instead of restoring the idle message.
    if (flags == 0xFFFF && !menu) SetMessageText(nullptr);
    else if (flags & (MF_POPUP | MF_SEPARATOR)) SetMessageText("");
    else SetMessageText(item);
}

// The first TRUE ends the search, so a view's handler takes precedence over one for the same ID in
// the frame or the application. State queries pass a CCmdUI along the same path.
BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (m_activeView && m_activeView->OnCmdMsg(id, code, ui)) return TRUE;
    if (CWnd::OnCmdMsg(id, code, ui)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui);
}

void CFrameWnd::GetMessageString(UINT id, CString& text) const {
    // Emptied before loading, so that an ID without a string does not leave the caller's old text.
    // "Open a file\nOpen" has its line feed at 11 and is cut to "Open a file".
    text.Empty();
    if (!text.LoadString(id)) return;
    int end = text.Find('\n');
    if (end >= 0) text = text.Left(end);
}

// Does nothing when the frame has no status bar under the standard ID. An empty text blanks the
// pane, and only a null pointer brings the idle message.
void CFrameWnd::SetMessageText(const char* text) {
    auto* bar = dynamic_cast<CStatusBar*>(GetControlBar(AFX_IDW_STATUS_BAR));
    if (!bar) return;
    bar->SetPaneText(0, text ? text : tess_mfc::FrameworkPrompt(AFX_IDS_IDLEMESSAGE));
}

void CFrameWnd::SetMessageText(UINT id) {
    CString prompt;
    GetMessageString(id, prompt);
    SetMessageText(prompt.GetString());
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* old = m_activeView;
    // Stored before the notifications, so handlers that ask for the active view already get the
    // new one. The focus is set even when the view has not changed.
    m_activeView = view;
    if (notify && old != view) {
        if (old) old->OnActivateView(FALSE, view, old);
        if (view) view->OnActivateView(TRUE, view, old);
    }
    if (view && view->GetWidget()) view->GetWidget()->setFocus();
}

// Goes through the virtual GetActiveFrame, so a frame that names another as active answers with
// that one's document.
CDocument* CFrameWnd::GetActiveDocument() {
    CFrameWnd* frame = GetActiveFrame();
    CView* view = frame ? frame->GetActiveView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetParentFrame() const {
    // Starts at the parent, so a frame never finds itself.
    for (CWnd* wnd = GetParent(); wnd; wnd = wnd->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(wnd)) return frame;
    return nullptr;
}

void CFrameWnd::ActivateFrame(int show) {
    ShowWindow(show == -1 ? SW_SHOW : show);
    SetForegroundWindow();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
    if (doc) {
        for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
            CView* view = doc->GetNextView(pos);
            // A document may have views in several frames; each frame updates only its own.
            if (view->GetParentFrame() == this) view->OnInitialUpdate();
        }
        if (CString title = doc->GetTitle(); !title.IsEmpty()) SetWindowText(title);
    }
    if (makeVisible) ActivateFrame();
}

BOOL CFrameWnd::DestroyWindow() {
    // The views go first: they are windows of the frame and delete themselves.
    if (GetSafeHwnd() && GetActiveDocument())
        for (POSITION pos = GetActiveDocument()->GetFirstViewPosition(); pos;) {
            CView* view = GetActiveDocument()->GetNextView(pos);
            if (view->GetParentFrame() == this) {
                // Cleared before the view goes, so the pointer does not outlive it.
                if (view == m_activeView) m_activeView = nullptr;
                view->DestroyWindow();
                // Destroying a view changes the document's list, so the old position is dropped:
                // the walk starts again at the first view, or ends when there is no active
                // document any more.
                pos = GetActiveDocument() ? GetActiveDocument()->GetFirstViewPosition() : nullptr;
            }
        }
    // Catches an active view the walk did not reach, for instance one without a document.
    if (m_activeView) {
        CView* view = m_activeView;
        m_activeView = nullptr;
        view->DestroyWindow();
    }
    delete m_idle;
    m_idle = nullptr;
    return CWnd::DestroyWindow();
}

void CFrameWnd::PostNcDestroy() {
    if (!m_autoDelete) return;
    // Cleared first, so that a second call cannot queue a second delete. Frames without the flag
    // belong to whoever made them.
    m_autoDelete = false;
    // The frame's own handlers may still be on the stack: it goes once they have returned.
    QMetaObject::invokeMethod(
        qApp, [this] { delete this; }, Qt::QueuedConnection);
}

// A frame with a document asks it first; the main window's close ends the program.
void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    // Taken before any document is closed, as closing them may change the program's windows. A
    // refusal in CanCloseFrame or SaveAllModified leaves everything open.
    bool isMain = AfxGetMainWnd() == this;
    if (isMain && app) {
        if (!app->SaveAllModified()) return;
        app->CloseAllDocuments(FALSE);
    }
    // Testing isMain first matters: for the main window CloseAllDocuments may already have deleted
    // doc, which must not be read after that. Another frame closes the document only if all its
    // views are in this frame; otherwise just the window goes.
    if (!isMain && doc && doc->m_bAutoDelete) {
        bool otherFrame = false;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (doc->GetNextView(pos)->GetParentFrame() != this) otherFrame = true;
        if (!otherFrame) {
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
    if (isMain) PostQuitMessage(0);
}

// Control bars.
void CFrameWnd::EnableDocking(DWORD dockStyle) { m_dockStyle = dockStyle & CBRS_ALIGN_ANY; }

namespace {

// An explicit dock bar ID wins over the bar's style. With 0 the style bits decide in the order
// top, bottom, left, so a bar allowed on every side goes to the top, and one with no side bit ends
// up on the right.
Qt::ToolBarArea AreaOf(UINT dockBarId, DWORD barStyle) {
    switch (dockBarId) {
    case AFX_IDW_DOCKBAR_LEFT: return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT: return Qt::RightToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM: return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_TOP: return Qt::TopToolBarArea;
    default: break;
    }
    if (barStyle & CBRS_ALIGN_TOP) return Qt::TopToolBarArea;
    if (barStyle & CBRS_ALIGN_BOTTOM) return Qt::BottomToolBarArea;
    if (barStyle & CBRS_ALIGN_LEFT) return Qt::LeftToolBarArea;
    return Qt::RightToolBarArea;
}

}  // namespace

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT) {
    // Only bars built on a QToolBar can be docked; others, and a null bar, are ignored.
    auto* toolBar = bar ? qobject_cast<QToolBar*>(bar->GetWidget()) : nullptr;
    QMainWindow* window = MainWindow();
    if (!toolBar || !window) return;
    Qt::ToolBarArea area = AreaOf(dockBarId, bar->GetBarStyle());
    window->addToolBar(area, toolBar);  // moves it there, docked
    toolBar->show();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL) {
    if (bar && bar->GetWidget()) bar->GetWidget()->setVisible(show);
}

CControlBar* CFrameWnd::GetControlBar(UINT id) const {
    for (CControlBar* bar : m_bars)
        if (static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
    return nullptr;
}

void CFrameWnd::RecalcLayout(BOOL) {
    // Only tells Qt that the size hints may have changed; the layout itself follows later from the
    // event loop.
    if (QWidget* widget = GetWidget()) widget->updateGeometry();
}

BOOL CFrameWnd::OnBarCheck(UINT id) {
    CControlBar* bar = GetControlBar(id);
    // FALSE lets the command travel on along the route, to a frame that does have the bar.
    if (!bar) return FALSE;
    ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui) {
    // A frame without the bar (an MDI child) leaves the item to the frame that has it.
    CControlBar* bar = GetControlBar(ui->m_nID);
    if (!bar) return ui->ContinueRouting();
    ui->Enable(TRUE);
    ui->SetCheck(bar->IsWindowVisible());
}

void CFrameWnd::UpdateControlBars() {
    // Works on a copy, because an update handler that adds or removes a bar would invalidate the
    // loop over m_bars. Hidden bars are not asked.
    std::vector<CControlBar*> bars = m_bars;
    for (CControlBar* bar : bars)
        if (bar->IsWindowVisible()) bar->OnUpdateCmdUI(this, TRUE);
}

namespace {
// Two entries of one profile section: a readable list, which CDockState parses, and Qt's own
// binary state.
const char kBarList[] = "Bars";
const char kQtState[] = "Layout";
}  // namespace

void CFrameWnd::SaveBarState(const char* profileName) const {
    CWinApp* app = AfxGetApp();
    QMainWindow* window = MainWindow();
    if (!app || !window) return;
    std::string list;
    for (CControlBar* bar : m_bars) {
        if (!list.empty()) list += ",";
        // Each bar is written as id:visible:floating, so a shown docked bar 100 and a hidden
        // floating bar 101 give "100:1:0,101:0:1".
        list += std::to_string(bar->GetDlgCtrlID()) + ":" + (bar->IsWindowVisible() ? "1" : "0") + ":" +
                (bar->IsFloating() ? "1" : "0");
    }
    app->WriteProfileString(profileName, kBarList, list.c_str());
    // Qt recognises tool bars in this state by their objectName.
    QByteArray state = window->saveState();
    app->WriteProfileBinary(profileName, kQtState, std::vector<BYTE>(state.begin(), state.end()));
}

BOOL CFrameWnd::LoadBarState(const char* profileName) {
    CWinApp* app = AfxGetApp();
    QMainWindow* window = MainWindow();
    std::vector<BYTE> state;
    if (!app || !window || !app->GetProfileBinary(profileName, kQtState, state)) return FALSE;
    if (!window->restoreState(
            QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size()))))
        return FALSE;
    // Runs after restoreState, so the list has the last word on visibility; the places come from
    // Qt's state alone. Listed IDs the frame has no bar for are skipped.
    CDockState saved;
    saved.LoadState(profileName);
    for (CControlBarInfo* info : saved.m_arrBarInfo)
        if (CControlBar* bar = GetControlBar(info->m_nBarID)) ShowControlBar(bar, info->m_bVisible, FALSE);
    return TRUE;
}

void CDockState::LoadState(const char* profileName) {
    // Drops what an earlier load left, so entries do not pile up.
    Clear();
    CWinApp* app = AfxGetApp();
    if (!app) return;
    std::string list = app->GetProfileString(profileName, kBarList, "");
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(',', at);
        std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        unsigned id = 0, visible = 1, floating = 0;
        // One number is enough: "100" alone means shown and docked, and "100:0" hidden and docked,
        // from the defaults above. An item that does not start with a number is skipped.
        if (std::sscanf(item.c_str(), "%u:%u:%u", &id, &visible, &floating) >= 1) {
            auto* info = new CControlBarInfo;
            info->m_nBarID = id;
            info->m_bVisible = visible != 0;
            info->m_bFloating = floating != 0;
            m_arrBarInfo.push_back(info);
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
}

// The array owns its entries, so they are deleted before the pointers are dropped.
void CDockState::Clear() {
    for (CControlBarInfo* info : m_arrBarInfo) delete info;
    m_arrBarInfo.clear();
}
