#pragma once
#include "platform/win32/win32_types.h"

// A message box of a printf-formatted text (cut to 5003 characters); returns the button.
int MessageBoxF(HWND owner, unsigned style, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
