// A window of the program: a Qt widget with a window handle, a message map and the messages the
// calling code sends it. Control windows derive from it and wrap their own widget class.
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/mfc/CCmdTarget.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/GeometryTypes.h"
#include "platform/mfc/OwnerDraw.h"
#include "platform/mfc/ScrollBars.h"
#include "platform/mfc/WindowHandles.h"
#include "platform/mfc/WindowInput.h"
#include "platform/mfc/WindowPlacement.h"

class CDC;
class CMenu;
class QTimer;
class QObject;
namespace tess_mfc {
class WndBridge;
}

class CWnd : public CCmdTarget {
  public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    static CWnd* FromHandle(HWND hwnd) { return tess_mfc::WindowFromHandle(hwnd); }
    static CWnd* FromWidget(const QWidget* widget);

    HWND GetSafeHwnd() const { return m_hWnd; }
    QWidget* GetWidget() const { return m_widget; }
    operator HWND() const { return m_hWnd; }

    // Makes widget this window (the window owns it from now on unless owned is false), gives it
    // a handle, places it under parent with control id id.
    BOOL AttachWidget(QWidget* widget, CWnd* parent, UINT id, bool owned = true);
    // A window of a class registered with AfxRegisterClass (WindowClasses.h), a child of
    // parent's client area at rect (parent coordinates) unless WS_CHILD is missing; WM_CREATE
    // follows (-1 undoes the window). FALSE for an unknown class or a window that exists.
    BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CreateEx(0, className, windowName, style, rect, parent, id);
    }
    // Sends WM_DESTROY, drops the widget and the handle; PostNcDestroy follows.
    virtual BOOL DestroyWindow();
    // Gives the widget up without destroying it (another window takes it over); the handle goes.
    QWidget* ReleaseWidget();
    // This window takes over the window of hwnd, handle included: messages reach this window
    // first, and what it leaves to DefWindowProc goes to the window it took over. Undone by
    // UnsubclassWindow or when this window goes.
    BOOL SubclassWindow(HWND hwnd);
    HWND UnsubclassWindow();

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now (DefWindowProc with it); what a
    // handler calls to keep the standard behaviour. 0 outside a message of this window.
    LRESULT Default();
    // The message the window is handling now, null outside one.
    static const MSG* GetCurrentMessage();
    // Input messages pass here, for the window and then its parents, before they are
    // dispatched; TRUE takes the message away from the window.
    virtual BOOL PreTranslateMessage(MSG*) { return FALSE; }
    // The window, or one it took over, has a handler for the message in its map.
    bool HandlesMessage(UINT message) const;
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A parent's message about this control (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_CTLCOLOR...)
    // handed back to it: true when the control handled it itself (its reflected map entries).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Tells the parent about a control's event, as WM_COMMAND with the notification code.
    void NotifyParent(UINT code);
    void NotifyParent(NMHDR& header);

    // Timers: WM_TIMER with the id every elapse milliseconds until killed.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);

    // Children and state.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return static_cast<int>(m_id); }
    void SetDlgCtrlID(int id) { m_id = static_cast<UINT>(id); }
    CWnd* GetParent() const { return m_parent; }
    void SetWindowText(const char* text);
    void GetWindowText(CString& text) const;
    CString GetWindowText() const;
    int GetWindowTextLength() const { return GetWindowText().GetLength(); }
    void SetDlgItemText(int id, const char* text);
    UINT GetDlgItemText(int id, CString& text) const;
    BOOL ShowWindow(int command);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    // The placement (WindowPlacement.h) and SetWindowPos; insertAfter is a window or one of
    // &wndTop, &wndBottom, &wndTopMost, &wndNoTopMost (null: the top).
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    CWnd* SetFocus();
    // The mouse capture (see WindowInput.h): the window that had it, or null.
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    // Client coordinates (of ClientWidget) to screen coordinates and back.
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void SetForegroundWindow();
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    // The window's own scroll bars (SB_HORZ, SB_VERT; ScrollBars.h): what the window sets, the
    // user's clicks reaching it as WM_HSCROLL and WM_VSCROLL. A bar takes its room from the
    // client area. GetScrollLimit: the largest position, where the last page starts.
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int min, int max, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* min, int* max) const;
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    tess_mfc::WindowScrollBars* ScrollBars(bool make);

    // The window's menu bar (a frame's), null without one; SetMenu puts a bar (CreateMenu or
    // LoadMenu) in its place, the window becoming its owner.
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar() {}
    // The system menu of a window of its own: removing or greying SC_CLOSE, SC_MINIMIZE or
    // SC_MAXIMIZE takes the matching button off the caption. revert gives the standard menu back
    // and answers null.
    CMenu* GetSystemMenu(BOOL revert) const;
    // A context of the client area (see CClientDC), given back with ReleaseDC.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    // Moves the client area's pixels (see ::ScrollWindow).
    BOOL ScrollWindow(int dx, int dy, LPCRECT scroll = nullptr, LPCRECT clip = nullptr);
    // WM_DROPFILES for files dropped on the window.
    void DragAcceptFiles(BOOL accept = TRUE);

    virtual void PostNcDestroy() {}

    // Styles: the WS_ bits and the class's own bits the window was made with, as changed since.
    // WS_VISIBLE and WS_DISABLED follow the widget.
    DWORD GetStyle() const;
    DWORD GetExStyle() const { return m_exStyle; }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    // What the window was made with; no window reacts to it.
    void SetCreateStyle(DWORD style, DWORD exStyle) {
        m_style = style;
        m_exStyle = exStyle;
    }
    // Called as a window object takes over an existing window (SubclassWindow, SubclassDlgItem),
    // before any message of it reaches the new object's map.
    virtual void PreSubclassWindow() {}

    // The widget that holds the window's children and is painted on (a frame's client area);
    // the window's own widget unless a derived class sets another.
    QWidget* ClientWidget() const;

    HWND m_hWnd = nullptr;

  protected:
    // The text of the window's widget; controls read and write their own widget's text.
    virtual void SetWidgetText(const char* text);
    virtual CString GetWidgetText() const;
    virtual void OnClose();
    virtual void OnDestroy() {}
    virtual void OnTimer(UINT_PTR) {}
    // A style changed by ModifyStyle or ModifyStyleEx (which: GWL_STYLE or GWL_EXSTYLE).
    virtual void OnStyleChanged(int which, DWORD oldStyle, DWORD newStyle);
    // The defaults of a parent's drawing and colour handlers: the control draws itself, and
    // keeps its standard colours (null brush).
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    // The reflected entries of this window's map for message.
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void SetClientWidget(QWidget* client);

    // The standard handling of the messages that the maps' ON_WM_* entries name: a derived
    // handler calls its base's (CWnd::OnLButtonDown(flags, point)) to keep it.
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    void OnRButtonDblClk(UINT, CPoint) { Default(); }
    void OnMButtonDown(UINT, CPoint) { Default(); }
    void OnMButtonUp(UINT, CPoint) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    BOOL OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnKeyUp(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    void OnSysKeyDown(UINT, UINT, UINT) { Default(); }
    void OnSysKeyUp(UINT, UINT, UINT) { Default(); }
    void OnSysChar(UINT, UINT, UINT) { Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    void OnContextMenu(CWnd*, CPoint) { Default(); }
    void OnNcLButtonDown(UINT, CPoint) { Default(); }
    void OnCaptureChanged(CWnd*) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnShowWindow(BOOL, UINT) { Default(); }
    void OnEnable(BOOL) { Default(); }
    void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
    void OnWindowPosChanging(WINDOWPOS*) { Default(); }
    void OnWindowPosChanged(WINDOWPOS*) { Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnMove(int, int) { Default(); }
    void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
    void OnMenuSelect(UINT, UINT, HMENU) { Default(); }

    DECLARE_MESSAGE_MAP()

  private:
    friend class tess_mfc::WndBridge;
    friend CWnd* tess_mfc::WindowFromHandle(HWND hwnd);
    void AddChild(CWnd* child);
    void RemoveChild(CWnd* child);
    // The window of its own (not a child) that this one lies in.
    CWnd* TopLevel();

    QPointer<QWidget> m_widget;  // Qt may delete it first (with its parent)
    QPointer<QWidget> m_client;
    CWnd* m_superWnd = nullptr;  // the window this one took over
    CWnd* m_subclass = nullptr;  // the window that took this one over
    bool m_ownsWidget = false;
    CWnd* m_parent = nullptr;
    UINT m_id = 0;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    std::map<CWnd*, bool> m_children;
    std::map<UINT_PTR, QTimer*> m_timers;
    QObject* m_bridge = nullptr;
    std::unique_ptr<tess_mfc::WindowScrollBars> m_scrollBars;
    bool m_acceptFiles = false;
};

// The free forms of the handle calls.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Waits at most timeout milliseconds for a window of another thread; false when it did not
// answer in time (result untouched) or the handle names no window.
BOOL SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                        LRESULT* result);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);

#define SMTO_NORMAL 0x0000u
#define SMTO_BLOCK 0x0001u
#define SMTO_ABORTIFHUNG 0x0002u
