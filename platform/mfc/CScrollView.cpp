/*
 * Scrolls a view larger than its window. The position has no field of its own: it lives in the
 * scroll bars, and drawing, scrolling and resizing read it back from them. Scroll codes, the wheel
 * and ScrollToPosition all become an offset for OnScrollBy, which bounds the target, moves the
 * picture and then sets the bars. SetScrollSizes has to come first, since the bars' ranges and the
 * steps derive from the total.
 */
#include "platform/mfc/CScrollView.h"

#include <QWidget>
#include <algorithm>

#include "platform/mfc/SystemMetrics.h"

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_SIZE()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    m_mapMode = mapMode;
    m_total = total;
    m_page = page;
    // Each axis falls back by itself, the page before the line that derives from it: a total
    // height of 2000 gives a page of 200 and a line of 20.
    if (m_page.cx == 0) m_page.cx = m_total.cx / 10;
    if (m_page.cy == 0) m_page.cy = m_total.cy / 10;
    m_line = line;
    if (m_line.cx == 0) m_line.cx = m_page.cx / 10;
    if (m_line.cy == 0) m_line.cy = m_page.cy / 10;
    UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
    mapMode = m_mapMode;
    total = m_total;
    page = m_page;
    line = m_line;
}

CPoint CScrollView::GetDeviceScrollPosition() const { return {GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)}; }

void CScrollView::ScrollToPosition(POINT point) {
    CPoint now = GetDeviceScrollPosition();
    OnScrollBy(CSize(point.x - now.x, point.y - now.y));
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo*) {
    CPoint at = GetDeviceScrollPosition();
    // The negative origin brings the scrolled point to the top-left corner: at position (0, 50), a
    // point drawn at y 50 lands at 0.
    if (dc) dc->SetViewportOrg(-at.x, -at.y);
}

// A bar appears only when the view does not fit along its side; the other bar's room counts.
void CScrollView::UpdateBars() {
    QWidget* widget = ClientWidget();
    // OnSize calls this too, so the flag turns away a size message that arrives while the bars are
    // being set.
    if (!widget || m_insideUpdate) return;
    m_insideUpdate = true;
    QSize full = widget->size();
    int extent = GetSystemMetrics(SM_CXVSCROLL);
    bool needV = m_total.cy > full.height();
    bool needH = m_total.cx > full.width() - (needV ? extent : 0);
    // The horizontal bar takes height, which can call for the vertical one: with a bar of 16, a
    // total of 300 by 95 in a 200 by 100 window overflows only sideways at first, but 95 exceeds
    // the 84 left.
    if (needH && !needV) needV = m_total.cy > full.height() - extent;
    CSize client(full.width() - (needV ? extent : 0), full.height() - (needH ? extent : 0));
    CPoint before = GetDeviceScrollPosition();
    struct Axis {
        int bar;
        bool need;
        int total, client;
    } axes[] = {{SB_HORZ, needH, m_total.cx, client.cx}, {SB_VERT, needV, m_total.cy, client.cy}};
    for (const Axis& a : axes) {
        // An axis that fits gets a page as long as its whole range, which leaves it nothing to
        // scroll.
        int page = a.need ? std::max(a.client, 1) : std::max(a.total, 1);
        SCROLLINFO info{
            sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, std::max(a.total - 1, 0), static_cast<UINT>(page), 0, 0};
        SetScrollInfo(a.bar, &info);
    }
    // A position beyond the new limits comes back to them; what shows moves with it.
    CPoint after = GetDeviceScrollPosition();
    if (after != before) ScrollWindow(before.x - after.x, before.y - after.y);
    m_insideUpdate = false;
}

void CScrollView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

BOOL CScrollView::OnScroll(UINT code, UINT pos, BOOL doScroll) {
    CPoint at = GetDeviceScrollPosition();
    CPoint to = at;
    struct Axis {
        UINT code;
        int bar;
        LONG* value;
        int line, page;
    } axes[] = {{LOBYTE(code), SB_HORZ, &to.x, m_line.cx, m_page.cx},
                {HIBYTE(code), SB_VERT, &to.y, m_line.cy, m_page.cy}};
    for (const Axis& a : axes) {
        switch (a.code) {
        case SB_LINEUP: *a.value -= a.line; break;
        case SB_LINEDOWN: *a.value += a.line; break;
        case SB_PAGEUP: *a.value -= a.page; break;
        case SB_PAGEDOWN: *a.value += a.page; break;
        case SB_TOP: *a.value = 0; break;
        case SB_BOTTOM: *a.value = GetScrollLimit(a.bar); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The 16 bits of the message may not hold the whole position; the bar does.
            SCROLLINFO info{};
            *a.value = GetScrollInfo(a.bar, &info, SIF_TRACKPOS) ? info.nTrackPos : static_cast<LONG>(pos);
            break;
        }
        default: break;
        }
    }
    return OnScrollBy(CSize(to.x - at.x, to.y - at.y), doScroll);
}

BOOL CScrollView::OnScrollBy(CSize size, BOOL doScroll) {
    CPoint at = GetDeviceScrollPosition();
    CPoint to(std::clamp<int>(at.x + size.cx, 0, GetScrollLimit(SB_HORZ)),
              std::clamp<int>(at.y + size.cy, 0, GetScrollLimit(SB_VERT)));
    if (to == at) return FALSE;
    if (doScroll) {
        // The picture moves against the position: going from 10 to 30 shifts it by -20.
        ScrollWindow(at.x - to.x, at.y - to.y);
        if (to.x != at.x) SetScrollPos(SB_HORZ, to.x);
        if (to.y != at.y) SetScrollPos(SB_VERT, to.y);
    }
    return TRUE;
}

// Three lines a notch, along the vertical bar when there is one.
BOOL CScrollView::OnMouseWheel(UINT, short delta, CPoint) {
    // Multiplying before dividing keeps part notches: with a notch of 120, a delta of 40 gives -1
    // line, towards the top, where dividing first would give 0.
    int lines = -delta * 3 / WHEEL_DELTA;
    bool vertical = GetScrollLimit(SB_VERT) > 0;
    return OnScrollBy(vertical ? CSize(0, lines * m_line.cy) : CSize(lines * m_line.cx, 0));
}
