#include "app/CFernhallApp.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "core/icc/ICCProfileLib.h"
#include "res/TessalineResources.h"

CFernhallApp::CFernhallApp() : CWinApp("Tessaline") {}

BOOL CFernhallApp::InitInstance() {
    tess_mfc::RegisterResources(&TessalineResources());
    m_instanceChecker = std::make_unique<CInstanceChecker>("Velto Tessaline");
    if (m_instanceChecker->IsAnotherInstanceRunning()) {
        const std::string file = m_argc > 1 ? MakeAbsolute(m_argv[1]) : std::string();
        // The running instance answers with its window only when it took the file.
        const HWND taken = m_instanceChecker->ActivateOtherInstance(file.empty() ? nullptr : file.c_str(), 0, 30000);
        if (!file.empty() && !taken) {
            std::fprintf(stderr, "Tessaline is running already and did not take \"%s\".\n", file.c_str());
            m_exitCode = 1;
        }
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

std::string CFernhallApp::MakeAbsolute(const char* path) {
    const std::string given = path ? path : "";
    if (given.empty() || given[0] == '/' || given[0] == '\\') return given;
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder)) return given;
    std::string absolute = folder;
    if (absolute.back() != '/') absolute += '/';
    return absolute + given;
}

int CFernhallApp::ExitInstance() {
    // The profile library keeps what this run added for the next one.
    Ostrel::ICCProfileLib::SaveInstance();
    m_pMainWnd = nullptr;
    m_frame.reset();
    m_instanceChecker.reset();
    return m_exitCode;
}
