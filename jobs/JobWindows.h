#pragma once
#include <memory>
#include <string>

#include "platform/win32/win32_types.h"

class CWnd;
class QImage;

// The few calls job processing makes into the windows, which stand above it. The shell installs
// the program's at start-up, so that the job engine, its tests and the queue without its window
// run without the window layer; a slot left empty does what a job without windows can.
struct JobWindows {
    // The picture of a resource of the program (type "PNG"); null when there is none.
    std::unique_ptr<QImage> (*resourceImage)(UINT id, const char* type) = nullptr;
    // The unit code a unit's name stands for, the localized names too; 0 for none.
    int (*unitFromName)(const char* name) = nullptr;
    // The handle of a window, to own a message box.
    HWND (*windowHandle)(CWnd* window) = nullptr;
    // Shows a modal dialog of the program's resources under parent.
    void (*showDialog)(UINT id, CWnd* parent) = nullptr;
    // Hands a ripped raster file to the main window, which opens it in a viewer.
    void (*viewFile)(const std::string& path) = nullptr;

    static void Install(const JobWindows& windows);
    static const JobWindows& Get();
};

// Null without windows.
std::unique_ptr<QImage> LoadJobImage(UINT id, const char* type);
// Without windows only the English names are known (PUnitFromEnglishName).
int JobUnitFromName(const char* name);
// Null without windows: the message box has no owner.
HWND JobWindowHandle(CWnd* window);
// Nothing happens without windows.
void ShowJobDialog(UINT id, CWnd* parent);
void ViewJobFile(const std::string& path);
