// The application object: the Qt application, the main window and the command route's last stop.
#pragma once

#include <memory>

#include "platform/mfc/CWnd.h"

class QApplication;

class CWinApp : public CCmdTarget {
  public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication() { return TRUE; }
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Runs the event loop until WM_QUIT or the main window is destroyed; the exit code.
    virtual int Run();

    // Creates the Qt application when none exists yet (argv must outlive it).
    static void EnsureQtApplication(int& argc, char** argv);

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName = nullptr;
    int m_argc = 0;
    char** m_argv = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Starts the program: the Qt application, then InitApplication, InitInstance and Run.
int AfxWinMain(int argc, char** argv);
