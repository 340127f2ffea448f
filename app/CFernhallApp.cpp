#include "app/CFernhallApp.h"

#include "core/icc/ICCProfileLib.h"
#include "res/TessalineResources.h"

CFernhallApp::CFernhallApp() : CWinApp("Tessaline") {}

BOOL CFernhallApp::InitInstance() {
    tess_mfc::RegisterResources(&TessalineResources());
    m_instanceChecker = std::make_unique<CInstanceChecker>("Velto Tessaline");
    if (m_instanceChecker->IsAnotherInstanceRunning()) {
        m_instanceChecker->ActivateOtherInstance(m_argc > 1 ? m_argv[1] : nullptr, 0, 30000);
        return FALSE;
    }
    m_frame = std::make_unique<CMainFrame>();
    if (!m_frame->LoadFrame(IDR_MAINFRAME)) return FALSE;
    m_pMainWnd = m_frame.get();
    m_frame->DragAcceptFiles();
    m_frame->ShowWindow(SW_SHOW);
    m_instanceChecker->MarkFirstInstance();
    return TRUE;
}

int CFernhallApp::ExitInstance() {
    // The profile library keeps what this run added for the next one.
    Ostrel::ICCProfileLib::SaveInstance();
    m_pMainWnd = nullptr;
    m_frame.reset();
    m_instanceChecker.reset();
    return 0;
}
