#include "app/CFernhallApp.h"

#include "res/TessalineResources.h"

CFernhallApp::CFernhallApp() : CWinApp("Tessaline") {}

BOOL CFernhallApp::InitInstance() {
    tess_mfc::RegisterResources(&TessalineResources());
    m_pInstanceChecker = std::make_unique<CInstanceChecker>("Velto Tessaline");
    if (m_pInstanceChecker->IsAnotherInstanceRunning()) {
        m_pInstanceChecker->ActivateOtherInstance(m_argc > 1 ? m_argv[1] : nullptr, 0, 30000);
        return FALSE;
    }
    m_pFrame = std::make_unique<CMainFrame>();
    if (!m_pFrame->LoadFrame(IDR_MAINFRAME)) return FALSE;
    m_pMainWnd = m_pFrame.get();
    m_pFrame->DragAcceptFiles();
    m_pFrame->ShowWindow(SW_SHOW);
    m_pInstanceChecker->MarkFirstInstance();
    return TRUE;
}

int CFernhallApp::ExitInstance() {
    m_pMainWnd = nullptr;
    m_pFrame.reset();
    m_pInstanceChecker.reset();
    return 0;
}
