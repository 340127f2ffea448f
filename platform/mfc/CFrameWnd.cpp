#include "platform/mfc/CFrameWnd.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/ResourceTables.h"

namespace {

const char kIdProperty[] = "tess_command_id";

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

void AddItems(CFrameWnd* frame, QMenu* menu, const tess_mfc::ResMenuItem* items, int count,
              const tess_mfc::ResAcceleratorTable* keys) {
    HWND hwnd = frame->GetSafeHwnd();
    for (int i = 0; i < count; ++i) {
        const tess_mfc::ResMenuItem& item = items[i];
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
        } else if (item.flags & MF_POPUP) {
            QMenu* sub = menu->addMenu(QString());
            SetItemText(sub->menuAction(), item.text);
            AddItems(frame, sub, item.children, item.childCount, keys);
            QObject::connect(sub, &QMenu::aboutToShow, [hwnd, sub] {
                if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) f->UpdateMenu(sub);
            });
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

}  // namespace

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD, CWnd*) {
    auto* window = new QMainWindow;
    if (!AttachWidget(window, nullptr, 0)) {
        delete window;
        return FALSE;
    }
    CString title;
    if (title.LoadString(resourceId)) title = title.Left(title.Find('\n') < 0 ? title.GetLength() : title.Find('\n'));
    if (title.IsEmpty() && AfxGetApp() && AfxGetApp()->m_pszAppName) title = AfxGetApp()->m_pszAppName;
    SetWindowText(title);
    if (const tess_mfc::ResMenu* menu = tess_mfc::FindMenu(resourceId)) {
        const tess_mfc::ResAcceleratorTable* keys = tess_mfc::FindAccelerators(resourceId);
        for (int i = 0; i < menu->count; ++i) {
            const tess_mfc::ResMenuItem& top = menu->items[i];
            QMenu* popup = window->menuBar()->addMenu(QString());
            SetItemText(popup->menuAction(), top.text);
            AddItems(this, popup, top.children, top.childCount, keys);
            HWND hwnd = GetSafeHwnd();
            QObject::connect(popup, &QMenu::aboutToShow, [hwnd, popup] {
                if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(hwnd))) f->UpdateMenu(popup);
            });
        }
    }
    window->setCentralWidget(new QWidget);
    window->statusBar()->showMessage("Ready");
    window->resize(800, 600);
    return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, CCmdUI* ui) {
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

void CFrameWnd::SetMessageText(const char* text) {
    if (auto* window = qobject_cast<QMainWindow*>(GetWidget()))
        window->statusBar()->showMessage(QString::fromUtf8(text ? text : ""));
}

// The main window's close ends the program.
void CFrameWnd::OnClose() {
    bool isMain = AfxGetMainWnd() == this;
    DestroyWindow();
    if (isMain) PostQuitMessage(0);
}
