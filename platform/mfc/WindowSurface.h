// The pixels of a window: each window that paints itself keeps its client area in a backing
// store of its own (32 bits per pixel). Its paint handler draws there through a paint context
// clipped to what needs painting; a client context draws there at any time and has the change
// shown; the widget's paint event shows the pixels. So drawing outside a paint (rubber bands,
// marks) reaches the screen under a compositing toolkit with the geometry it was drawn in, and
// what a window shows can be read back pixel by pixel.
#pragma once

#include "platform/mfc/mfc_messages.h"
#include "platform/win32/win32_gdi.h"

class CWnd;
class QImage;
class QPaintEvent;
class QWidget;

// What BeginPaint gives the paint handler.
struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;  // the background still needs erasing: the erase handler did not
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef tagPAINTSTRUCT PAINTSTRUCT;
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// The context of a window's client area; of the screen for a null window. Only on the
// user-interface thread; elsewhere (and for a window that no longer exists) null.
HDC WINAPI GetDC(HWND hwnd);
HDC WINAPI GetWindowDC(HWND hwnd);
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
// The paint context: clipped to the part that needs painting, which it marks as painted.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Marks a part (all of it for a null rectangle) as needing a paint, erased first with erase.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
// The bounds of what needs painting; FALSE when nothing does.
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Moves the pixels of the client area (of scroll, when given) by dx, dy within clip (the whole
// client area without one) and marks what was uncovered as needing a paint; without scroll the
// child windows move too.
BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

namespace tess_mfc {

// The window layer's paint event for a window with an erase or paint handler: sends
// WM_ERASEBKGND (a CDC* in wParam) and WM_PAINT for what needs painting, then shows the
// pixels. False when the widget's own painting is to follow (the window has no paint handler).
bool PaintWindow(CWnd* wnd, QWidget* client, QPaintEvent* event, bool erase, bool paint);
// Lets the paint handler of a window over an item view paint its rows too (the view paints
// them on an inner widget, its viewport); nothing for other windows.
void PaintInnerWidgets(CWnd* wnd);

// What DefWindowProc does with WM_PAINT: the toolkit's own painting of the window's widget, put
// into the window's pixels where the running paint paints (so that a paint handler can let a
// control draw itself and then draw over it); outside a paint it marks the window painted.
LRESULT DefaultPaint(CWnd* wnd);

// A copy of the pixels the window shows (its client area), as tests read them.
QImage WindowPixels(CWnd* wnd);

// What has been drawn on the screen's context (GetDC of no window): the screen's own pixels
// cannot be read under a compositing window system, so that context draws on a transparent
// overlay over the primary screen, in screen coordinates. A pixel shows once it is drawn on;
// one that comes back to where it started (an inverted frame drawn again) is gone. Only on the
// user-interface thread (elsewhere null and false).
QImage ScreenPixels();
bool ScreenOverlayShown();

}  // namespace tess_mfc
