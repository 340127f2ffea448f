/*
 * Lets a window take part in drag and drop through Qt events. Register hangs a bridge on the
 * window's client widget; the bridge filters the drag events, stores data, point and keys, and
 * calls the target. Each step asks OnDragScroll first, and only when that does not scroll does
 * OnDragEnter or OnDragOver decide the effect. m_nTimerID holds the current scroll direction, with
 * 0xFFFF for none, and m_data is set only while a drag is over the window.
 */
#include "platform/mfc/OleDropTarget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "platform/win32/win32_env.h"

// Shared by all targets: the width of the scroll zone, the wait before the first scroll step and
// the wait between later ones.
int COleDropTarget::nScrollInset = DD_DEFSCROLLINSET;
UINT COleDropTarget::nScrollDelay = DD_DEFSCROLLDELAY;
UINT COleDropTarget::nScrollInterval = DD_DEFSCROLLINTERVAL;

std::vector<std::string> COleDataObject::Files() const {
    std::vector<std::string> files;
    if (!m_data) return files;
    // Addresses that are not local files are skipped, so dragged web links alone give an empty
    // list.
    for (const QUrl& url : m_data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    return files;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
    if (!m_data) return FALSE;
    switch (format) {
    case CF_HDROP: return !Files().empty();
    case CF_TEXT: return m_data->hasText();
    default: return FALSE;
    }
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format) const {
    // Only file lists are served as a block; every other format gives null.
    if (format != CF_HDROP || !IsDataAvailable(CF_HDROP)) return nullptr;
    return reinterpret_cast<HGLOBAL>(tess_mfc::MakeDrop(Files(), 0, 0));
}

// Turns the toolkit's drag events over the registered window into the target's calls.
class OleDropBridge : public QObject {
  public:
    // As a child of the client widget the bridge goes when the widget goes.
    OleDropBridge(COleDropTarget* target, QWidget* client) : QObject(client), m_target(target), m_client(client) {
        client->setAcceptDrops(true);
        client->installEventFilter(this);
        // A drag that rests is asked about again, as OLE does, so that it can scroll.
        m_repeat.setInterval(static_cast<int>(std::max<UINT>(COleDropTarget::nScrollInterval, 1)));
        QObject::connect(&m_repeat, &QTimer::timeout, this, [this] { m_effect = Over(); });
    }

    // Returning true keeps the handled drag events from the widget itself; everything else passes
    // through.
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::DragEnter: {
            auto* ev = static_cast<QDragEnterEvent*>(e);
            Take(ev);
            // Must be reset before Scroll: with an old direction left in it, OnDragScroll would
            // call OnDragEnter itself, and the call below would make it a second time.
            m_target->m_nTimerID = 0xFFFF;
            m_effect = Scroll();
            if (!(m_effect & DROPEFFECT_SCROLL) && Wnd())
                m_effect = m_target->OnDragEnter(Wnd(), &m_object, m_keys, m_point);
            Answer(ev, m_effect);
            ev->accept();  // the target hears every move, whatever it answered here
            m_repeat.start();
            return true;
        }
        case QEvent::DragMove: {
            auto* ev = static_cast<QDragMoveEvent*>(e);
            Take(ev);
            m_effect = Over();
            Answer(ev, m_effect);
            return true;
        }
        case QEvent::DragLeave:
            // The timer stops first, so that no repeated OnDragOver follows the leave.
            End();
            if (Wnd()) m_target->OnDragLeave(Wnd());
            m_target->m_data = nullptr;
            return true;
        case QEvent::Drop: {
            auto* ev = static_cast<QDropEvent*>(e);
            Take(ev);
            // Asks once more at the drop point, so the effect matches where and with which keys
            // the data was let go.
            DROPEFFECT effect = Over();
            End();
            // Looked up after the target's handlers have run, since the window may be gone by
            // then.
            CWnd* wnd = Wnd();
            if (!wnd) {
                m_target->m_data = nullptr;
                return true;
            }
            // A drop in the scroll zone counts as no effect.
            DROPEFFECT chosen = effect & DROPEFFECT_SCROLL ? DROPEFFECT_NONE : effect;
            // OnDropEx goes first and is called even without an effect. Its answer of -1 means not
            // handled, and then OnDrop is asked, but only if there is an effect: with
            // DROPEFFECT_COPY, a TRUE from OnDrop answers copy and a FALSE answers none.
            DROPEFFECT result = m_target->OnDropEx(wnd, &m_object, chosen, Allowed(ev), m_point);
            if (result == static_cast<DROPEFFECT>(-1))
                result = chosen != DROPEFFECT_NONE && m_target->OnDrop(wnd, &m_object, chosen, m_point)
                             ? chosen
                             : DROPEFFECT_NONE;
            Answer(ev, result);
            m_target->m_data = nullptr;
            return true;
        }
        default: return false;
        }
    }

  private:
    // Found by handle on each use, so a destroyed window shows up as null and the calls to the
    // target are skipped.
    CWnd* Wnd() const { return CWnd::FromHandle(m_target->m_hWnd); }

    // Refreshes all that the target is told. It has to run before Scroll or Over in each event,
    // and the timer reuses the values of the last one.
    void Take(QDropEvent* ev) {
        m_object = COleDataObject(ev->mimeData());
        m_target->m_data = &m_object;
        QPoint at = ev->position().toPoint();
        m_point = CPoint(at.x(), at.y());
        m_keys = 0;
        Qt::MouseButtons buttons = ev->buttons();
        Qt::KeyboardModifiers mods = ev->modifiers();
        if (buttons & Qt::LeftButton) m_keys |= MK_LBUTTON;
        if (buttons & Qt::RightButton) m_keys |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton) m_keys |= MK_MBUTTON;
        if (mods & Qt::ShiftModifier) m_keys |= MK_SHIFT;
        if (mods & Qt::ControlModifier) m_keys |= MK_CONTROL;
        if (mods & Qt::AltModifier) m_keys |= MK_ALT;
    }

    DROPEFFECT Scroll() { return Wnd() ? m_target->OnDragScroll(Wnd(), m_keys, m_point) : DROPEFFECT_NONE; }

    // While the window scrolls, OnDragOver is not called and the scroll effect stands.
    DROPEFFECT Over() {
        DROPEFFECT effect = Scroll();
        if (!(effect & DROPEFFECT_SCROLL) && Wnd()) effect = m_target->OnDragOver(Wnd(), &m_object, m_keys, m_point);
        return effect;
    }

    void End() {
        m_repeat.stop();
        m_target->m_nTimerID = 0xFFFF;
    }

    static DROPEFFECT Allowed(const QDropEvent* ev) {
        Qt::DropActions actions = ev->possibleActions();
        return (actions & Qt::CopyAction ? DROPEFFECT_COPY : 0) | (actions & Qt::MoveAction ? DROPEFFECT_MOVE : 0) |
               (actions & Qt::LinkAction ? DROPEFFECT_LINK : 0);
    }

    static void Answer(QDropEvent* ev, DROPEFFECT effect) {
        // The scroll bit has no Qt counterpart and is dropped. If several effects remain, move
        // wins over copy and copy over link; scroll with copy becomes CopyAction, scroll alone
        // IgnoreAction.
        DROPEFFECT drop = effect & ~DROPEFFECT_SCROLL;
        Qt::DropAction action = drop & DROPEFFECT_MOVE   ? Qt::MoveAction
                                : drop & DROPEFFECT_COPY ? Qt::CopyAction
                                : drop & DROPEFFECT_LINK ? Qt::LinkAction
                                                         : Qt::IgnoreAction;
        ev->setDropAction(action);
        if (action == Qt::IgnoreAction) ev->ignore();
        else ev->accept();
    }

    COleDropTarget* m_target;
    QPointer<QWidget> m_client;
    COleDataObject m_object;
    CPoint m_point;
    DWORD m_keys = 0;
    DROPEFFECT m_effect = DROPEFFECT_NONE;
    QTimer m_repeat;
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd* wnd) {
    // A target serves one window at a time, so a second Register fails until Revoke has run.
    if (m_hWnd || !wnd || !wnd->ClientWidget()) return FALSE;
    m_hWnd = wnd->GetSafeHwnd();
    m_bridge = new OleDropBridge(this, wnd->ClientWidget());
    return TRUE;
}

// Deleting the bridge also ends its event filter and its timer. The fields are cleared, so calling
// this again, as the destructor may, does nothing.
void COleDropTarget::Revoke() {
    delete m_bridge.data();
    m_bridge = nullptr;
    m_hWnd = nullptr;
    m_data = nullptr;
}

// The defaults refuse every drag; a derived class overrides what it wants to accept.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }

void COleDropTarget::OnDragLeave(CWnd*) {}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }

DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) {
    return static_cast<DROPEFFECT>(-1);
}

// Control with Shift links, Control alone copies, and anything else moves, Shift alone included.
DROPEFFECT COleDropTarget::EffectOfKeys(DWORD keyState) {
    if ((keyState & MK_CONTROL) && (keyState & MK_SHIFT)) return DROPEFFECT_LINK;
    return keyState & MK_CONTROL ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

namespace {

// Whether the window's bar can move that way (-1 back, +1 on).
bool CanScroll(CWnd* wnd, int bar, int way) {
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    if (way == 0 || !wnd->GetScrollInfo(bar, &info, SIF_RANGE | SIF_POS | SIF_PAGE)) return false;
    // The far end comes from GetScrollLimit rather than from nMax of the range.
    return way < 0 ? info.nPos > info.nMin : info.nPos < wnd->GetScrollLimit(bar);
}

}  // namespace

DROPEFFECT COleDropTarget::OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point) {
    if (!wnd) return DROPEFFECT_NONE;
    CRect client;
    wnd->GetClientRect(client);
    CRect inner = client;
    // The scroll zone is the band between the two rectangles. With a client of 200 by 100 and an
    // inset of 10, x = 5 scrolls left and x = 190 scrolls right, as the right edge lies outside
    // the inner rectangle.
    inner.DeflateRect(nScrollInset, nScrollInset);
    int dx = 0, dy = 0;
    if (client.PtInRect(point) && !inner.PtInRect(point)) {
        dx = point.x < inner.left ? -1 : point.x >= inner.right ? 1 : 0;
        dy = point.y < inner.top ? -1 : point.y >= inner.bottom ? 1 : 0;
        // A bar already at its end does not count, so the drag is treated as an ordinary one
        // there.
        if (!CanScroll(wnd, SB_HORZ, dx)) dx = 0;
        if (!CanScroll(wnd, SB_VERT, dy)) dy = 0;
    }
    if (dx == 0 && dy == 0) {
        // Out of the scroll zone again: the drag starts over with the data it carries.
        if (m_nTimerID != 0xFFFF) {
            // Cleared before the call, so the restart happens once for each departure from the
            // zone.
            m_nTimerID = 0xFFFF;
            if (m_data) OnDragEnter(wnd, m_data, keyState, point);
        }
        return DROPEFFECT_NONE;
    }
    // Packs both directions into one number to compare with the last: left alone gives 0x0100,
    // right and down 0x0202. It never equals 0xFFFF.
    UINT direction = MAKEWORD(dx + 1, dy + 1);
    DWORD now = GetTickCount();
    // A new direction starts the longer first wait again, so merely crossing the edge does not
    // scroll.
    if (direction != m_nTimerID) {
        m_nTimerID = direction;
        m_dwLastTick = now;
        m_nScrollDelay = nScrollDelay;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32.
    if (now - m_dwLastTick >= m_nScrollDelay) {
        // The line codes have the same values for both bars, so the vertical names serve the
        // horizontal one too.
        if (dx) wnd->SendMessage(WM_HSCROLL, MAKEWPARAM(dx < 0 ? SB_LINEUP : SB_LINEDOWN, 0), 0);
        if (dy) wnd->SendMessage(WM_VSCROLL, MAKEWPARAM(dy < 0 ? SB_LINEUP : SB_LINEDOWN, 0), 0);
        m_dwLastTick = now;
        m_nScrollDelay = nScrollInterval;
    }
    // The scroll bit is set even while the first wait still runs, which keeps the bridge from
    // calling OnDragOver in the zone.
    return DROPEFFECT_SCROLL | EffectOfKeys(keyState);
}
