/*
 * Builds menus with Win32 behaviour out of QMenuBar and QMenu: a handle is a counter value that
 * Menus() maps to the Qt widget and to the wrapper FromHandle gives out. An item is a QAction,
 * with its command kept in a property; owner and tracking settings are properties of the menu
 * widget, looked up through the menus above it. Locate finds an item, and the CMenu methods then
 * read or change its QAction. Messages go the other way, from Qt's signals through Chosen and
 * WatchPopup to the owner window.
 */
#include "platform/mfc/CMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <cstring>
#include <map>
#include <memory>

#include "platform/mfc/CWnd.h"

namespace {

// These are dynamic properties: setting one to an invalid QVariant removes it, which is how
// SetMenuOwner and TrackPopupMenu return a popup to the settings of the menu above it.
const char kHandleProperty[] = "tess_hmenu";
const char kIdProperty[] = "tess_command_id";
const char kOwnerProperty[] = "tess_menu_owner";
const char kTrackingProperty[] = "tess_menu_tracking";
const char kNoNotifyProperty[] = "tess_menu_no_notify";
const char kRadioProperty[] = "tess_menu_radio";

// What FromHandle answers: it speaks for the menu and never destroys it.
class HandleMenu : public CMenu {
  public:
    // Runs before ~CMenu, which calls DestroyMenu for a handle that is still set.
    ~HandleMenu() override { m_hMenu = nullptr; }
};

struct MenuEntry {
    // Turns null by itself when Qt deletes the menu.
    QPointer<QWidget> widget;
    // Made by the first FromHandle and deleted with the entry, so a pointer from FromHandle must
    // not be kept longer than the menu.
    std::unique_ptr<HandleMenu> wrapper;
};

// Kept until the process ends: menus may still go after static objects have.
std::map<HMENU, MenuEntry>& Menus() {
    static auto* menus = new std::map<HMENU, MenuEntry>;
    return *menus;
}
// Raised by 4 before each use, so the first handle is 0x4D04, and the handle of a menu that is
// gone is not given to a later one.
UINT_PTR g_nextHandle = 0x4D00;

// May come twice for one menu: DestroyMenu and Take call it at once, and the widget's destroyed
// signal calls it again later, when the entry is no longer found.
void Forget(HMENU menu) {
    auto it = Menus().find(menu);
    if (it == Menus().end()) return;
    if (it->second.wrapper) it->second.wrapper->m_hMenu = nullptr;
    Menus().erase(it);
}

// The menu or bar an item lies in, and the menu that holds a popup's item.
QWidget* ContainerOf(QAction* action) {
    for (QObject* o : action->associatedObjects())
        if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) return static_cast<QWidget*>(o);
    return nullptr;
}

// A bar has none, nor has a popup that is not inserted anywhere; that ends the walks upwards.
QWidget* ParentMenu(QWidget* menu) {
    auto* popup = qobject_cast<QMenu*>(menu);
    return popup ? ContainerOf(popup->menuAction()) : nullptr;
}

// A property of the menu or of the nearest menu above it that has it.
QVariant Inherited(QWidget* menu, const char* name) {
    // The nearest setting wins, even one that holds false. A popup without an owner of its own
    // gets its bar's, however many popups lie between.
    for (QWidget* m = menu; m; m = ParentMenu(m))
        if (QVariant v = m->property(name); v.isValid()) return v;
    return {};
}

UINT IdOf(const QAction* action) { return action->property(kIdProperty).toUInt(); }
bool IsCommand(const QAction* action) { return !action->isSeparator() && !action->menu(); }

// The owner's handler runs inside SendMessage and may delete items of this very menu, so the
// action is not touched after the message.
void Chosen(QAction* action) {
    QWidget* menu = ContainerOf(action);
    // A tracked popup answers its tracker instead.
    if (!menu || Inherited(menu, kTrackingProperty).toBool()) return;
    HWND owner = tess_mfc::MenuOwner(tess_mfc::MenuHandle(menu));
    if (owner) ::SendMessage(owner, WM_COMMAND, MAKEWPARAM(IdOf(action), 0), 0);
}

// What every popup tells its owner: that it opens, the item under the pointer, that it closed.
void WatchPopup(QMenu* popup) {
    // Sent, not posted, so that the owner has updated the items before Qt shows the popup.
    QObject::connect(popup, &QMenu::aboutToShow, popup, [popup] {
        HMENU self = tess_mfc::MenuHandle(popup);
        HWND owner = tess_mfc::MenuOwner(self);
        if (!owner || Inherited(popup, kNoNotifyProperty).toBool()) return;
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(self),
                      MAKELPARAM(tess_mfc::MenuIndex(self), FALSE));
    });
    QObject::connect(popup, &QMenu::hovered, popup, [popup](QAction* action) {
        if (ContainerOf(action) != popup) return;  // a submenu reports its own
        HMENU self = tess_mfc::MenuHandle(popup);
        UINT flags = action->isSeparator() ? MF_SEPARATOR : action->menu() ? MF_POPUP : 0;
        if (!action->isEnabled()) flags |= MF_GRAYED;
        // A popup has no command, so it is named by its position: a submenu in third place is
        // reported as 2 with MF_POPUP.
        UINT item = action->menu() ? static_cast<UINT>(popup->actions().indexOf(action)) : IdOf(action);
        if (HWND owner = tess_mfc::MenuOwner(self))
            ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(item, flags | MF_HILITE), reinterpret_cast<LPARAM>(self));
    });
    QObject::connect(popup, &QMenu::aboutToHide, popup, [popup] {
        // The menu as a whole closes with its popup on the bar, or with a tracked popup.
        QWidget* parent = ParentMenu(popup);
        if (parent && !qobject_cast<QMenuBar*>(parent)) return;
        if (HWND owner = tess_mfc::MenuOwner(tess_mfc::MenuHandle(popup)))
            ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    });
}

// The new widget has no parent; it belongs to whoever holds its handle until MakeItem puts it into
// a menu.
QWidget* NewMenu(bool bar) {
    if (bar) return new QMenuBar;
    auto* popup = new QMenu;
    WatchPopup(popup);
    return popup;
}

// menu is the one that holds the action directly, perhaps a popup far below the one searched, and
// index counts within it. A null action means that nothing was found.
struct Item {
    QWidget* menu = nullptr;
    int index = -1;
    QAction* action = nullptr;
};

// The item by position in menu, or by command anywhere beneath it.
Item Locate(QWidget* menu, UINT item, UINT flags) {
    if (!menu) return {};
    QList<QAction*> actions = menu->actions();
    if (flags & MF_BYPOSITION) {
        // The comparison is unsigned, so a position of -1 arrives as 0xFFFFFFFF and finds nothing.
        if (item >= static_cast<UINT>(actions.size())) return {};
        return {menu, static_cast<int>(item), actions[static_cast<qsizetype>(item)]};
    }
    // Goes depth first in menu order: a command inside the popup at position 0 is found before the
    // same command at position 1. Popups and separators do not match themselves, as without a
    // command property they would read as command 0.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        if (IsCommand(a) && IdOf(a) == item) return {menu, static_cast<int>(i), a};
        if (a->menu())
            if (Item found = Locate(a->menu(), item, flags); found.action) return found;
    }
    return {};
}

// A plain item is made checkable when it is checked and loses that again when cleared here; one
// marked by CheckMenuRadioItem stays checkable.
void SetState(QAction* action, UINT flags) {
    action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    bool checked = flags & MF_CHECKED;
    if (checked || action->isCheckable()) {
        action->setCheckable(checked || action->property(kRadioProperty).toBool());
        action->setChecked(checked);
    }
}

// A new item for menu: a separator, a popup (newItem its handle) or a command.
QAction* MakeItem(QWidget* menu, UINT flags, UINT_PTR newItem, LPCSTR text) {
    QString label = QString::fromUtf8(text ? text : "");
    QAction* action = nullptr;
    if (flags & MF_SEPARATOR) {
        action = new QAction(menu);
        action->setSeparator(true);
        return action;
    }
    if (flags & MF_POPUP) {
        auto* popup = qobject_cast<QMenu*>(tess_mfc::MenuWidget(reinterpret_cast<HMENU>(newItem)));
        // Refuses a handle with no popup behind it, a bar's included, and a menu put into itself.
        if (!popup || popup == menu) return nullptr;
        // The flags are passed on because setParent with the parent alone clears them, and the
        // popup would no longer be a window of its own.
        popup->setParent(menu, popup->windowFlags());  // owned by the menu from now on
        popup->setTitle(label);
        // The popup's own action serves as the item. It goes with the popup, which is why Take
        // deletes the popup and not this action.
        action = popup->menuAction();
    } else {
        action = new QAction(label, menu);
        action->setProperty(kIdProperty, static_cast<UINT>(newItem));
        QObject::connect(action, &QAction::triggered, action, [action] { Chosen(action); });
    }
    SetState(action, flags);
    return action;
}

void Insert(QWidget* menu, QAction* action, int index) {
    QList<QAction*> actions = menu->actions();
    // insertAction with a null action adds at the end, so -1 and a position past the last item
    // both append.
    QAction* before = index >= 0 && index < actions.size() ? actions[index] : nullptr;
    menu->insertAction(before, action);
}

// Takes the item out; destroy: a popup goes with it.
void Take(const Item& item, bool destroy) {
    item.menu->removeAction(item.action);
    if (QMenu* popup = item.action->menu()) {
        if (destroy) {
            // The handle becomes invalid at once, although the widget lives on until the event
            // loop deletes it.
            Forget(tess_mfc::MenuHandle(popup));
            popup->deleteLater();  // it may be the menu whose signal runs now
        }
    } else {
        // Deferred because this may be the action whose triggered signal is being handled.
        item.action->deleteLater();
    }
}

UINT StateOf(const QAction* action) {
    UINT state = 0;
    if (action->isSeparator()) state |= MF_SEPARATOR;
    if (!action->isEnabled()) state |= MF_GRAYED | MF_DISABLED;
    if (action->isChecked()) state |= MF_CHECKED;
    // The count sits above the flags: a popup with 5 items adds 0x0500.
    if (action->menu()) state |= MF_POPUP | (static_cast<UINT>(action->menu()->actions().size()) << 8);
    return state;
}

}  // namespace

namespace tess_mfc {

HMENU MenuHandle(QWidget* menu) {
    if (!menu) return nullptr;
    if (QVariant v = menu->property(kHandleProperty); v.isValid()) return reinterpret_cast<HMENU>(v.value<quintptr>());
    auto handle = reinterpret_cast<HMENU>(g_nextHandle += 4);
    Menus()[handle].widget = menu;
    menu->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(handle)));
    // The handle is captured by value, since the widget is already being taken apart when
    // destroyed is sent.
    QObject::connect(menu, &QObject::destroyed, [handle] { Forget(handle); });
    return handle;
}

QWidget* MenuWidget(HMENU menu) {
    auto it = Menus().find(menu);
    return it == Menus().end() ? nullptr : it->second.widget.data();
}

void FillMenu(HMENU menu, const ResMenuItem* items, int count) {
    CMenu* target = CMenu::FromHandle(menu);
    for (int i = 0; target && i < count; ++i) {
        const ResMenuItem& item = items[i];
        if (item.flags & MF_SEPARATOR) {
            target->AppendMenu(MF_SEPARATOR);
        } else if (item.flags & MF_POPUP) {
            // The popup is filled before it is appended, so nested popups are built from the
            // inside out.
            HMENU popup = MenuHandle(NewMenu(false));
            FillMenu(popup, item.children, item.childCount);
            target->AppendMenu(MF_POPUP | (item.flags & MF_GRAYED), reinterpret_cast<UINT_PTR>(popup), item.text);
        } else {
            target->AppendMenu(MF_STRING | (item.flags & (MF_GRAYED | MF_CHECKED)), item.id, item.text);
        }
    }
}

void SetMenuOwner(HMENU menu, HWND owner) {
    if (QWidget* w = MenuWidget(menu))
        w->setProperty(kOwnerProperty, owner ? QVariant::fromValue(reinterpret_cast<quintptr>(owner)) : QVariant());
}

HWND MenuOwner(HMENU menu) {
    QVariant v = Inherited(MenuWidget(menu), kOwnerProperty);
    return v.isValid() ? reinterpret_cast<HWND>(v.value<quintptr>()) : nullptr;
}

int MenuIndex(HMENU menu) {
    auto* popup = qobject_cast<QMenu*>(MenuWidget(menu));
    QWidget* parent = popup ? ParentMenu(popup) : nullptr;
    return parent ? static_cast<int>(parent->actions().indexOf(popup->menuAction())) : 0;
}

HMENU FindMenuHolding(HMENU menu, UINT command, int* position) {
    Item item = Locate(MenuWidget(menu), command, MF_BYCOMMAND);
    if (!item.action) return nullptr;
    if (position) *position = item.index;
    return MenuHandle(item.menu);
}

}  // namespace tess_mfc

CMenu::~CMenu() {
    if (m_hMenu) DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU menu) {
    auto it = Menus().find(menu);
    if (it == Menus().end() || !it->second.widget) return nullptr;
    if (!it->second.wrapper) {
        it->second.wrapper = std::make_unique<HandleMenu>();
        it->second.wrapper->m_hMenu = menu;
    }
    return it->second.wrapper.get();
}

BOOL CMenu::Attach(HMENU menu) {
    // An object that holds a menu takes no second one, for the first would lose the object that
    // destroys it.
    if (m_hMenu || !tess_mfc::MenuWidget(menu)) return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach() { return std::exchange(m_hMenu, nullptr); }

BOOL CMenu::CreateMenu() { return Attach(tess_mfc::MenuHandle(NewMenu(true))); }

BOOL CMenu::CreatePopupMenu() { return Attach(tess_mfc::MenuHandle(NewMenu(false))); }

BOOL CMenu::LoadMenu(UINT resourceId) {
    const tess_mfc::ResMenu* resource = tess_mfc::FindMenu(resourceId);
    // Tested before the bar is made, so a refusal leaves no widget behind.
    if (!resource || m_hMenu) return FALSE;
    HMENU bar = tess_mfc::MenuHandle(NewMenu(true));
    tess_mfc::FillMenu(bar, resource->items, resource->count);
    return Attach(bar);
}

BOOL CMenu::DestroyMenu() {
    // The handle is given up even when its widget is gone already and the answer is FALSE.
    HMENU menu = Detach();
    QWidget* widget = tess_mfc::MenuWidget(menu);
    if (!widget) return FALSE;
    // A popup still lying in a menu is taken out now; its deletion comes later, and until then its
    // item would still show.
    if (auto* popup = qobject_cast<QMenu*>(widget))
        for (QObject* o : popup->menuAction()->associatedObjects())
            if (auto* holder = qobject_cast<QWidget*>(o); holder && holder != popup)
                holder->removeAction(popup->menuAction());
    // When this object is the one FromHandle made, Forget deletes it, so from here on only local
    // variables may be used.
    Forget(menu);
    widget->hide();
    // Popups inserted in this menu are its children and go with it; their handles are dropped
    // through their destroyed signals.
    widget->deleteLater();
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    QWidget* menu = tess_mfc::MenuWidget(m_hMenu);
    return menu ? static_cast<int>(menu->actions().size()) : -1;
}

UINT CMenu::GetMenuItemID(int position) const {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), static_cast<UINT>(position), MF_BYPOSITION);
    if (!item.action || item.action->menu()) return 0xFFFFFFFFu;
    return item.action->isSeparator() ? 0 : IdOf(item.action);
}

CMenu* CMenu::GetSubMenu(int position) const {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), static_cast<UINT>(position), MF_BYPOSITION);
    return item.action && item.action->menu() ? FromHandle(tess_mfc::MenuHandle(item.action->menu())) : nullptr;
}

UINT CMenu::GetMenuState(UINT id, UINT flags) const {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), id, flags);
    return item.action ? StateOf(item.action) : 0xFFFFFFFFu;
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), id, flags);
    text = item.action ? CString(item.action->text().toStdString()) : CString();
    return text.GetLength();
}

int CMenu::GetMenuString(UINT id, LPSTR text, int maxCount, UINT flags) const {
    CString all;
    int length = GetMenuString(id, all, flags);
    if (!text || maxCount <= 0) return length;
    // One place is kept for the ending zero: "Open" with a maxCount of 3 gives "Op" and the answer
    // 2.
    int n = std::min(length, maxCount - 1);
    std::memcpy(text, all.GetString(), static_cast<size_t>(n));
    text[n] = '\0';
    return n;
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
    QWidget* menu = tess_mfc::MenuWidget(m_hMenu);
    if (!menu) return FALSE;
    int index = -1;
    if (flags & MF_BYPOSITION) {
        if (position != 0xFFFFFFFFu) index = static_cast<int>(position);
    } else {
        Item before = Locate(menu, position, MF_BYCOMMAND);
        if (!before.action) return FALSE;
        // The command may lie in a popup further down; the new item then goes beside it there, and
        // gets that popup as its parent.
        menu = before.menu;
        index = before.index;
    }
    QAction* action = MakeItem(menu, flags, newItem, text);
    if (!action) return FALSE;
    Insert(menu, action, index);
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR newItem, LPCSTR text) {
    return InsertMenu(0xFFFFFFFFu, flags | MF_BYPOSITION, newItem, text);
}

BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), position, flags);
    if (!item.action) return FALSE;
    // A command that stays a command is changed in place and keeps its QAction with its connection
    // to Chosen. A change to or from a popup or separator needs a new item.
    bool sameKind = !(flags & (MF_POPUP | MF_SEPARATOR)) && IsCommand(item.action);
    if (sameKind) {
        item.action->setText(QString::fromUtf8(text ? text : ""));
        item.action->setProperty(kIdProperty, static_cast<UINT>(newItem));
        SetState(item.action, flags);
        return TRUE;
    }
    QAction* action = MakeItem(item.menu, flags, newItem, text);
    if (!action) return FALSE;
    // The new item goes in before the old one leaves: at position 2, the new one takes 2 and the
    // old one moves to 3. When MakeItem fails, the old item stays as it was.
    Insert(item.menu, action, item.index);
    Take({item.menu, item.index + 1, item.action}, true);
    return TRUE;
}

BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), position, flags);
    if (!item.action) return FALSE;
    Take(item, true);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), position, flags);
    if (!item.action) return FALSE;
    Take(item, false);
    return TRUE;
}

UINT CMenu::CheckMenuItem(UINT id, UINT check) {
    // check carries the wanted state and the way of addressing together, so it serves as Locate's
    // flags too.
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), id, check);
    if (!item.action) return 0xFFFFFFFFu;
    UINT previous = item.action->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    item.action->setCheckable(true);
    item.action->setChecked(check & MF_CHECKED);
    return previous;
}

UINT CMenu::EnableMenuItem(UINT id, UINT enable) {
    Item item = Locate(tess_mfc::MenuWidget(m_hMenu), id, enable);
    if (!item.action) return 0xFFFFFFFFu;
    // Qt has a single disabled state, so an item disabled with MF_DISABLED is reported as
    // MF_GRAYED as well.
    UINT previous = item.action->isEnabled() ? MF_ENABLED : MF_GRAYED;
    item.action->setEnabled(!(enable & (MF_GRAYED | MF_DISABLED)));
    return previous;
}

BOOL CMenu::CheckMenuRadioItem(UINT first, UINT last, UINT id, UINT flags) {
    QWidget* menu = tess_mfc::MenuWidget(m_hMenu);
    int from = static_cast<int>(first), to = static_cast<int>(last);
    if (!(flags & MF_BYPOSITION)) {
        Item start = Locate(menu, first, MF_BYCOMMAND);
        if (!start.action) return FALSE;
        // Only the menu that holds first is gone through; the same commands elsewhere keep their
        // state.
        menu = start.menu;
    }
    bool found = false;
    QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : IdOf(a);
        // With first 101, last 103 and id 102, item 102 is checked while 101 and 103 are cleared.
        // An id outside the range clears the whole group and the answer is FALSE.
        bool inRange = (flags & MF_BYPOSITION) ? (i >= from && i <= to) : (IsCommand(a) && key >= first && key <= last);
        if (!inRange) continue;
        a->setProperty(kRadioProperty, true);
        a->setCheckable(true);
        a->setChecked(key == id);
        found |= key == id;
    }
    return found;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT) {
    // A handler may destroy the popup while exec runs, and the QPointer then reads null. The
    // owner's handle is likewise taken beforehand, so the owner object is not needed afterwards.
    QPointer<QMenu> popup = qobject_cast<QMenu*>(tess_mfc::MenuWidget(m_hMenu));
    if (!popup || !owner || !owner->GetSafeHwnd()) return FALSE;
    HWND ownerHwnd = owner->GetSafeHwnd();
    // Invalid when the popup has no owner of its own; putting that back at the end removes the
    // property again.
    QVariant oldOwner = popup->property(kOwnerProperty);
    tess_mfc::SetMenuOwner(m_hMenu, ownerHwnd);
    popup->setProperty(kTrackingProperty, true);
    popup->setProperty(kNoNotifyProperty, (flags & TPM_NONOTIFY) != 0);
    QSize size = popup->sizeHint();
    QPoint at(x, y);
    // With x at 300 and a popup 120 wide, right alignment starts it at 180 and centring at 240.
    if (flags & TPM_RIGHTALIGN) at.rx() -= size.width();
    else if (flags & TPM_CENTERALIGN) at.rx() -= size.width() / 2;
    if (flags & TPM_BOTTOMALIGN) at.ry() -= size.height();
    else if (flags & TPM_VCENTERALIGN) at.ry() -= size.height() / 2;
    // Runs an event loop until the popup closes. Chosen keeps silent meanwhile because of the
    // tracking property, so the command is not sent a second time.
    QAction* chosen = popup->exec(at);
    UINT id = chosen && IsCommand(chosen) ? IdOf(chosen) : 0;
    if (popup) {
        popup->setProperty(kTrackingProperty, QVariant());
        popup->setProperty(kNoNotifyProperty, QVariant());
        popup->setProperty(kOwnerProperty, oldOwner);
    }
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
    if (id) ::PostMessage(ownerHwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
}
