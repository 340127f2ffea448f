// The menus of a window: its menu bar and its system menu.
#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWnd.h"

namespace {

// Names the widget property that holds its system menu; GetSystemMenu fills it when the menu is
// first asked for.
const char kSystemMenuProperty[] = "tess_system_menu";

struct SystemItem {
    UINT command;
    const char* text;
    Qt::WindowType button;  // the caption button the item stands for
};

// Qt::Widget marks an item without a caption button, which Apply skips; command 0 becomes a
// separator.
constexpr SystemItem kSystemItems[] = {
    {SC_RESTORE, "&Restore", Qt::Widget},
    {SC_MOVE, "&Move", Qt::Widget},
    {SC_SIZE, "&Size", Qt::Widget},
    {SC_MINIMIZE, "Mi&nimize", Qt::WindowMinimizeButtonHint},
    {SC_MAXIMIZE, "Ma&ximize", Qt::WindowMaximizeButtonHint},
    {0, nullptr, Qt::Widget},
    {SC_CLOSE, "&Close\tAlt+F4", Qt::WindowCloseButtonHint},
};

// Keeps the caption's buttons in step with the system menu's items.
class SystemMenuWatch : public QObject {
  public:
    // The menu is the parent, so the watch goes with it and m_menu needs no guard. The window can
    // go first, hence the QPointer.
    SystemMenuWatch(QWidget* window, QMenu* menu) : QObject(menu), m_window(window), m_menu(menu) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ActionAdded || e->type() == QEvent::ActionRemoved ||
            e->type() == QEvent::ActionChanged)
            Apply();
        return false;
    }

    void Apply() {
        if (!m_window) return;
        Qt::WindowFlags flags = m_window->windowFlags();
        // Until a button goes the window keeps the caption Qt gives it.
        Qt::WindowFlags wanted = flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        bool allOn = true;
        CMenu* menu = CMenu::FromHandle(tess_mfc::MenuHandle(m_menu));
        for (const SystemItem& item : kSystemItems) {
            if (item.button == Qt::Widget) continue;
            // All bits set is the answer for a command the menu does not contain. A removed item
            // thus turns its button off just as a grayed one does: graying SC_CLOSE clears only
            // Qt::WindowCloseButtonHint.
            UINT state = menu ? menu->GetMenuState(item.command, MF_BYCOMMAND) : 0xFFFFFFFFu;
            bool on = state != 0xFFFFFFFFu && !(state & MF_GRAYED);
            allOn &= on;
            wanted.setFlag(item.button, on);
        }
        // A window whose buttons are all on and that was never customized keeps its flags. The
        // comparison avoids hiding and showing the window when nothing changes.
        if ((allOn && !(flags & Qt::CustomizeWindowHint)) || wanted == flags) return;
        // Qt hides a window whose flags change; it shows again as it was.
        bool visible = m_window->isVisible();
        m_window->setWindowFlags(wanted);
        if (visible) m_window->show();
    }

  private:
    QPointer<QWidget> m_window;
    QMenu* m_menu;
};

QMenuBar* BarOf(QWidget* widget) {
    auto* window = qobject_cast<QMainWindow*>(widget);
    // Asks for menuWidget() because QMainWindow::menuBar() would create an empty bar where there
    // is none.
    return window ? qobject_cast<QMenuBar*>(window->menuWidget()) : nullptr;
}

}  // namespace

CMenu* CWnd::GetMenu() const {
    QMenuBar* bar = BarOf(m_widget);
    return bar ? CMenu::FromHandle(tess_mfc::MenuHandle(bar)) : nullptr;
}

BOOL CWnd::SetMenu(CMenu* menu) {
    auto* window = qobject_cast<QMainWindow*>(m_widget.data());
    auto* bar = menu ? qobject_cast<QMenuBar*>(tess_mfc::MenuWidget(menu->m_hMenu)) : nullptr;
    // Refuses a menu that is not a menu bar before anything is changed; a null menu is valid and
    // just removes the old bar.
    if (!window || (menu && !bar)) return FALSE;
    if (QMenuBar* old = BarOf(window); old && old != bar) {
        // The old bar stays its owner's: out of the window, Qt no longer deletes it.
        old->hide();
        old->setParent(nullptr);
    }
    if (bar) {
        tess_mfc::SetMenuOwner(menu->m_hMenu, m_hWnd);
        if (window->menuWidget() != bar) window->setMenuBar(bar);
        bar->show();
    }
    return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    if (!m_widget || !m_widget->isWindow()) return nullptr;
    auto* menu = m_widget->property(kSystemMenuProperty).value<QMenu*>();
    // Reverting destroys the current menu and builds the default items again below, which also
    // brings the caption buttons back. The caller gets null in that case.
    if (revert && menu) {
        if (CMenu* wrapper = CMenu::FromHandle(tess_mfc::MenuHandle(menu))) wrapper->DestroyMenu();
        menu = nullptr;
    }
    if (!menu) {
        CMenu made;
        made.CreatePopupMenu();
        for (const SystemItem& item : kSystemItems)
            made.AppendMenu(item.command ? MF_STRING : MF_SEPARATOR, item.command, item.text);
        // Detach takes the menu out of the local wrapper so that it outlives this block; the
        // widget becomes its owner.
        menu = qobject_cast<QMenu*>(tess_mfc::MenuWidget(made.Detach()));
        // Passing the flags keeps the menu a popup, as setParent without them would turn it into a
        // plain child widget.
        menu->setParent(m_widget, menu->windowFlags());
        tess_mfc::SetMenuOwner(tess_mfc::MenuHandle(menu), m_hWnd);
        m_widget->setProperty(kSystemMenuProperty, QVariant::fromValue(menu));
        auto* watch = new SystemMenuWatch(m_widget, menu);
        menu->installEventFilter(watch);
        // The items were added before the filter was installed, so the first match of the buttons
        // is made by hand.
        watch->Apply();
    }
    return revert ? nullptr : CMenu::FromHandle(tess_mfc::MenuHandle(menu));
}
