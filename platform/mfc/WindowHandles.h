// Window handles: the Win32 layer's 32-bit handles, each naming one window object of ours. A
// handle is never a pointer, so a message for a window that has gone meanwhile finds nothing
// instead of a freed object; messages posted to it wait in the layer's queue for the Qt loop.
#pragma once

#include "platform/win32/win32_types.h"

class CWnd;

namespace tess_mfc {

HWND AttachHandle(CWnd* wnd);
void DetachHandle(HWND hwnd);
// The window a handle names, or null. Call it on the user-interface thread: only there is the
// window known to stay alive while it is used.
CWnd* WindowFromHandle(HWND hwnd);
bool IsLiveHandle(HWND hwnd);

}  // namespace tess_mfc
