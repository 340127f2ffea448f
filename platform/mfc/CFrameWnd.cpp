#include "platform/mfc/CFrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <cstdio>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CDocument.h"
#include "platform/mfc/CView.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/FrameworkStrings.h"
#include "platform/mfc/ResourceTables.h"

namespace {

const char kIdProperty[] = "tess_command_id";
// How often the bars ask the command route while the program runs.
constexpr int kIdleUpdateMs = 250;

// A menu item's update request passed on to its action.
class ActionCmdUI : public CCmdUI {
  public:
    explicit ActionCmdUI(QAction* action) : m_action(action) {}
    void Enable(BOOL on) override {
        CCmdUI::Enable(on);
        m_action->setEnabled(on);
    }
    void SetCheck(int check) override {
        CCmdUI::SetCheck(check);
        m_action->setCheckable(true);
        m_action->setChecked(check != 0);
    }
    void SetText(const char* text) override {
        CCmdUI::SetText(text);
        m_action->setText(QString::fromUtf8(text ? text : ""));
    }

  private:
    QAction* m_action;
};

// "&Open...\tCtrl+O": the item's text and the shortcut it shows.
void SetItemText(QAction* action, const char* text) {
    QString all = QString::fromUtf8(text ? text : "");
    int tab = all.indexOf('\t');
    action->setText(tab < 0 ? all : all.left(tab));
}

QKeySequence ShortcutOf(const tess_mfc::ResAccelerator& a) {
    int key = static_cast<int>(a.key);
    if (a.flags & FCONTROL) key |= Qt::CTRL;
    if (a.flags & FSHIFT) key |= Qt::SHIFT;
    if (a.flags & FALT) key |= Qt::ALT;
    return QKeySequence(key);
}

bool MenuHolds(const tess_mfc::ResMenuItem* items, int count, unsigned id) {
    for (int i = 0; i < count; ++i)
        if ((!(items[i].flags & (MF_POPUP | MF_SEPARATOR)) && items[i].id == id) ||
            MenuHolds(items[i].children, items[i].childCount, id))
            return true;
    return false;
}

void UpdateOnShow(HWND hwnd, QMenu* menu) {
    QObject::connect(menu, &QMenu::aboutToShow, [hwnd, menu] {
        if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) f->UpdateMenu(menu);
    });
    // The prompt of the item under the mouse, the idle message once the menu closes.
    QObject::connect(menu, &QMenu::hovered, [hwnd](QAction* action) {
        auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd));
        QVariant id = action->property(kIdProperty);
        if (f && id.isValid()) f->SetMessageText(id.toUInt());
    });
    QObject::connect(menu, &QMenu::aboutToHide, [hwnd] {
        if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) f->SetMessageText(nullptr);
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() {
    delete m_idle;
    for (CControlBar* bar : m_bars) bar->m_frame = nullptr;
}

CFrameWnd::FrameParts CFrameWnd::CreateFrameWidget(const CREATESTRUCT&, CWnd*) {
    auto* window = new QMainWindow;
    window->setCentralWidget(new QWidget);
    return {window, window->centralWidget(), nullptr};
}

QMainWindow* CFrameWnd::MainWindow() const { return qobject_cast<QMainWindow*>(GetWidget()); }

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
    if (GetWidget()) return FALSE;
    CString title;
    if (title.LoadString(resourceId)) title = title.Left(title.Find('\n') < 0 ? title.GetLength() : title.Find('\n'));
    if (title.IsEmpty() && AfxGetApp() && AfxGetApp()->m_pszAppName) title = AfxGetApp()->m_pszAppName;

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
    if (!AttachWidget(widget, parts.parent, 0)) {
        delete widget;
        return FALSE;
    }
    SetClientWidget(parts.client);
    SetWindowText(cs.lpszName);
    m_menuId = resourceId;
    if (MainWindow()) SetMenuBar(0);
    if (cs.cx != CW_USEDEFAULT && cs.cy != CW_USEDEFAULT) widget->resize(cs.cx, cs.cy);
    else if (widget->isWindow()) widget->resize(800, 600);
    if (cs.x != CW_USEDEFAULT && cs.y != CW_USEDEFAULT) widget->move(cs.x, cs.y);

    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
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
    if (!m_activeView) m_activeView = view;
    return view;
}

void CFrameWnd::AddItems(QMenu* menu, const void* itemsIn, int count, const void* keysIn) {
    auto* items = static_cast<const tess_mfc::ResMenuItem*>(itemsIn);
    auto* keys = static_cast<const tess_mfc::ResAcceleratorTable*>(keysIn);
    HWND hwnd = GetSafeHwnd();
    for (int i = 0; i < count; ++i) {
        const tess_mfc::ResMenuItem& item = items[i];
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if (item.flags & MF_POPUP) {
            QMenu* sub = menu->addMenu(QString());
            SetItemText(sub->menuAction(), item.text);
            AddItems(sub, item.children, item.childCount, keys);
            UpdateOnShow(hwnd, sub);
        } else {
            QAction* action = menu->addAction(QString());
            SetItemText(action, item.text);
            action->setProperty(kIdProperty, item.id);
            action->setEnabled(!(item.flags & MF_GRAYED));
            for (int k = 0; keys && k < keys->count; ++k)
                if (keys->entries[k].id == item.id) action->setShortcut(ShortcutOf(keys->entries[k]));
            UINT id = item.id;
            QObject::connect(action, &QAction::triggered, [hwnd, id] { ::SendMessage(hwnd, WM_COMMAND, id, 0); });
        }
    }
}

void CFrameWnd::SetMenuBar(UINT menuId) {
    QMainWindow* window = MainWindow();
    if (!window) return;
    UINT id = menuId ? menuId : m_menuId;
    auto* bar = new QMenuBar;
    // Keys of commands that no menu item carries still work, through actions of the window.
    for (QAction* old : window->actions())
        if (old->property(kIdProperty).isValid()) window->removeAction(old), old->deleteLater();
    const tess_mfc::ResMenu* menu = tess_mfc::FindMenu(id);
    const tess_mfc::ResAcceleratorTable* keys = tess_mfc::FindAccelerators(id);
    if (!keys && id != m_menuId) keys = tess_mfc::FindAccelerators(m_menuId);
    HWND hwnd = GetSafeHwnd();
    if (menu)
        for (int i = 0; i < menu->count; ++i) {
            const tess_mfc::ResMenuItem& top = menu->items[i];
            QMenu* popup = bar->addMenu(QString());
            SetItemText(popup->menuAction(), top.text);
            AddItems(popup, top.children, top.childCount, keys);
            UpdateOnShow(hwnd, popup);
        }
    for (int k = 0; keys && k < keys->count; ++k) {
        const tess_mfc::ResAccelerator& key = keys->entries[k];
        if (menu && MenuHolds(menu->items, menu->count, key.id)) continue;
        auto* action = new QAction(window);
        action->setShortcut(ShortcutOf(key));
        action->setProperty(kIdProperty, key.id);
        UINT cmd = key.id;
        QObject::connect(action, &QAction::triggered, [hwnd, cmd] { ::SendMessage(hwnd, WM_COMMAND, cmd, 0); });
        window->addAction(action);
    }
    window->setMenuBar(bar);  // the old bar goes with it
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
    if (m_activeView && m_activeView->OnCmdMsg(id, code, ui)) return TRUE;
    if (CWnd::OnCmdMsg(id, code, ui)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code, ui);
}

void CFrameWnd::UpdateMenu(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        QVariant id = action->property(kIdProperty);
        if (!id.isValid()) continue;
        ActionCmdUI ui(action);
        ui.m_nID = id.toUInt();
        ui.DoUpdate(this, TRUE);
    }
}

void CFrameWnd::GetMessageString(UINT id, CString& text) const {
    text.Empty();
    if (!text.LoadString(id)) return;
    int end = text.Find('\n');
    if (end >= 0) text = text.Left(end);
}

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
    m_activeView = view;
    if (notify && old != view) {
        if (old) old->OnActivateView(FALSE, view, old);
        if (view) view->OnActivateView(TRUE, view, old);
    }
    if (view && view->GetWidget()) view->GetWidget()->setFocus();
}

CDocument* CFrameWnd::GetActiveDocument() {
    CFrameWnd* frame = GetActiveFrame();
    CView* view = frame ? frame->GetActiveView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetParentFrame() const {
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
                if (view == m_activeView) m_activeView = nullptr;
                view->DestroyWindow();
                pos = GetActiveDocument() ? GetActiveDocument()->GetFirstViewPosition() : nullptr;
            }
        }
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
    bool isMain = AfxGetMainWnd() == this;
    if (isMain && app) {
        if (!app->SaveAllModified()) return;
        app->CloseAllDocuments(FALSE);
    }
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
    if (QWidget* widget = GetWidget()) widget->updateGeometry();
}

BOOL CFrameWnd::OnBarCheck(UINT id) {
    CControlBar* bar = GetControlBar(id);
    if (!bar) return FALSE;
    ShowControlBar(bar, !bar->IsWindowVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui) {
    CControlBar* bar = GetControlBar(ui->m_nID);
    ui->Enable(bar != nullptr);
    ui->SetCheck(bar && bar->IsWindowVisible());
}

void CFrameWnd::UpdateControlBars() {
    std::vector<CControlBar*> bars = m_bars;
    for (CControlBar* bar : bars)
        if (bar->IsWindowVisible()) bar->OnUpdateCmdUI(this, TRUE);
}

namespace {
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
        list += std::to_string(bar->GetDlgCtrlID()) + ":" + (bar->IsWindowVisible() ? "1" : "0") + ":" +
                (bar->IsFloating() ? "1" : "0");
    }
    app->WriteProfileString(profileName, kBarList, list.c_str());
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
    CDockState saved;
    saved.LoadState(profileName);
    for (CControlBarInfo* info : saved.m_arrBarInfo)
        if (CControlBar* bar = GetControlBar(info->m_nBarID)) ShowControlBar(bar, info->m_bVisible, FALSE);
    return TRUE;
}

void CDockState::LoadState(const char* profileName) {
    Clear();
    CWinApp* app = AfxGetApp();
    if (!app) return;
    std::string list = app->GetProfileString(profileName, kBarList, "");
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(',', at);
        std::string item = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        unsigned id = 0, visible = 1, floating = 0;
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

void CDockState::Clear() {
    for (CControlBarInfo* info : m_arrBarInfo) delete info;
    m_arrBarInfo.clear();
}
