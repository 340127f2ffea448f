/*
 * Translates Qt input events into messages for a CWnd and answers whether the widget should still
 * get the event. TranslateInputEvent picks a translator by event type; it works out the message
 * and its parameters and hands them to Dispatch, which offers them to PreTranslateMessage and then
 * sends them with an Origin record on a per-thread chain. When default handling calls
 * PassOnToWidget during that send, the record is marked and the event goes on to Qt. The capture
 * handle, shared by the mouse translation, the capture functions and AskCursorAt, diverts mouse
 * messages to one window.
 */
#include "platform/mfc/WindowInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/win32/win32_env.h"

namespace {

// The message that a widget's event became, while its window handles it.
struct Origin {
    HWND hwnd;
    UINT message;
    bool passOn;
    // The record of the send that this one is nested in, as a handler may run code that delivers
    // further input. The records live in Dispatch's stack frames.
    Origin* outer;
};
thread_local Origin* g_origin = nullptr;
HWND g_capture = nullptr;

// Sees every input event of the application first, so that the key state and the pointer's
// position are known whichever widget the event is for.
class InputStateFilter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        tess_mfc::TrackInputState(e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            tess_mfc::TrackCursorPos(at.x(), at.y());
            break;
        }
        default: break;
        }
        return false;
    }
};

void EnsureStateFilter() {
    static QObject* filter = nullptr;
    // Without an application the pointer stays null, so a later call tries again.
    if (filter || !qApp) return;
    filter = new InputStateFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

// The window first, then its parents, may take a message before it is dispatched.
bool PreTranslated(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{wnd->GetSafeHwnd(), message, wParam, lParam, GetTickCount()};
    for (CWnd* w = wnd; w; w = w->GetParent())
        if (w->PreTranslateMessage(&msg)) return true;
    return false;
}

// Dispatches one message of an event; true when the window left it to the widget.
bool Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    // With no window to ask, the widget keeps the event.
    if (!wnd) return true;
    if (PreTranslated(wnd, message, wParam, lParam)) return false;
    // passOn starts false, so a window that handles the message itself keeps the event from the
    // widget; PassOnToWidget turns it true.
    Origin origin{hwnd, message, false, g_origin};
    g_origin = &origin;
    ::SendMessage(hwnd, message, wParam, lParam);
    // Unlinks the record before it goes out of scope; otherwise g_origin would point into a
    // finished stack frame.
    g_origin = origin.outer;
    return origin.passOn;
}

// The casts keep negative coordinates, which occur when a captured pointer is left of or above the
// window: x = -5 travels as 0xFFFB in the low word.
LPARAM PointParam(QPoint p) { return MAKELPARAM(static_cast<short>(p.x()), static_cast<short>(p.y())); }

WPARAM MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// WM_LBUTTONDOWN and its kin, by button and event: down, up, double click.
UINT ButtonMessage(Qt::MouseButton button, QEvent::Type type) {
    // The messages of one button are consecutive, so releasing the right button gives
    // WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP. Other buttons yield 0, and TranslateMouse then
    // leaves the event to the widget.
    int offset = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
    switch (button) {
    case Qt::LeftButton: return WM_LBUTTONDOWN + offset;
    case Qt::RightButton: return WM_RBUTTONDOWN + offset;
    case Qt::MiddleButton: return WM_MBUTTONDOWN + offset;
    default: return 0;
    }
}

bool TranslateMouse(CWnd* wnd, QMouseEvent* e) {
    UINT message = WM_MOUSEMOVE;
    if (e->type() != QEvent::MouseMove) {
        message = ButtonMessage(e->button(), e->type());
        if (!message) return false;
        // A window that does not take double clicks sees a second press instead.
        if (e->type() == QEvent::MouseButtonDblClick && !wnd->HandlesMessage(message)) message -= 2;
    }
    HWND target = wnd->GetSafeHwnd();
    QWidget* input = wnd->ClientWidget();
    // The capture takes the mouse messages, wherever the pointer is; the widget under it gets
    // nothing.
    bool redirected = false;
    if (CWnd* capture = CWnd::FromHandle(g_capture); capture && capture != wnd && capture->ClientWidget()) {
        target = g_capture;
        input = capture->ClientWidget();
        redirected = true;
    }
    // Relative to the client widget of the receiving window, which under a capture need not be the
    // one below the pointer.
    QPoint at = input->mapFromGlobal(e->globalPosition().toPoint());
    WPARAM flags = MouseFlags(e->buttons(), e->modifiers());
    // The cursor is settled before the move or press goes out. Releases do not ask, and a capture
    // keeps the cursor as it is.
    bool cursorAsked = !g_capture && (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN ||
                                      message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN);
    if (cursorAsked) {
        tess_mfc::CursorTargetScope scope(input);
        ::SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
    }
    // A redirected event is withheld even if the capturing window passes it on, because the widget
    // that would get it belongs to another window.
    return !Dispatch(target, message, flags, PointParam(at)) || redirected;
}

bool TranslateWheel(CWnd* wnd, QWheelEvent* e) {
    int delta = e->angleDelta().y();
    if (delta == 0) return false;
    WPARAM flags = MouseFlags(e->buttons(), e->modifiers());
    // The high word is the signed rotation, so -120 travels as 0xFF88. The point stays in screen
    // coordinates, unlike that of the other mouse messages.
    return !Dispatch(wnd->GetSafeHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(flags, static_cast<short>(delta)),
                     PointParam(e->globalPosition().toPoint()));
}

// One press can send two messages, the key and then its character. The widget gets the event only
// if every message sent was passed on, or if none was sent.
bool TranslateKey(CWnd* wnd, QWidget* watched, QKeyEvent* e) {
    // Keys go to the focus window only; the parents of the focus see the same event passed up.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != watched && watched->isAncestorOf(focus))
        return false;
    bool down = e->type() == QEvent::KeyPress;
    // Qt repeats a held key as release and press; the window sees repeated presses only.
    if (!down && e->isAutoRepeat()) return false;
    int vk = tess_mfc::VirtualKeyOfEvent(e);
    bool alt = (e->modifiers() & Qt::AltModifier) || vk == VK_MENU;
    // Alt+F goes out as WM_SYSKEYDOWN but Ctrl+Alt+F as WM_KEYDOWN; F10 and Alt itself use the
    // system form whatever else is held.
    bool system = (alt && !(e->modifiers() & Qt::ControlModifier)) || vk == VK_F10 || vk == VK_MENU;
    // Bit 0 is a repeat count of one, bits 16 to 23 the scan code, bit 29 Alt, bit 30 a key that
    // was already down and bit 31 a release. Releasing scan code 0x1E without Alt gives
    // 0xC01E0001.
    LPARAM flags = 1 | ((e->nativeScanCode() & 0xFF) << 16);
    if (alt) flags |= 1 << 29;
    if (down && e->isAutoRepeat()) flags |= 1 << 30;
    if (!down) flags |= static_cast<LPARAM>(3u << 30);
    flags = static_cast<LPARAM>(static_cast<DWORD>(flags));
    HWND hwnd = wnd->GetSafeHwnd();
    bool passOn = true;
    if (vk) {
        UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        passOn = Dispatch(hwnd, message, static_cast<WPARAM>(vk), flags);
    }
    // Delete types no character, though Qt gives it one.
    QList<uint> text = e->text().toUcs4();
    // The handler of the key message may have destroyed the window, so the handle is looked up
    // again before the character is sent.
    if (down && !text.isEmpty() && text.front() != 0x7F && CWnd::FromHandle(hwnd))
        passOn &= Dispatch(hwnd, system ? WM_SYSCHAR : WM_CHAR, text.front(), flags);
    return !passOn;
}

}  // namespace

namespace tess_mfc {

bool TranslateInputEvent(CWnd* wnd, QWidget* watched, QEvent* e) {
    if (!wnd->GetSafeHwnd()) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: return watched == wnd->ClientWidget() && TranslateMouse(wnd, static_cast<QMouseEvent*>(e));
    case QEvent::Wheel: return watched == wnd->ClientWidget() && TranslateWheel(wnd, static_cast<QWheelEvent*>(e));
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return TranslateKey(wnd, watched, static_cast<QKeyEvent*>(e));
    default: return false;
    }
}

void PrepareInputWidget(QWidget* watched) {
    EnsureStateFilter();
    if (!watched) return;
    watched->setMouseTracking(true);
    watched->setAttribute(Qt::WA_NoMousePropagation);
}

bool PassOnToWidget(HWND hwnd, UINT message) {
    // Searches outwards, since default handling of an outer message may run while a nested one is
    // being sent.
    for (Origin* o = g_origin; o; o = o->outer)
        if (o->hwnd == hwnd && o->message == message) {
            o->passOn = true;
            return true;
        }
    return false;
}

void AskCursorAt(int x, int y) {
    if (!qApp || g_capture) return;
    for (QWidget* w = QApplication::widgetAt(x, y); w; w = w->parentWidget()) {
        CWnd* wnd = CWnd::FromWidget(w);
        // Climbs past widgets that are not the client area of a window, such as the inner parts of
        // a control.
        if (!wnd || wnd->ClientWidget() != w) continue;
        CursorTargetScope scope(w);
        HWND hwnd = wnd->GetSafeHwnd();
        ::SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return;
    }
}

}  // namespace tess_mfc

HWND SetCapture(HWND hwnd) {
    HWND previous = g_capture;
    CWnd* wnd = CWnd::FromHandle(hwnd);
    // A handle that names no window leaves the capture unchanged; ReleaseCapture is what ends it.
    if (!wnd) return previous;
    // Set before the old owner is told, so that its WM_CAPTURECHANGED handler already sees the new
    // one.
    g_capture = hwnd;
    if (QWidget* input = wnd->ClientWidget(); input && input->isVisible()) input->grabMouse();
    if (previous && previous != hwnd) ::SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous = g_capture;
    if (!previous) return TRUE;
    g_capture = nullptr;
    if (CWnd* wnd = CWnd::FromHandle(previous)) {
        // Releases only a grab held by this window's own widget; one that another widget has taken
        // since stays.
        if (QWidget* input = wnd->ClientWidget(); input && QWidget::mouseGrabber() == input) input->releaseMouse();
        ::SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() { return CWnd::FromHandle(g_capture) ? g_capture : nullptr; }
