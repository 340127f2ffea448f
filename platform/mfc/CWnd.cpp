/*
 * Joins a CWnd object to a Qt widget and carries messages between them. AttachWidget gives the
 * object its handle and a WndBridge, an event filter that turns the widget's events into messages
 * sent to that handle. WindowProc looks for a handler through OnWndMsg and falls back to
 * DefWindowProc, which also passes messages down to an object whose window was taken over by
 * SubclassWindow. Handlers may destroy the window, or even the object, while a message is running,
 * so the order of steps in the teardown code matters. DestroyWindow ends a window in full, while
 * the destructor only undoes the ties that are left.
 */
#include "platform/mfc/CWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "platform/mfc/CDC.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/DragDrop.h"
#include "platform/mfc/MessageQueue.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/mfc/WindowInput.h"
#include "platform/mfc/WindowSurface.h"

namespace {
// The widget property that holds the window's handle as a number; FromWidget reads it to get from
// a widget back to its object.
const char kWndProperty[] = "tess_mfc_wnd";

// The messages being handled, innermost last: what Default() and GetCurrentMessage() answer.
struct CurrentMessage {
    const CWnd* wnd;
    MSG msg;
};
// A stack, because a handler may send further messages before it returns. Each thread has its own.
thread_local std::vector<CurrentMessage> g_current;

// The size type of WM_SIZE for the window's state.
WPARAM SizeType(const QWidget* widget) {
    // Minimized is asked first, since a Qt window can carry the minimized and the maximized state
    // together.
    if (widget->isMinimized()) return SIZE_MINIMIZED;
    if (widget->isMaximized()) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}
}  // namespace

namespace tess_mfc {

// Turns the widget's own events into the window's messages.
class WndBridge : public QObject {
  public:
    explicit WndBridge(CWnd* wnd) : m_wnd(wnd) {}

    // Answering true ends the event here; false lets the widget handle it as well. Most messages
    // are therefore sent in addition to what Qt does.
    bool eventFilter(QObject* watched, QEvent* e) override {
        QWidget* client = m_wnd->ClientWidget();
        if (e->type() == QEvent::Paint && watched == client) return Paint(static_cast<QPaintEvent*>(e));
        if (watched != m_wnd->GetWidget() && watched != client) return false;
        if (TranslateInputEvent(m_wnd, static_cast<QWidget*>(watched), e)) return true;
        // The client area's size is the window's (a frame's client area lies inside its widget).
        if (e->type() == QEvent::Resize && watched == client && m_wnd->m_hWnd) {
            CRect size;
            m_wnd->GetClientRect(size);
            // Width and height share one LPARAM, 16 bits each: 800 by 600 is sent as 600 * 65536 +
            // 800. GetClientRect has already taken off the scroll bars.
            m_wnd->SendMessage(WM_SIZE, SizeType(m_wnd->GetWidget()), MAKELPARAM(size.Width(), size.Height()));
            return false;
        }
        // What follows concerns the window as a whole, so events of a separate client widget stop
        // here.
        if (watched != m_wnd->GetWidget()) return false;
        switch (e->type()) {
        case QEvent::Close:
            // The window decides: its WM_CLOSE handler destroys it or keeps it open. The user's
            // close of a window goes through its system command first, as the close box does.
            if (m_wnd->m_hWnd) {
                // Ignored so that Qt does not hide the window by itself; a handler may want to
                // keep it open.
                e->ignore();
                // A spontaneous event comes from the window system, any other from a close() call
                // in the program. SC_CLOSE reaches WM_CLOSE too, through DefWindowProc, unless a
                // handler takes it.
                if (e->spontaneous()) {
                    POINT at;
                    GetCursorPos(&at);
                    m_wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(at.x, at.y));
                } else {
                    m_wnd->SendMessage(WM_CLOSE);
                }
                return true;
            }
            return false;
        case QEvent::Move: {
            QPoint at = m_wnd->GetWidget()->pos();
            m_wnd->SendMessage(WM_MOVE, 0, MAKELPARAM(at.x(), at.y()));
            return false;
        }
        case QEvent::FocusIn: m_wnd->SendMessage(WM_SETFOCUS); return false;
        case QEvent::FocusOut: {
            // As on Windows, the window that takes the focus (Qt has set it by now), or none.
            HWND next = nullptr;
            // The focus may be on an inner Qt widget without a window object, so the search climbs
            // to the nearest parent that has one.
            for (QWidget* w = QApplication::focusWidget(); w && !next; w = w->parentWidget())
                if (CWnd* wnd = CWnd::FromWidget(w)) next = wnd->GetSafeHwnd();
            m_wnd->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(next));
            return false;
        }
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(e);
            // Only a drag that carries URLs is accepted, but with file dropping on, the event ends
            // here either way.
            if (m_acceptFiles && drag->mimeData()->hasUrls()) drag->acceptProposedAction();
            return m_acceptFiles;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            if (!m_acceptFiles) return false;
            // URLs that are not local files are left out, so the list can be shorter than the
            // drop, or empty.
            std::vector<std::string> files;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
            drop->acceptProposedAction();
            QPoint at = drop->position().toPoint();
            // Whoever handles the message frees the record with DragFinish; DefWindowProc does it
            // when nobody took the message.
            m_wnd->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop(files, at.x(), at.y())));
            return true;
        }
        default: return false;
        }
    }

    bool m_acceptFiles = false;

  private:
    // A window with a paint handler paints its client widget itself, through the window's
    // backing store; others leave it to Qt.
    bool Paint(QPaintEvent* e) {
        bool erase = Handles(WM_ERASEBKGND);
        bool paint = Handles(WM_PAINT);
        // With no handler for either message the answer is false, and Qt paints the widget as
        // usual.
        if (!m_wnd->m_hWnd || (!erase && !paint)) return false;
        return tess_mfc::PaintWindow(m_wnd, m_wnd->ClientWidget(), e, erase, paint);
    }

    bool Handles(UINT message) const { return m_wnd->HandlesMessage(message); }

    CWnd* m_wnd;
};

}  // namespace tess_mfc

using tess_mfc::WndBridge;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// Takes the object out of every link that points at it. Unlike DestroyWindow it sends no
// WM_DESTROY and does not call PostNcDestroy, so cleanup placed in those handlers does not run
// from here.
CWnd::~CWnd() {
    // An object that took this window over and outlives this one gives it back first.
    if (m_subclass) m_subclass->UnsubclassWindow();
    if (m_superWnd) UnsubclassWindow();
    // The children may outlive this object. Their parent pointers are cleared, also in the objects
    // that took a child's window over, or their own destructors would call RemoveChild on a parent
    // that is gone.
    for (auto& [child, unused] : m_children)
        for (CWnd* w = child; w; w = w->m_subclass) w->m_parent = nullptr;
    if (m_parent) m_parent->RemoveChild(this);
    for (auto& [id, timer] : m_timers) delete timer;
    m_timers.clear();
    if (m_hWnd) tess_mfc::DetachHandle(m_hWnd);
    m_hWnd = nullptr;
    if (m_widget) {
        // A widget that is not owned lives on, so it must keep neither the handle nor a filter
        // that is about to be deleted.
        m_widget->setProperty(kWndProperty, QVariant());
        if (m_bridge) m_widget->removeEventFilter(m_bridge);
        if (m_ownsWidget) delete m_widget.data();
    }
    delete m_bridge;
}

CWnd* CWnd::FromWidget(const QWidget* widget) {
    if (!widget) return nullptr;
    QVariant v = widget->property(kWndProperty);
    return v.isValid() ? FromHandle(reinterpret_cast<HWND>(v.value<quintptr>())) : nullptr;
}

// Makes widget this object's window. It answers FALSE for a null widget or when the object already
// has one, and the widget then stays the caller's to delete. With owned false, the widget is not
// deleted along with the window.
BOOL CWnd::AttachWidget(QWidget* widget, CWnd* parent, UINT id, bool owned) {
    if (!widget || m_widget) return FALSE;
    m_widget = widget;
    m_ownsWidget = owned;
    m_id = id;
    // The handle comes first, as the property set next stores it.
    m_hWnd = tess_mfc::AttachHandle(this);
    widget->setProperty(kWndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(m_hWnd)));
    // A window object made again (a page's member control, a dialog created anew) drops the
    // bridge of its last window, whose widget is gone.
    delete m_bridge;
    m_bridge = new WndBridge(this);
    widget->installEventFilter(m_bridge);
    tess_mfc::PrepareInputWidget(widget);
    tess_mfc::TrackPlacement(widget);
    tess_mfc::PaintInnerWidgets(this);
    // Last, because AddChild looks at this object's widget.
    if (parent) parent->AddChild(this);
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    // The handle is cleared further down, so a second call, also one from a handler during the
    // teardown, ends here once that has happened.
    if (!m_hWnd) return FALSE;
    // The object that took the window over receives its messages, so it does the destroying.
    if (m_subclass) return m_subclass->DestroyWindow();
    if (::GetCapture() == m_hWnd) ReleaseCapture();
    // Sent while the handle, the widget and the children still exist, so that a handler can use
    // them.
    SendMessage(WM_DESTROY);
    // The children go with their parent, as the system destroys them: a dialog's member control
    // keeps nothing of a window that is gone, and takes over the next window's control anew.
    std::vector<CWnd*> children;
    // The loop needs a copy, since each child removes itself from m_children as it is destroyed. A
    // child's handler may also destroy its siblings; the count test skips those without touching a
    // pointer that may be dead.
    for (auto& [child, unused] : m_children) children.push_back(child);
    for (CWnd* child : children)
        if (m_children.count(child) && child->m_hWnd) child->DestroyWindow();
    m_scrollBars.reset();
    for (auto& [id, timer] : m_timers) delete timer;
    m_timers.clear();
    HWND hwnd = m_hWnd;
    // Cleared before the handle is detached, so that the object no longer passes for a window
    // during the rest.
    m_hWnd = nullptr;
    tess_mfc::DetachHandle(hwnd);
    if (m_widget) {
        QWidget* widget = m_widget;
        m_widget = nullptr;
        widget->removeEventFilter(m_bridge);
        widget->setProperty(kWndProperty, QVariant());
        if (m_ownsWidget) {
            widget->hide();
            // Deleted later, not now: the call may come from inside one of the widget's own
            // events, as when its close event led to WM_CLOSE and OnClose.
            widget->deleteLater();
        }
    }
    // A window that is gone is no longer its parent's child: the parent finds the next window
    // of that id, not this object.
    if (m_parent) m_parent->RemoveChild(this);
    m_parent = nullptr;
    // An override may delete the object, as CView's does, so no member may be used after this
    // call.
    PostNcDestroy();
    return TRUE;
}

// Gives up the widget without destroying it: the window's handle ends, but the widget stays alive
// and is the caller's from here on. It sends no WM_DESTROY, and answers null when there was no
// widget.
QWidget* CWnd::ReleaseWidget() {
    QWidget* widget = m_widget;
    if (widget) {
        widget->removeEventFilter(m_bridge);
        widget->setProperty(kWndProperty, QVariant());
    }
    m_widget = nullptr;
    if (m_hWnd) tess_mfc::DetachHandle(m_hWnd);
    m_hWnd = nullptr;
    if (m_parent) m_parent->RemoveChild(this);
    m_parent = nullptr;
    return widget;
}

// Takes over the window of another object: messages then come to this one first, and what it does
// not handle goes on to the earlier object through m_superWnd. It fails for an unknown handle, for
// the object's own window, and when this object already has a widget or has taken a window over.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    CWnd* old = FromHandle(hwnd);
    if (!old || old == this || m_widget || m_superWnd) return FALSE;
    m_superWnd = old;
    old->m_subclass = this;
    m_hWnd = hwnd;
    m_widget = old->m_widget;
    m_client = old->m_client;
    m_id = old->m_id;
    m_style = old->m_style;
    m_exStyle = old->m_exStyle;
    m_parent = old->m_parent;  // the window's parent is this object's too
    // Called once the handle, the widget and the parent are in place, so an override can already
    // work with the window.
    PreSubclassWindow();
    m_bridge = new WndBridge(this);
    if (m_widget) {
        // Only one of the two bridges may watch the widget, or each event would be turned into
        // messages twice.
        m_widget->removeEventFilter(old->m_bridge);
        m_widget->installEventFilter(m_bridge);
    }
    if (m_client && m_client != m_widget) {
        m_client->removeEventFilter(old->m_bridge);
        m_client->installEventFilter(m_bridge);
    }
    return TRUE;
}

HWND CWnd::UnsubclassWindow() {
    CWnd* old = m_superWnd;
    if (!old) return nullptr;
    HWND hwnd = m_hWnd;
    // The filters go back to the earlier object's bridge, before this object's own is deleted.
    for (QWidget* w : {m_widget.data(), m_client.data()})
        if (w) {
            w->removeEventFilter(m_bridge);
            w->installEventFilter(old->m_bridge);
        }
    delete m_bridge;
    m_bridge = nullptr;
    old->m_subclass = nullptr;
    m_superWnd = nullptr;
    // No RemoveChild here, as the parent lists the earlier object and not this one. With these
    // members cleared, the destructor leaves the handle and the widget alone; they belong to the
    // earlier object again.
    m_parent = nullptr;
    m_hWnd = nullptr;
    m_widget = nullptr;
    m_client = nullptr;
    return hwnd;
}

// A window without a client widget of its own uses its whole widget as client area.
QWidget* CWnd::ClientWidget() const { return m_client ? m_client.data() : m_widget.data(); }

void CWnd::SetClientWidget(QWidget* client) {
    m_client = client;
    // The window's own widget already has the filter from AttachWidget.
    if (client && client != m_widget && m_bridge) client->installEventFilter(m_bridge);
    tess_mfc::PrepareInputWidget(client);
}

void CWnd::AddChild(CWnd* child) {
    child->m_parent = this;
    m_children[child] = true;
    QWidget* client = ClientWidget();
    if (child->m_widget && client && child->m_widget->parentWidget() == nullptr && !child->m_widget->isWindow())
        child->m_widget->setParent(client);
}

void CWnd::RemoveChild(CWnd* child) { m_children.erase(child); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    g_current.push_back({this, MSG{m_hWnd, message, wParam, lParam, 0}});
    // Popped by a destructor, so that the stack is right again however the function is left.
    struct Pop {
        ~Pop() { g_current.pop_back(); }
    } pop;
    LRESULT result = 0;
    // The default runs only when OnWndMsg answers FALSE; a handler that wants it as well calls
    // Default().
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::Default() {
    if (g_current.empty() || g_current.back().wnd != this) return 0;
    // A copy, since messages sent by the default handling may grow g_current and move its entries.
    MSG msg = g_current.back().msg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// The pointer leads into the stack of messages: use it at once, as the next message sent may move
// the entry and the end of this one removes it.
const MSG* CWnd::GetCurrentMessage() { return g_current.empty() ? nullptr : &g_current.back().msg; }

bool CWnd::HandlesMessage(UINT message) const {
    // The objects below count too, because DefWindowProc would hand them the message.
    for (const CWnd* w = this; w; w = w->m_superWnd)
        if (tess_mfc::FindEntry(w->GetMessageMap(), tess_mfc::MsgKind::Message, message, 0)) return true;
    return false;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
    if (const auto* e = tess_mfc::FindEntry(GetMessageMap(), tess_mfc::MsgKind::Message, message, 0)) {
        *result = e->handler(this, wParam, lParam);
        return TRUE;
    }
    return tess_mfc::DefaultControlRequest(this, message, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the object at the bottom of the chain goes on to the default actions below.
    if (m_superWnd) return m_superWnd->WindowProc(message, wParam, lParam);
    // An input message from the widget's own event: the widget does its part.
    tess_mfc::PassOnToWidget(m_hWnd, message);
    switch (message) {
    case WM_PAINT: return tess_mfc::DefaultPaint(this);
    case WM_DROPFILES:
        // Nobody took the drop: its record is still ours to free.
        DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_SETCURSOR:
        // The parent may set the cursor for its children.
        return m_parent ? m_parent->SendMessage(WM_SETCURSOR, wParam, lParam) : FALSE;
    case WM_RBUTTONUP: {
        // Through short, so that coordinates left of or above the client area stay negative:
        // 0xFFFB is -5 and not 65531.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(&at);
        SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(at.x, at.y));
        return 0;
    }
    case WM_CONTEXTMENU: return m_parent ? m_parent->SendMessage(WM_CONTEXTMENU, wParam, lParam) : 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam says that Alt was held, which makes this Alt+F4.
        if (wParam == VK_F4 && (lParam & (1 << 29)) && TopLevel()) TopLevel()->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and released alone: the keyboard's way to the menu bar.
        if (wParam == VK_MENU && tess_mfc::TakeAltAlone() && TopLevel())
            TopLevel()->SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command: 0xF063 is masked to 0xF060, which is
        // SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(WM_CLOSE); break;
        case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(SW_RESTORE); break;
        default: break;
        }
        return 0;
    default: return 0;
    }
}

// Climbs to the nearest object whose widget is a window of its own. It stops early at an object
// without parent or widget, and answers this object itself if there is nowhere to climb.
CWnd* CWnd::TopLevel() {
    CWnd* top = this;
    while (top->m_parent && top->m_widget && !top->m_widget->isWindow()) top = top->m_parent;
    return top;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A control's notification goes to the control first.
    if (lParam && tess_mfc::ReflectToControl(this, WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    // Menus send code 0, accelerators 1: both are commands.
    UINT code = HIWORD(wParam);
    // Code 1 means an accelerator only without a control handle; from a control it is that
    // control's own notification and stays as it is.
    if (!lParam && code == 1) code = CN_COMMAND;
    return OnCmdMsg(LOWORD(wParam), static_cast<int>(code), nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    using tess_mfc::MsgKind;
    // Reads the sender and the code from the NMHDR that lParam points to; a null one counts as not
    // handled.
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return FALSE;
    if (tess_mfc::ReflectToControl(this, WM_NOTIFY, wParam, lParam, result)) return TRUE;
    UINT id = tess_mfc::NotifyId(header);
    for (const auto* e : tess_mfc::FindEntries(GetMessageMap(), MsgKind::Notify, header->code, id)) {
        switch (e->kind) {
        // A plain handler returns the result itself, while the range and extended kinds get the
        // result pointer in wParam and write through it.
        case MsgKind::Notify: *result = e->handler(this, 0, lParam); return TRUE;
        case MsgKind::NotifyRange: e->handler(this, reinterpret_cast<WPARAM>(result), lParam); return TRUE;
        default:
            // An extended handler may decline; the next entry is asked then.
            if (e->handler(this, reinterpret_cast<WPARAM>(result), lParam)) return TRUE;
            break;
        }
    }
    return FALSE;
}

// Tells the parent as a control does: id in the low word, code in the high word, handle in lParam.
// Only the low 16 bits of the id fit.
void CWnd::NotifyParent(UINT code) {
    if (m_parent) m_parent->SendMessage(WM_COMMAND, MAKEWPARAM(m_id, code), reinterpret_cast<LPARAM>(m_hWnd));
}

// The caller fills in the code; the sender's handle and id are set here.
void CWnd::NotifyParent(NMHDR& header) {
    header.hwndFrom = m_hWnd;
    header.idFrom = m_id;
    if (m_parent) m_parent->SendMessage(WM_NOTIFY, m_id, reinterpret_cast<LPARAM>(&header));
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    if (!m_hWnd) return 0;
    // A reference into the map, null for a new id. Setting an id that already runs restarts its
    // timer with the new period instead of adding a second one.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer;
        // The tick holds the handle and not the object, so it does not depend on a pointer to an
        // object that may be gone.
        QObject::connect(timer, &QTimer::timeout, [hwnd = m_hWnd, id] { ::SendMessage(hwnd, WM_TIMER, id, 0); });
    }
    timer->start(static_cast<int>(elapse));
    return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return FALSE;
    // The timer may be the one whose tick is running now.
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
    return TRUE;
}

// Looks at direct children only, not at their children. Ids should be unique among them, as the
// first match ends the search.
CWnd* CWnd::GetDlgItem(int id) const {
    for (auto& [child, unused] : m_children)
        if (child->m_id == static_cast<UINT>(id)) {
            CWnd* item = child;
            while (item->m_subclass) item = item->m_subclass;  // the object that took the window over
            return item;
        }
    return nullptr;
}

void CWnd::SetWidgetText(const char* text) {
    if (m_widget) m_widget->setWindowTitle(QString::fromUtf8(text ? text : ""));
}

CString CWnd::GetWidgetText() const { return m_widget ? CString(m_widget->windowTitle().toStdString()) : CString(); }

void CWnd::SetWindowText(const char* text) { SetWidgetText(text); }
void CWnd::GetWindowText(CString& text) const { text = GetWidgetText(); }
CString CWnd::GetWindowText() const { return GetWidgetText(); }

void CWnd::SetDlgItemText(int id, const char* text) {
    if (CWnd* item = GetDlgItem(id)) item->SetWindowText(text);
}

UINT CWnd::GetDlgItemText(int id, CString& text) const {
    CWnd* item = GetDlgItem(id);
    // A missing control empties text and gives the length 0, the same answer as a control without
    // text.
    text = item ? item->GetWindowText() : CString();
    return static_cast<UINT>(text.GetLength());
}

BOOL CWnd::ShowWindow(int command) {
    if (!m_widget) return FALSE;
    BOOL wasVisible = m_widget->isVisible();
    // The window hears of it before it is shown or hidden, and only when that changes.
    const bool show = command != SW_HIDE;
    // isHidden tells whether the widget itself was hidden, whatever its parent's state; isVisible
    // would also be false for a shown child of a hidden parent.
    if (show == m_widget->isHidden()) SendMessage(WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // The handler of WM_SHOWWINDOW may have destroyed the window.
    if (!m_widget) return wasVisible;
    switch (command) {
    case SW_HIDE: m_widget->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: m_widget->showMinimized(); break;
    case SW_SHOWMAXIMIZED: m_widget->showMaximized(); break;
    case SW_RESTORE: m_widget->showNormal(); break;
    default: m_widget->show(); break;
    }
    return wasVisible;
}

// Answers whether the window was disabled before. WM_ENABLE goes out only on a change: enabling a
// disabled window sends it, enabling an enabled one does not.
BOOL CWnd::EnableWindow(BOOL enable) {
    if (!m_widget) return FALSE;
    BOOL wasDisabled = !m_widget->isEnabled();
    m_widget->setEnabled(enable);
    // The window hears of a change of its state, as the system tells it.
    if (wasDisabled == (enable != FALSE)) SendMessage(WM_ENABLE, enable != FALSE, 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_widget && m_widget->isEnabled(); }
BOOL CWnd::IsWindowVisible() const { return m_widget && m_widget->isVisible(); }
BOOL CWnd::IsIconic() const { return m_widget && m_widget->isMinimized(); }

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    // A top-level window is placed on the screen and keeps its place in the stacking order; any
    // other is placed in its parent widget's coordinates.
    if (m_widget && m_widget->isWindow()) ::SetWindowPos(m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER);
    else if (m_widget) m_widget->setGeometry(x, y, width, height);
}

void CWnd::GetWindowRect(LPRECT rect) const {
    // right and bottom are computed from the size because a RECT ends one past the last pixel:
    // left 10 and width 100 give 110, where QRect::right() would say 109.
    QRect r = m_widget ? m_widget->frameGeometry() : QRect();
    // A window of its own (an owned tool window or dialog too) is placed on the screen already.
    if (m_widget && !m_widget->isWindow() && m_widget->parentWidget())
        r.moveTopLeft(m_widget->parentWidget()->mapToGlobal(r.topLeft()));
    *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::GetClientRect(LPRECT rect) const {
    QWidget* client = ClientWidget();
    QSize s = client ? client->size() : QSize();
    // Scroll bars inside the client widget do not count as client area. In a window smaller than
    // its bars the size would be negative, so it is held at 0.
    if (m_scrollBars) s -= m_scrollBars->Taken();
    *rect = {0, 0, std::max(s.width(), 0), std::max(s.height(), 0)};
}

void CWnd::ClientToScreen(LPPOINT point) const {
    QWidget* client = ClientWidget();
    if (!client || !point) return;
    QPoint at = client->mapToGlobal(QPoint(point->x, point->y));
    *point = {at.x(), at.y()};
}

void CWnd::ClientToScreen(LPRECT rect) const {
    // Takes the rectangle as two points, which relies on left, top, right and bottom lying in that
    // order in memory. ScreenToClient does the same.
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPPOINT point) const {
    QWidget* client = ClientWidget();
    if (!client || !point) return;
    QPoint at = client->mapFromGlobal(QPoint(point->x, point->y));
    *point = {at.x(), at.y()};
}

void CWnd::ScreenToClient(LPRECT rect) const {
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&rect->right));
}

CWnd* CWnd::SetFocus() {
    if (m_widget) m_widget->setFocus();
    return this;
}

void CWnd::SetForegroundWindow() {
    if (!m_widget) return;
    m_widget->raise();
    m_widget->activateWindow();
}

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }

void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->GetSafeHdc()) : 0; }

BOOL CWnd::ScrollWindow(int dx, int dy, LPCRECT scroll, LPCRECT clip) {
    return ::ScrollWindow(m_hWnd, dx, dy, scroll, clip);
}

void CWnd::UpdateWindow() {
    // Paints at once, before returning, whereas Invalidate only marks the area for a later paint.
    if (m_widget) m_widget->repaint();
}

void CWnd::DragAcceptFiles(BOOL accept) {
    m_acceptFiles = accept;
    if (m_widget) m_widget->setAcceptDrops(accept);
    // Qt sends drag events only to a widget that accepts drops, and the bridge goes by its own
    // flag, so both have to be set.
    if (m_bridge) static_cast<WndBridge*>(m_bridge)->m_acceptFiles = accept;
}

// Closing destroys the window by default; a class that wants to ask first or stay open handles
// WM_CLOSE itself.
void CWnd::OnClose() { DestroyWindow(); }

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stays 0 when the call sets no result.
    LRESULT result = 0;
    tess_mfc::SendWindowMessage(hwnd, message, wParam, lParam, -1, &result);
    return result;
}

BOOL SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeout, LRESULT* result) {
    return tess_mfc::SendWindowMessage(hwnd, message, wParam, lParam, static_cast<int>(timeout), result);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return tess_mfc::PostWindowMessage(hwnd, message, wParam, lParam);
}

// Posted to no window, as it concerns the whole program; the exit code travels in wParam.
void PostQuitMessage(int exitCode) { tess_mfc::PostWindowMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    // An unknown handle answers FALSE and leaves the point unchanged.
    if (!wnd) return FALSE;
    wnd->ClientToScreen(point);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return FALSE;
    wnd->ScreenToClient(point);
    return TRUE;
}
