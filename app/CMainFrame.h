#pragma once

#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CMDIFrameWnd.h"

// The program's main window, a multiple-document frame. For now it holds the main menu, its
// accelerators and the status bar; Exit closes it.
class CMainFrame : public CMDIFrameWnd {
  public:
    CStatusBar& StatusBar() { return m_statusBar; }

  protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnAppExit() { SendMessage(WM_CLOSE); }
    DECLARE_MESSAGE_MAP()

  private:
    CStatusBar m_statusBar;
};
