// Tool windows: small floating windows of their own (WS_EX_TOOLWINDOW) whose frame the layer
// draws itself, a thin border and a small caption with the title and a close box, so that the
// caption's mouse input reaches the window as non-client messages on every window system.
// A press on the caption arrives as WM_NCLBUTTONDOWN with HTCAPTION and the screen point; left
// to the default handling it moves the window with the pointer until the button goes up. The
// close box sends WM_SYSCOMMAND SC_CLOSE with the screen point.
#pragma once

#include "platform/mfc/CWnd.h"

class CToolWnd : public CWnd {
  public:
    // The frame's measures around the client area.
    static constexpr int kBorder = 1;
    static constexpr int kCaption = 15;

    // A window of its own, owned by owner (it stays above it), at rect in screen coordinates
    // (the whole window, frame included). Shown with WS_VISIBLE only. FALSE when the window
    // exists already.
    BOOL CreateToolWindow(DWORD exStyle, const char* title, DWORD style, const RECT& rect, CWnd* owner);
    // The window's size for a client area of width x height.
    static CSize WindowSizeForClient(int width, int height) {
        return CSize(width + 2 * kBorder, height + 2 * kBorder + kCaption);
    }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A plain child window of the default window class ("AfxWnd") at rect in parent's client
// coordinates (CWnd::CreateEx).
BOOL CreateChildWindow(CWnd& wnd, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id);
