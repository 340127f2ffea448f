/*
 * Receives progress messages in a window of its own and records them for the test that pumps it.
 */
#include "tests/jobs/TestPlugin.h"

#include <chrono>

#include "platform/win32/win32_sync.h"

namespace jobs_test {

TestMonitor::TestMonitor() {
    WIN32_WINDOW_HOOKS hooks{};
    hooks.proc = &TestMonitor::Proc;
    hooks.context = this;
    // The receiver owns a posted row: one still queued when the window goes is freed here.
    hooks.discard = [](const MSG* msg, void*) {
        if (msg->message == WM_PI_ROWUPDATE) delete reinterpret_cast<PIProgressRow*>(msg->wParam);
    };
    m_hwnd = Win32CreateWindowHandle(&hooks);
}

// The window goes while the vectors still exist, because members are destroyed after this body.
TestMonitor::~TestMonitor() { DestroyWindow(m_hwnd); }

LRESULT CALLBACK TestMonitor::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<TestMonitor*>(Win32GetWindowContext(hwnd));
    switch (message) {
    case WM_PI_ROWCOUNT: self->rowCounts.push_back(int(wParam)); break;
    case WM_PI_ROWUPDATE: {
        // The sender gave up the row with the message, so it is copied and then freed here.
        auto* row = reinterpret_cast<PIProgressRow*>(wParam);
        self->rows.push_back(*row);
        delete row;
        break;
    }
    case WM_PI_FINISHED: self->finished.push_back({reinterpret_cast<Plugin*>(wParam), int(lParam)}); break;
    default: break;
    }
    return 0;
}

bool TestMonitor::PumpUntil(const std::function<bool()>& done, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // The whole queue of this window is drained before `done` is asked, and `done` before the
        // clock, so a time of 0 still handles what is waiting.
        for (MSG msg; PeekMessageA(&msg, m_hwnd, 0, 0, PM_REMOVE);) DispatchMessageA(&msg);
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The wait is capped at 50 ms so that a condition no message announces is still noticed.
        Win32WaitForMessage(m_hwnd, DWORD(std::min<long>(left.count(), 50)));
    }
}

}  // namespace jobs_test
