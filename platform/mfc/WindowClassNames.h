// Window classes: the name a window was made with, as GetClassName answers it.
#pragma once

#include "platform/mfc/mfc_messages.h"

class QWidget;

// The window's class name into name (cut to size - 1 characters); its length, or 0 when the
// handle names no window or the window was made without a class (a dialog or frame of its own).
int GetClassNameA(HWND hwnd, LPSTR name, int size);

namespace tess_mfc {
// Records the class the window of widget was made with.
void SetWindowClassName(QWidget* widget, const char* name);
}  // namespace tess_mfc
