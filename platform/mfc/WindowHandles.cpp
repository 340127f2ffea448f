#include "platform/mfc/WindowHandles.h"

#include "platform/mfc/CWnd.h"
#include "platform/mfc/MessageQueue.h"
#include "platform/win32/win32_messages.h"

namespace tess_mfc {
namespace {

LRESULT CALLBACK WindowProcOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = WindowFromHandle(hwnd);
    return wnd ? wnd->WindowProc(message, wParam, lParam) : 0;
}

// A message was posted (on any thread): the user-interface thread takes it from the window's
// queue in its event loop. One wake-up per message keeps the posting order across windows.
void Wake(HWND hwnd, void*) {
    PostToUiThread([hwnd] {
        MSG msg;
        if (PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    });
}

}  // namespace

HWND AttachHandle(CWnd* wnd) {
    WIN32_WINDOW_HOOKS hooks{WindowProcOf, Wake, nullptr, wnd};
    return Win32CreateWindowHandle(&hooks);
}

void DetachHandle(HWND hwnd) { ::DestroyWindow(hwnd); }

CWnd* WindowFromHandle(HWND hwnd) {
    CWnd* wnd = hwnd ? static_cast<CWnd*>(Win32GetWindowContext(hwnd)) : nullptr;
    // A window another one took over answers as that one.
    while (wnd && wnd->m_subclass) wnd = wnd->m_subclass;
    return wnd;
}

bool IsLiveHandle(HWND hwnd) { return WindowFromHandle(hwnd) != nullptr; }

}  // namespace tess_mfc
