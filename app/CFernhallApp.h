#pragma once

#include <memory>

#include "app/CMainFrame.h"
#include "core/ui/CInstanceChecker.h"
#include "platform/mfc/CWinApp.h"

// The application object: one instance per user; a second start hands its file to the first.
class CFernhallApp : public CWinApp {
  public:
    CFernhallApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

  private:
    std::unique_ptr<CInstanceChecker> m_instanceChecker;
    std::unique_ptr<CMainFrame> m_frame;
};
