#include "platform/mfc/CWinApp.h"

#include <QApplication>

#include "platform/mfc/MessageBoxes.h"

namespace {
CWinApp* g_app = nullptr;
std::unique_ptr<QApplication> g_ownedQt;
}  // namespace

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

void CWinApp::EnsureQtApplication(int& argc, char** argv) {
    if (!QCoreApplication::instance()) g_ownedQt = std::make_unique<QApplication>(argc, argv);
    tess_mfc::InstallQtMessageBoxes();
}

int CWinApp::Run() {
    // Last window closed or WM_QUIT: both end QApplication::exec.
    return QApplication::exec();
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxWinMain(int argc, char** argv) {
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    static int s_argc = argc;
    app->m_argc = argc;
    app->m_argv = argv;
    CWinApp::EnsureQtApplication(s_argc, argv);
    // A start that ends in its set-up (a second instance that handed over) exits as
    // ExitInstance says, like one that ran.
    int code = 0;
    if (app->InitApplication() && app->InitInstance()) code = app->Run();
    int exitCode = app->ExitInstance();
    // Qt must go before the program's static objects do, not among them.
    g_ownedQt.reset();
    return code != 0 ? code : exitCode;
}
