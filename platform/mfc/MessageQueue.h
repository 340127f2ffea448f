// Delivery of window messages on the user-interface thread: posted messages wait in the Win32
// layer's queue of their window and reach the window from the Qt event loop, in the order they
// were posted; a message sent from another thread waits until the user-interface thread has
// handled it.
#pragma once

#include <functional>

#include "platform/win32/win32_types.h"

namespace tess_mfc {

bool OnUiThread();
// Queues a message for hwnd; false when the window does not exist.
bool PostWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Handles the message now on the user-interface thread, or waits for that thread up to
// timeoutMs (negative: without limit). False when the window is unknown or the wait timed out.
bool SendWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int timeoutMs, LRESULT* result);
// Runs work on the user-interface thread, after the messages posted before it.
bool PostToUiThread(std::function<void()> work);

}  // namespace tess_mfc
