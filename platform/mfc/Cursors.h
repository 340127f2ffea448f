// Mouse cursors: the standard shapes, cursors from CURSOR resources (the bytes of a .cur file,
// hot spot included), the shape a window sets while it answers WM_SETCURSOR, the pointer's
// position and the wait cursor.
#pragma once

#include "platform/mfc/BitmapResources.h"
#include "platform/mfc/mfc_messages.h"

class QCursor;
class QWidget;

typedef HICON HCURSOR;

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// A standard cursor (instance null, name IDC_*) or the CURSOR resource of that id (any
// instance); null when there is none or its bytes are no cursor. The same name gives the same
// handle every time.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
#define LoadCursorA LoadCursor
// Makes cursor the pointer's shape and returns the previous one. Called while a window answers
// WM_SETCURSOR it sets that window's shape; otherwise the shape of the window holding the
// capture, else of the window under the pointer.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

BOOL GetCursorPos(LPPOINT point);
// Moves the pointer; the window under it is asked for its cursor again (WM_SETCURSOR).
BOOL SetCursorPos(int x, int y);

// Shows the wait cursor over the whole program until the matching end; calls nest.
void AfxBeginWaitCursor();
void AfxEndWaitCursor();

class CWaitCursor {
  public:
    CWaitCursor() { AfxBeginWaitCursor(); }
    ~CWaitCursor() { AfxEndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
};

namespace tess_mfc {

// The Qt cursor behind a handle (the arrow for an unknown one).
QCursor QtCursorOf(HCURSOR cursor);
// While a window answers WM_SETCURSOR: the widget whose shape SetCursor changes.
class CursorTargetScope {
  public:
    explicit CursorTargetScope(QWidget* widget);
    ~CursorTargetScope();
    CursorTargetScope(const CursorTargetScope&) = delete;
    CursorTargetScope& operator=(const CursorTargetScope&) = delete;

  private:
    QWidget* m_previous;
};
// The pointer's position as the program's own input events last reported it (screen pixels).
void TrackCursorPos(int x, int y);

}  // namespace tess_mfc
