// The user's input as window messages: Qt's mouse, wheel and key events on a window's widgets
// become WM_SETCURSOR, the button, move and wheel messages, WM_KEYDOWN, WM_CHAR and their system
// forms, with the parameters the window code reads. What a window leaves to DefWindowProc goes
// on to the widget, so that a control still does its own part (a button still clicks). The
// mouse capture keeps the mouse messages at one window.
#pragma once

#include "platform/win32/win32_types.h"

class CWnd;
class QEvent;
class QWidget;

namespace tess_mfc {

// Called by a window's event filter for an event of its widget (watched); true when the event
// was taken by the window and must not reach the widget.
bool TranslateInputEvent(CWnd* wnd, QWidget* watched, QEvent* e);
// Prepares watched to deliver the input a window expects: every move, even without a button
// down, and no click handed on to the parent window.
void PrepareInputWidget(QWidget* watched);

// DefWindowProc of hwnd has the message: true when it came from a widget's event, which then
// goes on to the widget.
bool PassOnToWidget(HWND hwnd, UINT message);

// Asks the window under the screen point for its cursor (WM_SETCURSOR), as a move would.
void AskCursorAt(int x, int y);

}  // namespace tess_mfc

// The mouse capture: every mouse message goes to this window until released.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
