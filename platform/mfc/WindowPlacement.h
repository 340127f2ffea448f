// Where a window lies: its placement (show state and the rectangle it has when neither
// minimized nor maximized), SetWindowPos with its flags and z order. Rectangles are the
// window's own: in screen coordinates for a window of its own, in the parent's client
// coordinates for a child (an MDI child frame in the MDI client's).
#pragma once

#include "platform/mfc/GeometryTypes.h"
#include "platform/win32/win32_types.h"

class QRect;
class QWidget;

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))

#define WPF_SETMINPOSITION 0x0001u
#define WPF_RESTORETOMAXIMIZED 0x0002u

struct tagWINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED as read
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
typedef tagWINDOWPLACEMENT WINDOWPLACEMENT;
typedef WINDOWPLACEMENT* LPWINDOWPLACEMENT;

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

namespace tess_mfc {

// Keeps the rectangle a window has while neither minimized nor maximized, as the toolkit keeps
// it only for windows of their own; the window layer calls it for every window it makes.
void TrackPlacement(QWidget* widget);

// A window's rectangle as it may open: on the screen it covers most (the primary one when it
// covers none), no larger than that screen's work area and moved inside it, so that a
// placement saved on a larger screen or at another scale neither loses nor overhangs it.
QRect FitToScreen(const QRect& rect);

}  // namespace tess_mfc
