#pragma once

#include "platform/mfc/CFrameWnd.h"

// The program's main window. For now it holds the main menu, its accelerators and the status
// bar; Exit closes it.
class CMainFrame : public CFrameWnd {
  protected:
    void OnAppExit() { SendMessage(WM_CLOSE); }
    DECLARE_MESSAGE_MAP()
};
