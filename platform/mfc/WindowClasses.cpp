/*
 * Keeps the window classes by name and creates plain windows of them. Registration, lookup and
 * removal share one map under one lock. CreateEx demands a registered class, then builds and
 * attaches the widget, lets the window accept or refuse through WM_CREATE, and only then shows it.
 */
#include "platform/mfc/WindowClasses.h"

#include <QWidget>
#include <map>
#include <mutex>
#include <string>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/WindowStyles.h"

namespace {

// The strings own the text that wc's name and menu pointers refer to.
struct Registered {
    WNDCLASS wc;
    std::string name;
    std::string menu;
};

std::mutex g_lock;
std::map<std::string, Registered>& Classes() {
    static std::map<std::string, Registered> classes;
    return classes;
}

}  // namespace

BOOL AfxRegisterClass(WNDCLASS* wndClass) {
    if (!wndClass || !wndClass->lpszClassName || !*wndClass->lpszClassName) return FALSE;
    std::lock_guard hold(g_lock);
    auto [it, added] = Classes().try_emplace(wndClass->lpszClassName);
    // The first registration of a name stands; a second one changes nothing.
    if (!added) return FALSE;
    Registered& r = it->second;
    r.wc = *wndClass;
    r.name = wndClass->lpszClassName;
    // A menu given as a resource number is no text and must not be read as a string; wc keeps it
    // as it is.
    r.menu = wndClass->lpszMenuName && IS_INTRESOURCE(wndClass->lpszMenuName) == 0 ? wndClass->lpszMenuName : "";
    // From here on the caller's buffers may go. Map entries do not move, so the pointers, also in
    // copies handed out by GetClassInfo, hold until UnregisterClass erases the entry.
    r.wc.lpszClassName = r.name.c_str();
    if (!r.menu.empty()) r.wc.lpszMenuName = r.menu.c_str();
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* name, LPWNDCLASS wndClass) {
    if (!name) return FALSE;
    std::lock_guard hold(g_lock);
    auto it = Classes().find(name);
    if (it == Classes().end()) return FALSE;
    // A null wndClass just asks whether the class exists.
    if (wndClass) *wndClass = it->second.wc;
    return TRUE;
}

BOOL UnregisterClass(const char* name, HINSTANCE) {
    if (!name) return FALSE;
    std::lock_guard hold(g_lock);
    return Classes().erase(name) != 0;
}

LRESULT CALLBACK DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->DefWindowProc(message, wParam, lParam) : 0;
}

HINSTANCE AfxGetInstanceHandle() { return nullptr; }

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    WNDCLASS wc{};
    if (GetWidget() || !GetClassInfo(nullptr, className, &wc)) return FALSE;
    auto* widget = new QWidget;
    const bool child = style & WS_CHILD;
    if (child && parent && parent->ClientWidget()) widget->setParent(parent->ClientWidget());
    if (!child && (style & WS_POPUP)) {
        // A popup is a window of its own without the system's frame unless it asks for a
        // caption; a parent owns it (it stays above that window and goes with it).
        Qt::WindowFlags flags = Qt::Window;
        if ((style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
        if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
        widget->setParent(parent && parent->GetWidget() ? parent->GetWidget()->window() : nullptr, flags);
    }
    if (!AttachWidget(widget, child ? parent : nullptr, child ? id : 0)) {
        // Nothing else takes care of a widget that failed to attach.
        delete widget;
        return FALSE;
    }
    SetCreateStyle(style & ~(WS_VISIBLE | WS_DISABLED), exStyle);
    widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    widget->setEnabled(!(style & WS_DISABLED));
    // The window paints all of itself; Qt's own background would only flash behind it.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    if (windowName) SetWindowText(windowName);

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hwndParent = parent ? parent->GetSafeHwnd() : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Sent once place, size and title are set, so the handler can rely on them. An answer of -1
    // refuses the window; cs lives only for the length of this call.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // Left until after WM_CREATE, so a refused window is not shown by this call.
    widget->setVisible(style & WS_VISIBLE);
    return TRUE;
}
