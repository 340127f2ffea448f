// Message maps and command routing. A class lists the messages and commands it handles between
// BEGIN_MESSAGE_MAP and END_MESSAGE_MAP; each entry's handler is a small function that unpacks
// the message for the member it calls. Maps chain to their base class's map.
#pragma once

#include <vector>

#include "platform/mfc/CObject.h"
#include "platform/mfc/mfc_messages.h"

class CCmdTarget;
class CCmdUI;
class CWnd;

namespace tess_mfc {

// NotifyReflect and ControlReflect: a control's own notifications, reflected back to it.
enum class MsgKind {
    End,
    Message,
    Command,
    CommandEx,
    CommandRange,
    UpdateUI,
    UpdateUIRange,
    Notify,
    NotifyRange,
    NotifyEx,
    NotifyReflect,
    ControlReflect
};

using MsgHandler = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    MsgKind kind;
    UINT message;  // Message entries: the message; Command and Notify: the notification code
    UINT firstId;
    UINT lastId;
    MsgHandler handler;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

// The handler of the first entry of the chain that matches, or null. A Notify search finds the
// entries of every notification kind.
const MessageMapEntry* FindEntry(const MessageMap* map, MsgKind kind, UINT message, UINT id);
// Every entry of the chain that matches, most derived first.
std::vector<const MessageMapEntry*> FindEntries(const MessageMap* map, MsgKind kind, UINT message, UINT id);

}  // namespace tess_mfc

// The pseudo code under which command targets are asked to update a command's user interface.
#define CN_UPDATE_COMMAND_UI (-1)
#define CN_COMMAND 0

class CCmdTarget : public CObject {
  public:
    virtual ~CCmdTarget() = default;

    // Routes a command (code CN_COMMAND or a control's notification code) or, with code
    // CN_UPDATE_COMMAND_UI and ui set, an update request; true when a handler took it.
    virtual BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui);

    static const tess_mfc::MessageMap* GetThisMessageMap();
    virtual const tess_mfc::MessageMap* GetMessageMap() const { return GetThisMessageMap(); }

    // The wait cursor over the whole program while a long step runs; the calls nest.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor() {}
};

#define DECLARE_MESSAGE_MAP()                                   \
  public:                                                       \
    static const tess_mfc::MessageMap* GetThisMessageMap();     \
    const tess_mfc::MessageMap* GetMessageMap() const override; \
                                                                \
  private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
    const tess_mfc::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const tess_mfc::MessageMap* theClass::GetThisMessageMap() {                                 \
        using ThisClass = theClass;                                                             \
        using TheBaseClass = baseClass;                                                         \
        static const tess_mfc::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                \
    { tess_mfc::MsgKind::End, 0, 0, 0, nullptr }                                         \
    }                                                                                    \
    ;                                                                                    \
    static const tess_mfc::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                         \
    }

#define TESS_MSG_THIS(t) static_cast<ThisClass*>(t)

#define ON_MESSAGE(msg, fn)                   \
    {tess_mfc::MsgKind::Message, (msg), 0, 0, \
     [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT { return TESS_MSG_THIS(t)->fn(w, l); }},

#define ON_CONTROL(code, id, fn)                                                                                     \
    {tess_mfc::MsgKind::Command, static_cast<UINT>(code), (id), (id), [](CCmdTarget* t, WPARAM, LPARAM) -> LRESULT { \
         TESS_MSG_THIS(t)->fn();                                                                                     \
         return TRUE;                                                                                                \
     }},
#define ON_COMMAND(id, fn) ON_CONTROL(CN_COMMAND, id, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)

// BOOL fn(UINT id): FALSE passes the command on along the route.
#define ON_COMMAND_EX(id, fn)                              \
    {tess_mfc::MsgKind::CommandEx, CN_COMMAND, (id), (id), \
     [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT { return TESS_MSG_THIS(t)->fn(static_cast<UINT>(w)); }},

#define ON_COMMAND_EX_RANGE(first, last, fn)                    \
    {tess_mfc::MsgKind::CommandEx, CN_COMMAND, (first), (last), \
     [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT { return TESS_MSG_THIS(t)->fn(static_cast<UINT>(w)); }},

// The handler receives the command's id.
#define ON_COMMAND_RANGE(first, last, fn)                                                                           \
    {tess_mfc::MsgKind::CommandRange, CN_COMMAND, (first), (last), [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT { \
         TESS_MSG_THIS(t)->fn(static_cast<UINT>(w));                                                                \
         return TRUE;                                                                                               \
     }},

#define ON_UPDATE_COMMAND_UI(id, fn)                                                              \
    {tess_mfc::MsgKind::UpdateUI, 0, (id), (id), [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT { \
         TESS_MSG_THIS(t)->fn(reinterpret_cast<CCmdUI*>(l));                                      \
         return TRUE;                                                                             \
     }},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                         \
    {tess_mfc::MsgKind::UpdateUIRange, 0, (first), (last), [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT { \
         TESS_MSG_THIS(t)->fn(reinterpret_cast<CCmdUI*>(l));                                                \
         return TRUE;                                                                                       \
     }},

// WM_NOTIFY: void fn(NMHDR*, LRESULT* result).
#define ON_NOTIFY(code, id, fn)                                                                                       \
    {tess_mfc::MsgKind::Notify, static_cast<UINT>(code), (id), (id), [](CCmdTarget* t, WPARAM, LPARAM l) -> LRESULT { \
         LRESULT result = 0;                                                                                          \
         TESS_MSG_THIS(t)->fn(reinterpret_cast<NMHDR*>(l), &result);                                                  \
         return result;                                                                                               \
     }},

namespace tess_mfc {
// The control id a notification is handled under: its idFrom, but for a tip whose tool is a
// window (TTF_IDISHWND) that window's control id.
UINT NotifyId(const NMHDR* header);
}  // namespace tess_mfc

// BOOL fn(UINT id, NMHDR*, LRESULT* result): FALSE lets the next entry (or the base class's)
// have the notification. The ranges take every control id from first to last.
#define TESS_ON_NOTIFY_KIND(kind, code, first, last, call)                                                \
    {tess_mfc::MsgKind::kind, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last), \
     [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT {                                                   \
         auto* header = reinterpret_cast<NMHDR*>(l);                                                      \
         auto* result = reinterpret_cast<LRESULT*>(w);                                                    \
         (void)header;                                                                                    \
         (void)result;                                                                                    \
         call;                                                                                            \
     }},
#define ON_NOTIFY_EX(code, id, fn) \
    TESS_ON_NOTIFY_KIND(NotifyEx, code, id, id, return TESS_MSG_THIS(t)->fn(tess_mfc::NotifyId(header), header, result))
#define ON_NOTIFY_EX_RANGE(code, first, last, fn)    \
    TESS_ON_NOTIFY_KIND(NotifyEx, code, first, last, \
                        return TESS_MSG_THIS(t)->fn(tess_mfc::NotifyId(header), header, result))
// void fn(UINT id, NMHDR*, LRESULT* result).
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                   \
    TESS_ON_NOTIFY_KIND(NotifyRange, code, first, last,                                          \
                        TESS_MSG_THIS(t)->fn(static_cast<UINT>(header->idFrom), header, result); \
                        return TRUE)

#define TESS_ON_WM(msg, call)                                                                    \
    {tess_mfc::MsgKind::Message, (msg), 0, 0, [](CCmdTarget* t, WPARAM w, LPARAM l) -> LRESULT { \
         (void)w;                                                                                \
         (void)l;                                                                                \
         call;                                                                                   \
     }},
#define ON_WM_TIMER() TESS_ON_WM(WM_TIMER, TESS_MSG_THIS(t)->OnTimer(static_cast<UINT_PTR>(w)); return 0)
#define ON_WM_CLOSE() TESS_ON_WM(WM_CLOSE, TESS_MSG_THIS(t)->OnClose(); return 0)
#define ON_WM_DESTROY() TESS_ON_WM(WM_DESTROY, TESS_MSG_THIS(t)->OnDestroy(); return 0)
#define ON_WM_SIZE() TESS_ON_WM(WM_SIZE, TESS_MSG_THIS(t)->OnSize(static_cast<UINT>(w), LOWORD(l), HIWORD(l)); return 0)
#define ON_WM_DROPFILES() TESS_ON_WM(WM_DROPFILES, TESS_MSG_THIS(t)->OnDropFiles(reinterpret_cast<HDROP>(w)); return 0)
#define ON_WM_COPYDATA()                                                                                     \
    TESS_ON_WM(WM_COPYDATA, return TESS_MSG_THIS(t)->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(w)), \
                                                                reinterpret_cast<COPYDATASTRUCT*>(l)))
#define ON_WM_HSCROLL()                                                                                        \
    TESS_ON_WM(WM_HSCROLL,                                                                                     \
               TESS_MSG_THIS(t)->OnHScroll(LOWORD(w), HIWORD(w), CWnd::FromHandle(reinterpret_cast<HWND>(l))); \
               return 0)
#define ON_WM_VSCROLL()                                                                                        \
    TESS_ON_WM(WM_VSCROLL,                                                                                     \
               TESS_MSG_THIS(t)->OnVScroll(LOWORD(w), HIWORD(w), CWnd::FromHandle(reinterpret_cast<HWND>(l))); \
               return 0)
#define ON_WM_CREATE() TESS_ON_WM(WM_CREATE, return TESS_MSG_THIS(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(l)))
#define ON_WM_PAINT() TESS_ON_WM(WM_PAINT, TESS_MSG_THIS(t)->OnPaint(); return 0)
// BOOL OnEraseBkgnd(CDC*): TRUE when the handler erased the background.
#define ON_WM_ERASEBKGND() TESS_ON_WM(WM_ERASEBKGND, return TESS_MSG_THIS(t)->OnEraseBkgnd(reinterpret_cast<CDC*>(w)))
#define ON_WM_MOVE() TESS_ON_WM(WM_MOVE, TESS_MSG_THIS(t)->OnMove(LOWORD(l), HIWORD(l)); return 0)
#define ON_WM_SETFOCUS() \
    TESS_ON_WM(WM_SETFOCUS, TESS_MSG_THIS(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w))); return 0)
// OnMDIActivate(activating, window being activated, window being deactivated).
#define ON_WM_MDIACTIVATE()                                                                                  \
    TESS_ON_WM(WM_MDIACTIVATE, CWnd* activated = CWnd::FromHandle(reinterpret_cast<HWND>(l));                \
               TESS_MSG_THIS(t)->OnMDIActivate(activated == static_cast<CWnd*>(TESS_MSG_THIS(t)), activated, \
                                               CWnd::FromHandle(reinterpret_cast<HWND>(w)));                 \
               return 0)

// Mouse and keyboard. Points are client coordinates, flags MK_*; a key handler gets the virtual
// key, the repeat count and the key flags (the high word of lParam).
#define TESS_ON_MOUSE(msg, fn) TESS_ON_WM(msg, TESS_MSG_THIS(t)->fn(static_cast<UINT>(w), CPoint(l)); return 0)
#define ON_WM_LBUTTONDOWN() TESS_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() TESS_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() TESS_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() TESS_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() TESS_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() TESS_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() TESS_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() TESS_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() TESS_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_NCLBUTTONDOWN() TESS_ON_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
// BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint).
#define ON_WM_MOUSEWHEEL()    \
    TESS_ON_WM(WM_MOUSEWHEEL, \
               return TESS_MSG_THIS(t)->OnMouseWheel(LOWORD(w), static_cast<short>(HIWORD(w)), CPoint(l)))
// BOOL OnSetCursor(CWnd* window under the pointer, UINT hit-test code, UINT mouse message):
// TRUE when the handler set the cursor.
#define ON_WM_SETCURSOR()                                                                                      \
    TESS_ON_WM(WM_SETCURSOR, return TESS_MSG_THIS(t)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(w)), \
                                                                  LOWORD(l), HIWORD(l)))
#define TESS_ON_KEY(msg, fn) TESS_ON_WM(msg, TESS_MSG_THIS(t)->fn(static_cast<UINT>(w), LOWORD(l), HIWORD(l)); return 0)
#define ON_WM_KEYDOWN() TESS_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() TESS_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() TESS_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() TESS_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() TESS_ON_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() TESS_ON_KEY(WM_SYSCHAR, OnSysChar)
// void OnCaptureChanged(CWnd* window taking the capture, or null).
#define ON_WM_CAPTURECHANGED()                                                                                     \
    TESS_ON_WM(WM_CAPTURECHANGED, TESS_MSG_THIS(t)->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(l))); \
               return 0)
#define ON_WM_KILLFOCUS() \
    TESS_ON_WM(WM_KILLFOCUS, TESS_MSG_THIS(t)->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w))); return 0)

// System commands, menus and the context menu.
// void OnSysCommand(UINT command, LPARAM lParam): lParam is the screen point of a mouse choice,
// 0 from the keyboard (SC_KEYMENU: the menu key's character, 0 for Alt alone).
#define ON_WM_SYSCOMMAND() TESS_ON_WM(WM_SYSCOMMAND, TESS_MSG_THIS(t)->OnSysCommand(static_cast<UINT>(w), l); return 0)
// void OnContextMenu(CWnd* window clicked, CPoint screenPoint).
#define ON_WM_CONTEXTMENU()                                                                             \
    TESS_ON_WM(WM_CONTEXTMENU,                                                                          \
               TESS_MSG_THIS(t)->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(w)), CPoint(l)); \
               return 0)
// void OnInitMenuPopup(CMenu* popup, UINT index in its parent, BOOL system menu): before a popup
// opens; its items may still change.
#define ON_WM_INITMENUPOPUP()                                                                                          \
    TESS_ON_WM(WM_INITMENUPOPUP,                                                                                       \
               TESS_MSG_THIS(t)->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(w)), LOWORD(l), HIWORD(l)); \
               return 0)
// void OnMenuSelect(UINT item, UINT flags, HMENU menu): flags 0xFFFF with a null menu when the
// menu closed.
#define ON_WM_MENUSELECT()                                                                                      \
    TESS_ON_WM(WM_MENUSELECT, TESS_MSG_THIS(t)->OnMenuSelect(LOWORD(w), HIWORD(w), reinterpret_cast<HMENU>(l)); \
               return 0)

// Window state.
#define ON_WM_SHOWWINDOW() \
    TESS_ON_WM(WM_SHOWWINDOW, TESS_MSG_THIS(t)->OnShowWindow(static_cast<BOOL>(w), static_cast<UINT>(l)); return 0)
#define ON_WM_ENABLE() TESS_ON_WM(WM_ENABLE, TESS_MSG_THIS(t)->OnEnable(static_cast<BOOL>(w)); return 0)
#define ON_WM_GETMINMAXINFO() \
    TESS_ON_WM(WM_GETMINMAXINFO, TESS_MSG_THIS(t)->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(l)); return 0)
#define ON_WM_WINDOWPOSCHANGING() \
    TESS_ON_WM(WM_WINDOWPOSCHANGING, TESS_MSG_THIS(t)->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(l)); return 0)
#define ON_WM_WINDOWPOSCHANGED() \
    TESS_ON_WM(WM_WINDOWPOSCHANGED, TESS_MSG_THIS(t)->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(l)); return 0)
