// Message boxes of the window code. They go through the Win32 layer's message-box sink, which
// the Qt layer points at real boxes and a test points at its script.
#pragma once

#include "platform/win32/win32_messagebox.h"

int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
// The text of string resource id (or "String id" when the table has none).
int AfxMessageBox(UINT id, UINT type = MB_OK, UINT helpId = 0);

// Caption of the boxes that name none: the application's name, which the program sets at
// start-up (empty until then).
void AfxSetMessageBoxCaption(const char* caption);

namespace tess_mfc {
// Shows boxes as Qt message boxes from now on (does nothing once a test has its own sink).
void InstallQtMessageBoxes();
}  // namespace tess_mfc
