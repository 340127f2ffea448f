/*
 * Keeps the range, page and position of a window's two scroll bars in m_bars and mirrors them into
 * Qt bars laid over the edges of the client widget. A window's calls go through CWnd to Set, which
 * clamps and stores the values, shows or hides the bar and has Sync update the Qt widget. The
 * user's clicks and drags come back through OnAction and OnReleased as WM_HSCROLL or WM_VSCROLL,
 * and the window answers by setting a position. The free functions at the end do the same by
 * window handle.
 */
#include "platform/mfc/ScrollBars.h"

#include <QEvent>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "platform/mfc/CWnd.h"
#include "platform/mfc/SystemMetrics.h"

namespace tess_mfc {

// The filter on the client widget lets the bars follow its size; eventFilter lays them out again
// on each resize.
WindowScrollBars::WindowScrollBars(CWnd* wnd) : m_wnd(wnd) {
    if (QWidget* client = wnd->ClientWidget()) client->installEventFilter(this);
}

// The QPointers turn null when Qt has already deleted a bar along with the client widget, and
// deleting null does nothing.
WindowScrollBars::~WindowScrollBars() {
    for (Bar& b : m_bars) delete b.widget;
}

// Makes the Qt bar on first use and hands back the same one later. The answer is null while the
// window has no client widget, so callers test it.
QScrollBar* WindowScrollBars::Widget(int bar) {
    Bar& b = m_bars[bar];
    if (!b.widget && m_wnd->ClientWidget()) {
        b.widget = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, m_wnd->ClientWidget());
        b.widget->setFocusPolicy(Qt::NoFocus);  // the keys stay the window's
        b.widget->hide();
        QObject::connect(b.widget, &QAbstractSlider::actionTriggered, this,
                         [this, bar](int action) { OnAction(bar, action); });
        QObject::connect(b.widget, &QAbstractSlider::sliderReleased, this, [this, bar] { OnReleased(bar); });
    }
    return b.widget;
}

// The largest position: the last one whose page still lies in the range.
int WindowScrollBars::Limit(const Bar& b) const {
    // Range 0 to 99 with page 10 gives 99 - 9 = 90; page 0 gives 99. The outer max covers a page
    // larger than the range, as when the range shrinks to 0 to 4 under page 10: 4 - 9 = -5 becomes
    // 0.
    return std::max(b.min, b.max - std::max(static_cast<int>(b.page) - 1, 0));
}

// Only the fields named in the mask change, but the position is clamped on every call.
int WindowScrollBars::Set(int bar, const SCROLLINFO& info) {
    if (bar != SB_HORZ && bar != SB_VERT) return 0;
    Bar& b = m_bars[bar];
    // The range goes first, as the page is capped by it and the position by both. A maximum below
    // the minimum collapses to the minimum.
    if (info.fMask & SIF_RANGE) b.min = info.nMin, b.max = std::max(info.nMin, info.nMax);
    if (info.fMask & SIF_PAGE) b.page = std::min<UINT>(info.nPage, static_cast<UINT>(b.max - b.min + 1));
    if (info.fMask & SIF_POS) b.pos = info.nPos;
    // A new range or page can strand the old position: at 90 in 0 to 99, a page grown from 10 to
    // 20 lowers the limit to 80 and the position with it.
    b.pos = std::clamp(b.pos, b.min, Limit(b));
    // A change of position alone neither shows nor hides the bar. Page 10 over 0 to 9 needs no
    // bar, as 10 > 10 fails; over 0 to 10 it does.
    if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
        // A bar with nothing to scroll goes, or only greys when asked to stay.
        bool needed = b.page ? b.max - b.min + 1 > static_cast<int>(b.page) : b.max > b.min;
        if (needed || (info.fMask & SIF_DISABLENOSCROLL)) Show(bar, true);
        else Show(bar, false);
        // This follows Show because Show may be what creates the widget.
        if (b.widget) b.widget->setEnabled(needed);
    }
    Sync(bar);
    return b.pos;
}

// Fills just the fields the mask asks for; a bar other than SB_HORZ or SB_VERT leaves the record
// untouched.
bool WindowScrollBars::Get(int bar, SCROLLINFO* info) const {
    if ((bar != SB_HORZ && bar != SB_VERT) || !info) return false;
    const Bar& b = m_bars[bar];
    if (info->fMask & SIF_RANGE) info->nMin = b.min, info->nMax = b.max;
    if (info->fMask & SIF_PAGE) info->nPage = b.page;
    if (info->fMask & SIF_POS) info->nPos = b.pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.track;
    return true;
}

void WindowScrollBars::Show(int bar, bool show) {
    if (bar == SB_BOTH) {
        Show(SB_HORZ, show);
        Show(SB_VERT, show);
        return;
    }
    // Leaving early when nothing changes also ends the recursion when a WM_SIZE handler sets its
    // scroll info again; for that, shown is stored before the message goes out.
    if ((bar != SB_HORZ && bar != SB_VERT) || m_bars[bar].shown == show) return;
    m_bars[bar].shown = show;
    if (QScrollBar* w = Widget(bar)) w->setVisible(show);
    Layout();
    // The client area changed its size.
    CRect client;
    m_wnd->GetClientRect(client);
    m_wnd->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
}

bool WindowScrollBars::IsShown(int bar) const { return (bar == SB_HORZ || bar == SB_VERT) && m_bars[bar].shown; }

// One extent serves both bars: at 16 pixels with just the vertical bar shown, the result is 16 by
// 0.
QSize WindowScrollBars::Taken() const {
    int extent = GetSystemMetrics(SM_CXVSCROLL);
    return {m_bars[SB_VERT].shown ? extent : 0, m_bars[SB_HORZ].shown ? extent : 0};
}

// Without the null test, a null widget would match a bar that has not been made.
bool WindowScrollBars::IsBar(const QWidget* widget) const {
    return widget && (widget == m_bars[SB_HORZ].widget || widget == m_bars[SB_VERT].widget);
}

// In a 200 by 100 widget with both bars 16 thick, the vertical one is at x 184 and 84 high, the
// horizontal one at y 84 and 184 wide, leaving the corner free.
void WindowScrollBars::Layout() {
    QWidget* client = m_wnd->ClientWidget();
    if (!client) return;
    QSize size = client->size(), taken = Taken();
    if (QScrollBar* v = m_bars[SB_VERT].widget)
        v->setGeometry(size.width() - taken.width(), 0, taken.width(), size.height() - taken.height());
    if (QScrollBar* h = m_bars[SB_HORZ].widget)
        h->setGeometry(0, size.height() - taken.height(), size.width() - taken.width(), taken.height());
    for (Bar& b : m_bars)
        if (b.widget && b.shown) b.widget->raise();
}

void WindowScrollBars::Sync(int bar) {
    Bar& b = m_bars[bar];
    if (!b.widget) return;
    // Signals stay blocked so that an update made by the window is not announced as a change.
    QSignalBlocker quiet(b.widget);
    b.widget->setRange(b.min, Limit(b));
    b.widget->setPageStep(std::max<int>(static_cast<int>(b.page), 1));
    // A thumb being dragged stays under the pointer even if the window sets another position;
    // OnReleased syncs it afterwards.
    if (!b.widget->isSliderDown()) b.widget->setValue(b.pos);
}

void WindowScrollBars::OnAction(int bar, int action) {
    Bar& b = m_bars[bar];
    int code = -1;
    switch (action) {
    // The horizontal codes, such as SB_LINERIGHT, have the same values as these, so one switch
    // serves both bars.
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    if (code == SB_THUMBTRACK) {
        // The thumb follows the pointer; the position waits for the window.
        b.track = b.widget->sliderPosition();
        m_wnd->SendMessage(message, MAKEWPARAM(code, b.track), 0);
        return;
    }
    // Qt takes the slider position as the new value once this handler returns, so the step it has
    // already made is undone first.
    b.widget->setSliderPosition(b.pos);  // the window moves the bar, not the click
    m_wnd->SendMessage(message, MAKEWPARAM(code, 0), 0);
    m_wnd->SendMessage(message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

void WindowScrollBars::OnReleased(int bar) {
    Bar& b = m_bars[bar];
    UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
    m_wnd->SendMessage(message, MAKEWPARAM(SB_THUMBPOSITION, b.track), 0);
    m_wnd->SendMessage(message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    // If the window did not take up the dragged position, this returns the thumb to the stored
    // one.
    Sync(bar);
}

bool WindowScrollBars::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize && watched == m_wnd->ClientWidget()) Layout();
    // The event goes on to the client widget, which handles its own resize.
    return false;
}

}  // namespace tess_mfc

namespace {
// The const getters come through here too; they pass make as false, so that reading creates no
// bars.
tess_mfc::WindowScrollBars* BarsOf(const CWnd* wnd, bool make) {
    auto* self = const_cast<CWnd*>(wnd);
    return self->ScrollBars(make);
}
}  // namespace

tess_mfc::WindowScrollBars* CWnd::ScrollBars(bool make) {
    if (!m_scrollBars && make && ClientWidget()) m_scrollBars = std::make_unique<tess_mfc::WindowScrollBars>(this);
    return m_scrollBars.get();
}

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL) {
    tess_mfc::WindowScrollBars* bars = BarsOf(this, true);
    if (!bars || !info) return FALSE;
    // The clamped position Set returns is dropped here; GetScrollPos reads it.
    bars->Set(bar, *info);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
    if (!info) return FALSE;
    // The mask argument replaces whatever the caller had in fMask.
    info->fMask = mask;
    tess_mfc::WindowScrollBars* bars = BarsOf(this, false);
    if (bars) return bars->Get(bar, info);
    // Without bars the requested fields become 0, so the getters below still have defined values.
    if (mask & SIF_RANGE) info->nMin = info->nMax = 0;
    if (mask & SIF_PAGE) info->nPage = 0;
    if (mask & SIF_POS) info->nPos = 0;
    if (mask & SIF_TRACKPOS) info->nTrackPos = 0;
    return FALSE;
}

// Returns the position before the change. The new one may differ from pos: 500 with a limit of 90
// is stored as 90.
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
    int previous = GetScrollPos(bar);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(bar, &info, redraw);
    return previous;
}

int CWnd::GetScrollPos(int bar) const {
    SCROLLINFO info{};
    GetScrollInfo(bar, &info, SIF_POS);
    return info.nPos;
}

// The page is kept, while the position is clamped and the bar may appear or vanish.
void CWnd::SetScrollRange(int bar, int min, int max, BOOL redraw) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* min, int* max) const {
    SCROLLINFO info{};
    GetScrollInfo(bar, &info, SIF_RANGE);
    if (min) *min = info.nMin;
    if (max) *max = info.nMax;
}

// The same sum as WindowScrollBars::Limit, and 0 for a window without bars.
int CWnd::GetScrollLimit(int bar) const {
    SCROLLINFO info{};
    GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE);
    return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) {
    if (tess_mfc::WindowScrollBars* bars = BarsOf(this, true)) bars->Show(static_cast<int>(bar), show);
}

BOOL SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd || !info) return FALSE;
    // The member function takes a non-const record, so it gets a copy.
    SCROLLINFO copy = *info;
    return wnd->SetScrollInfo(bar, &copy, redraw);
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd && info && wnd->GetScrollInfo(bar, info, info->fMask);
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->SetScrollPos(bar, pos, redraw) : 0;
}

int GetScrollPos(HWND hwnd, int bar) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    return wnd ? wnd->GetScrollPos(bar) : 0;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd) return FALSE;
    wnd->ShowScrollBar(static_cast<UINT>(bar), show);
    return TRUE;
}
