// The update request for one command's user interface (a menu item, a tool bar button, a status
// bar pane): handlers enable, check or retitle it; the base class keeps what they asked, and a
// derived class passes it on to its widget.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

class CCmdTarget;

class CCmdUI {
  public:
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const char* text);

    // Asks target (and what it routes to); a command nobody handles is disabled when
    // disableIfNoHandler is set, as menus do.
    void DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    BOOL m_bEnableChanged = FALSE;
    // What the handlers asked, for widgets that read it afterwards.
    BOOL m_enabled = TRUE;
    int m_check = 0;
    std::string m_text;
    bool m_textSet = false;
};
