#pragma once
#include "platform/win32/win32_messages.h"

// The messages a running job posts to the window that shows it.
// wParam: the number of progress rows in use.
constexpr UINT WM_PI_ROWCOUNT = 1225;
// wParam: a heap PIProgressRow, deleted by the receiver.
constexpr UINT WM_PI_ROWUPDATE = 1226;
// wParam: the Plugin whose worker ended; lParam: the worker's result (0 success).
constexpr UINT WM_PI_FINISHED = 1227;
