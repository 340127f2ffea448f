#pragma once

#include <memory>
#include <string>

#include "app/CMainFrame.h"
#include "core/ui/CInstanceChecker.h"
#include "platform/mfc/CWinApp.h"

// The application object: one instance per user; a second start hands its file to the first.
class CFernhallApp : public CWinApp {
  public:
    CFernhallApp();
    BOOL InitInstance() override;
    int ExitInstance() override;

    // A command-line path as the running instance must get it: a relative one joined to the
    // current folder.
    static std::string MakeAbsolute(const char* path);

  private:
    int m_exitCode = 0;
    std::unique_ptr<CInstanceChecker> m_instanceChecker;
    std::unique_ptr<CMainFrame> m_frame;
};
