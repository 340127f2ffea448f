// A frame window: a Qt main window with the menu, accelerators and status bar of a resource.
// Menu commands arrive as WM_COMMAND; before a menu opens, each item asks the command route
// for its state (CCmdUI), and an item nobody handles is disabled.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/mfc/WindowStyles.h"

class QMenu;

#define FWS_ADDTOTITLE 0x00008000u

class CFrameWnd : public CWnd {
  public:
    // Builds the frame with the menu and accelerators of resourceId and the string
    // resourceId's first line as its title (the program's name when there is none).
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr);
    // Frame first, then the application: the command route of the program's windows.
    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
    // Asks the route for every item of menu (enables, checks, retitles).
    void UpdateMenu(QMenu* menu);
    void SetMessageText(const char* text);

  protected:
    void OnClose() override;
};
