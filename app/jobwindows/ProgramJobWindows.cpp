/*
 * Fills a JobWindows table with small functions and installs it, so that job code reaches the
 * program's dialogs, pictures and viewer through the table. ViewFile only posts the path to the
 * main window and does not wait for the file to be shown; without a main window nothing happens.
 */
#include "app/jobwindows/ProgramJobWindows.h"

#include "core/ui/PUnit.h"
#include "core/ui/ResourceImage.h"
#include "jobs/JobWindows.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/win32_messages.h"

namespace {

std::unique_ptr<QImage> ResourceImage(UINT id, const char* type) { return LoadResourceImage(id, type); }

HWND WindowHandle(CWnd* window) { return window->GetSafeHwnd(); }

void ShowDialog(UINT id, CWnd* parent) {
    // DoModal keeps the caller waiting until the dialog is closed.
    CDialog dialog(id, parent);
    dialog.DoModal();
}

void ViewFile(const std::string& file) {
    // The main frame takes the string over from wParam; a message that cannot be posted
    // leaves it here.
    if (CWnd* main = AfxGetMainWnd()) {
        auto* path = new CString(file.c_str());
        if (!main->PostMessage(WM_APP, reinterpret_cast<WPARAM>(path), 0)) delete path;
    }
}

}  // namespace

void InstallProgramJobWindows() {
    JobWindows windows;
    windows.resourceImage = ResourceImage;
    windows.unitFromName = PUnitFromName;
    windows.windowHandle = WindowHandle;
    windows.showDialog = ShowDialog;
    windows.viewFile = ViewFile;
    JobWindows::Install(windows);
}
