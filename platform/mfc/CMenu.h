// Menus: a menu bar, its popups and the context menus the program builds, over Qt's menus. A
// menu is named by its handle; an item by its position or its command (searched through the
// popups). Choosing an item sends WM_COMMAND to the menu's owner; before a popup opens the owner
// hears WM_INITMENUPOPUP (a frame updates the items through the command route then), and
// WM_MENUSELECT tells it the item under the pointer and, with a null menu, that the menu closed.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/ResourceTables.h"  // MF_STRING, MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR
#include "platform/mfc/mfc_messages.h"

class CWnd;
class QMenu;
class QWidget;

#define MF_BYCOMMAND 0x0000u
#define MF_BYPOSITION 0x0400u
#define MF_ENABLED 0x0000u
#define MF_DISABLED 0x0002u
#define MF_UNCHECKED 0x0000u
#define MF_MENUBARBREAK 0x0020u
#define MF_MENUBREAK 0x0040u
#define MF_HILITE 0x0080u
#define MF_OWNERDRAW 0x0100u
#define MF_DEFAULT 0x1000u
#define MF_RIGHTJUSTIFY 0x4000u
#define MFT_RADIOCHECK 0x0200u

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

class CMenu {
  public:
    CMenu() = default;
    // A menu made or loaded by this object goes with it; an attached one too.
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The object that speaks for a handle (it lives as long as the menu); null for none.
    static CMenu* FromHandle(HMENU menu);
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL CreateMenu();       // a menu bar
    BOOL CreatePopupMenu();  // a popup
    // The MENU (or MENUEX) resource: a menu bar of its popups.
    BOOL LoadMenu(UINT resourceId);
    BOOL DestroyMenu();

    int GetMenuItemCount() const;
    // The item's command; 0 for a separator, -1 (0xFFFFFFFF) for a popup or no item.
    UINT GetMenuItemID(int position) const;
    CMenu* GetSubMenu(int position) const;
    // MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP (with the popup's item count in the high
    // byte); 0xFFFFFFFF when there is no such item.
    UINT GetMenuState(UINT item, UINT flags) const;
    // The item's text as given, mnemonic and key text included; its length.
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    int GetMenuString(UINT item, LPSTR text, int maxCount, UINT flags) const;

    // position: a position (MF_BYPOSITION; -1 appends) or the command of the item to insert
    // before. With MF_POPUP, newItem is the popup's handle, which this menu owns from then on.
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR newItem = 0, LPCSTR text = nullptr);
    BOOL AppendMenu(UINT flags, UINT_PTR newItem = 0, LPCSTR text = nullptr);
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR newItem = 0, LPCSTR text = nullptr);
    // Removes the item; DeleteMenu destroys a popup with it, RemoveMenu leaves it to the caller.
    BOOL DeleteMenu(UINT position, UINT flags);
    BOOL RemoveMenu(UINT position, UINT flags);

    // The previous state (MF_CHECKED / MF_UNCHECKED, MF_ENABLED / MF_GRAYED), or 0xFFFFFFFF.
    UINT CheckMenuItem(UINT item, UINT check);
    UINT EnableMenuItem(UINT item, UINT enable);
    // Checks item and clears the others from first to last, as a radio group.
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags);

    // Shows the popup at the screen point for owner (which hears WM_INITMENUPOPUP and the
    // others) and waits until the user chose or left it. With TPM_RETURNCMD the chosen command
    // is returned (0 for none) and not sent; otherwise owner receives it as a posted WM_COMMAND.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    HMENU m_hMenu = nullptr;
};

namespace tess_mfc {

// The handle of a Qt menu (a QMenu or a QMenuBar made by the layer); made on first use.
HMENU MenuHandle(QWidget* menu);
QWidget* MenuWidget(HMENU menu);
// Fills a menu from a MENU resource's items.
void FillMenu(HMENU menu, const ResMenuItem* items, int count);
// The window that hears a menu's messages: for a popup, its menu bar's or tracker's owner.
void SetMenuOwner(HMENU menu, HWND owner);
HWND MenuOwner(HMENU menu);
// A popup's position in the menu holding it; 0 for a menu of its own.
int MenuIndex(HMENU menu);
// The popup holding the command's item (searched through every popup of menu), with the item's
// position; null when none does.
HMENU FindMenuHolding(HMENU menu, UINT command, int* position);

}  // namespace tess_mfc
