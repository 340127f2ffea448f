/*
 * Forwards a job's calls into the window layer through one process-wide table of function
 * pointers. Each helper fetches the table, tests its slot and falls back when it is empty, so
 * callers need no test of their own.
 */
#include "jobs/JobWindows.h"

#include <QImage>

#include "core/units/PUnitCode.h"

namespace {
JobWindows& Installed() {
    static JobWindows windows;
    return windows;
}
}  // namespace

// Copies the whole table, so a slot empty in the new one drops the function installed before.
void JobWindows::Install(const JobWindows& windows) { Installed() = windows; }

const JobWindows& JobWindows::Get() { return Installed(); }

std::unique_ptr<QImage> LoadJobImage(UINT id, const char* type) {
    const JobWindows& windows = JobWindows::Get();
    return windows.resourceImage ? windows.resourceImage(id, type) : nullptr;
}

int JobUnitFromName(const char* name) {
    const JobWindows& windows = JobWindows::Get();
    return windows.unitFromName ? windows.unitFromName(name) : PUnitFromEnglishName(name);
}

HWND JobWindowHandle(CWnd* window) {
    const JobWindows& windows = JobWindows::Get();
    return windows.windowHandle && window ? windows.windowHandle(window) : nullptr;
}

void ShowJobDialog(UINT id, CWnd* parent) {
    if (const JobWindows& windows = JobWindows::Get(); windows.showDialog) windows.showDialog(id, parent);
}

void ViewJobFile(const std::string& path) {
    if (const JobWindows& windows = JobWindows::Get(); windows.viewFile) windows.viewFile(path);
}
