/*
 * Reads and sets where a window lies, through free functions on handles and CWnd methods that
 * forward to them. Each call resolves the handle to a widget and fails when there is none. While a
 * window is minimized or maximized its geometry no longer tells its normal rectangle, so
 * PlacementTracker stores that in a widget property, which NormalRect falls back on and
 * SetWindowPlacement writes. Top-level windows are also fitted to a screen when a placement is
 * applied.
 */
#include "platform/mfc/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "platform/mfc/CWnd.h"

namespace {

const char kNormalProperty[] = "tess_mfc_normal_rect";
constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// Records the rectangle of the normal state while the window is in it, and as it leaves it
// (before the widget itself has moved to its new state).
class PlacementTracker : public QObject {
  public:
    // A child of the widget it filters, so it is deleted with it.
    explicit PlacementTracker(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* widget = static_cast<QWidget*>(watched);
        bool normal = false;
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize: normal = !(widget->windowState() & kNotNormal); break;
        case QEvent::WindowStateChange:
            // windowState() already gives the new state here, so the event's old state decides
            // whether the geometry still is the normal one.
            normal = !(static_cast<QWindowStateChangeEvent*>(e)->oldState() & kNotNormal);
            break;
        default: break;
        }
        if (normal) widget->setProperty(kNormalProperty, widget->geometry());
        return false;
    }
};

// Qt's own normalGeometry() serves top-level windows; a child relies on the tracked property. If
// neither is known, the current geometry has to do.
QRect NormalRect(const QWidget* w) {
    if (!(w->windowState() & kNotNormal)) return w->geometry();
    if (w->isWindow() && w->normalGeometry().isValid()) return w->normalGeometry();
    QVariant kept = w->property(kNormalProperty);
    return kept.isValid() ? kept.toRect() : w->geometry();
}

QWidget* WidgetOf(HWND hwnd) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetWidget() : nullptr;
}

}  // namespace

// Only the addresses of these objects matter: CWnd::SetWindowPos compares insertAfter with them to
// choose a z-order constant.
const CWnd CWnd::wndTop;
const CWnd CWnd::wndBottom;
const CWnd CWnd::wndTopMost;
const CWnd CWnd::wndNoTopMost;

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !placement) return FALSE;
    Qt::WindowStates state = w->windowState();
    placement->length = sizeof(WINDOWPLACEMENT);
    // Both states at once mean the window was minimized while maximized, and restoring it should
    // maximize it again.
    placement->flags = (state & Qt::WindowMinimized) && (state & Qt::WindowMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
    placement->showCmd = (state & Qt::WindowMinimized)                            ? SW_SHOWMINIMIZED
                         : (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? SW_SHOWMAXIMIZED
                                                                                  : SW_SHOWNORMAL;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    QRect r = NormalRect(w);
    // RECT edges are exclusive while QRect::right() is inclusive, so the edges are sums: left 10
    // and width 100 give 110, where right() would say 109.
    placement->rcNormalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    QWidget* w = WidgetOf(hwnd);
    if (!w || !placement) return FALSE;
    const RECT& n = placement->rcNormalPosition;
    QRect rect(n.left, n.top, std::max<int>(n.right - n.left, 0), std::max<int>(n.bottom - n.top, 0));
    if (w->isWindow()) rect = tess_mfc::FitToScreen(rect);
    // Leaves the special state first, so that the rectangle becomes the normal geometry to which a
    // window maximized below can return.
    if (w->windowState() & kNotNormal) w->setWindowState(w->windowState() & ~kNotNormal);
    w->setGeometry(rect);
    // Stored directly because a hidden widget gets its move and resize events only when shown,
    // perhaps already maximized.
    w->setProperty(kNormalProperty, rect);
    switch (placement->showCmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case 7:  // SW_SHOWMINNOACTIVE
        w->showMinimized();
        break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    default: w->show(); break;
    }
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    QWidget* w = WidgetOf(hwnd);
    if (!w) return FALSE;
    if (w->isWindow()) {
        // A window of its own is placed by its frame, as GetWindowRect gives it: the position
        // is the frame's, the size the frame's with its decorations; a dialog of a fixed size
        // takes the new one.
        const QSize decorations = w->frameGeometry().size() - w->geometry().size();
        if (!(flags & SWP_NOMOVE) && w->frameGeometry().topLeft() != QPoint(x, y)) w->move(x, y);
        // An outer size of 400 by 300 with decorations of 8 by 30 leaves 392 by 270 for the
        // widget; a size smaller than the decorations ends at zero.
        const QSize size = (QSize(cx, cy) - decorations).expandedTo(QSize(0, 0));
        if (!(flags & SWP_NOSIZE) && size != w->size()) {
            // resize() is bounded by the minimum and maximum size, so a fixed size has to be
            // changed itself.
            if (w->minimumSize() == w->maximumSize()) w->setFixedSize(size);
            w->resize(size);
        }
    } else {
        // Position and size are gathered first and applied in one step; a part whose flag excludes
        // it keeps its present value.
        QRect r = w->geometry();
        if (!(flags & SWP_NOMOVE)) r.moveTopLeft(QPoint(x, y));
        if (!(flags & SWP_NOSIZE)) r.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
        if (r != w->geometry()) w->setGeometry(r);
    }
    if (!(flags & SWP_NOZORDER)) {
        // HWND_TOPMOST is just a raise here, and does not keep the window above others raised
        // later.
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) w->raise();
        else if (insertAfter == HWND_BOTTOM) w->lower();
        else if (QWidget* above = WidgetOf(insertAfter);
                 above && above != w && above->parentWidget() == w->parentWidget())
            w->stackUnder(above);
    }
    // Comes after placing and stacking, so the window appears where it belongs. With both flags
    // given, hiding wins.
    if (flags & SWP_SHOWWINDOW) w->show();
    if (flags & SWP_HIDEWINDOW) w->hide();
    return TRUE;
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const { return ::GetWindowPlacement(m_hWnd, placement); }

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement) { return ::SetWindowPlacement(m_hWnd, placement); }

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    HWND after = insertAfter == &wndBottom                          ? HWND_BOTTOM
                 : insertAfter == &wndTopMost                       ? HWND_TOPMOST
                 : insertAfter == &wndNoTopMost                     ? HWND_NOTOPMOST
                 : insertAfter == nullptr || insertAfter == &wndTop ? HWND_TOP
                                                                    : insertAfter->m_hWnd;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

namespace tess_mfc {

QRect FitToScreen(const QRect& r) {
    QScreen* screen = nullptr;
    int most = 0;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(r);
        // Needs an overlap greater than zero, so a rectangle off every screen falls through to the
        // primary one; on a tie the first screen stays.
        if (common.width() * common.height() > most) most = common.width() * common.height(), screen = s;
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return r;
    const QRect area = screen->availableGeometry();
    QRect out(r.topLeft(), r.size().boundedTo(area.size()));
    // The size was bounded first, as std::clamp needs a lower limit no greater than the upper. On
    // an area from 0 to 1919, a window 800 wide at 1500 moves to 1919 + 1 - 800 = 1120.
    out.moveLeft(std::clamp(out.left(), area.left(), area.right() + 1 - out.width()));
    out.moveTop(std::clamp(out.top(), area.top(), area.bottom() + 1 - out.height()));
    return out;
}

void TrackPlacement(QWidget* widget) {
    if (widget) new PlacementTracker(widget);
}

}  // namespace tess_mfc
