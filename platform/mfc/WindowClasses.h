// Window classes: the names under which the program registers its own plain windows, and the
// creation of a child window of such a class. A class records what the window starts with
// (class styles, background brush, cursor, icon); the window's behaviour is its message map.
#pragma once

#include "platform/mfc/Cursors.h"
#include "platform/mfc/mfc_messages.h"
#include "platform/win32/win32_gdi.h"
#include "platform/win32/win32_messages.h"

#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_GLOBALCLASS 0x4000u

struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};
typedef tagWNDCLASSA WNDCLASS;
typedef WNDCLASS* LPWNDCLASS;

// Registers the class under its name; FALSE when the name is taken or missing.
BOOL AfxRegisterClass(WNDCLASS* wndClass);
// The class registered under name (the name pointer in the copy is the registry's own).
BOOL GetClassInfo(HINSTANCE instance, const char* name, LPWNDCLASS wndClass);
BOOL UnregisterClass(const char* name, HINSTANCE instance);
LRESULT CALLBACK DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
HINSTANCE AfxGetInstanceHandle();
