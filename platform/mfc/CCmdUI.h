// The update request for one command's user interface (a menu item, a tool bar button, a status
// bar pane): handlers enable, check or retitle it; the base class keeps what they asked, and a
// derived class passes it on to its widget.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
  public:
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(const char* text);
    // From an update handler: the request goes on to the next target of the routing, as if
    // this one had no handler.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks target (and what it routes to); a command nobody handles is disabled when
    // disableIfNoHandler is set, as menus do.
    void DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    // A menu item's request: the menu, the item's position and the menu's item count (a handler
    // that adds or removes items keeps them true), and for a popup's item the popup.
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CWnd* m_pOther = nullptr;
    // What the handlers asked, for widgets that read it afterwards.
    BOOL m_enabled = TRUE;
    int m_check = 0;
    std::string m_text;
    bool m_textSet = false;
};
