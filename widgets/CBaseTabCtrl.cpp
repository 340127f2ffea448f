/*
 * Lets a tab control be painted by the system, tab by tab, or wholly by itself. The mode is kept
 * in the object and mirrored in the window's owner-draw style, at once if the window exists and
 * otherwise when it is attached. In mode 2 a paint goes from the page frame to the unselected tabs
 * and then the selected one, handing each a record like the system's, so one DrawItem serves modes
 * 1 and 2.
 */
#include "widgets/CBaseTabCtrl.h"

BEGIN_MESSAGE_MAP(CBaseTabCtrl, CTabCtrl)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

bool CBaseTabCtrl::SetOwnerDrawMode(int mode) {
    if (mode > 2) return false;
    m_nDrawMode = mode;
    if (GetSafeHwnd()) {
        if (mode == 0) ModifyStyle(TCS_OWNERDRAWFIXED, 0);
        else ModifyStyle(0, TCS_OWNERDRAWFIXED);
        Invalidate();
    }
    return true;
}

void CBaseTabCtrl::SetBackColor(COLORREF colour) {
    m_crBack = colour;
    if (GetSafeHwnd()) Invalidate();
}

COLORREF CBaseTabCtrl::TabFaceColor(bool) const { return ::GetSysColor(COLOR_BTNFACE); }

COLORREF CBaseTabCtrl::TabLabelColor(bool) const { return ::GetSysColor(COLOR_WINDOWTEXT); }

COLORREF CBaseTabCtrl::BackOrFace() const { return m_crBack == CLR_NONE ? ::GetSysColor(COLOR_BTNFACE) : m_crBack; }

// Applies a mode chosen before there was a window to carry the style.
void CBaseTabCtrl::PreSubclassWindow() {
    CTabCtrl::PreSubclassWindow();
    if (m_nDrawMode != 0) ModifyStyle(0, TCS_OWNERDRAWFIXED);
}

// The record borrows the device context's handle, so it is valid only as long as dc is.
DRAWITEMSTRUCT CBaseTabCtrl::ItemRecord(CDC* dc, int item, bool selected, const RECT& rect) const {
    return DRAWITEMSTRUCT{ODT_TAB,
                          static_cast<UINT>(GetDlgCtrlID()),
                          static_cast<UINT>(item),
                          ODA_DRAWENTIRE,
                          selected ? ODS_SELECTED : 0u,
                          GetSafeHwnd(),
                          dc->GetSafeHdc(),
                          rect,
                          0};
}

// Around the tab row: the band above it, a strip at its left and the area right of the last
// tab, in the background colour; the rest is painted by the tabs and the page frame.
BOOL CBaseTabCtrl::OnEraseBkgnd(CDC* dc) {
    Default();
    CRect client;
    GetClientRect(&client);
    CRect tabs;
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect item;
        GetItemRect(i, &item);
        tabs.UnionRect(tabs, item);
    }
    // Taken before the rectangle is inflated; the strips below use the bare tab height plus 2.
    const int h = tabs.Height();
    tabs.InflateRect(2, 3);
    const COLORREF back = BackOrFace();
    dc->FillSolidRect(client.left, client.top, client.Width(), tabs.top - client.top, back);
    dc->FillSolidRect(client.left, client.top, 2, h + 2, back);
    // For tabs from x 2 to 150 the inflated width is 152, so the fill starts at 150, where the
    // last tab ends.
    const int right = client.left + tabs.Width() - 2;
    dc->FillSolidRect(right, client.top, client.right - right, h + 2, back);
    // Tells Windows that the background is done, so it is not erased again.
    return TRUE;
}

void CBaseTabCtrl::OnPaint() {
    if (m_nDrawMode != 2) {
        // In mode 1 too the system paints, and sends a draw request for each tab.
        Default();
        return;
    }
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect page = client;
    AdjustRect(FALSE, &page);
    CRect frame = client;
    // The frame starts 2 pixels above the page area, under the lower edge of the tabs; it is
    // painted first so that they cover it.
    frame.top = page.top - 2;
    DRAWITEMSTRUCT record = ItemRecord(&dc, 0, false, frame);
    PaintPageFrame(&record);

    const int selected = GetCurSel();
    // From last to first, so where neighbours overlap the left one ends on top. The selected tab
    // is left for the end, to lie over both its neighbours.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        if (i == selected) continue;
        CRect item;
        GetItemRect(i, &item);
        item.bottom -= 2;
        record = ItemRecord(&dc, i, false, item);
        DrawItem(&record);
        PaintTabEdges(&record);
    }
    if (selected >= 0) {
        CRect item;
        GetItemRect(selected, &item);
        // The selected tab stands out by its size: for an item from y 2 to 20 the others get 2 to
        // 18, this one 0 to 22.
        item.top -= 2;
        item.bottom += 2;
        record = ItemRecord(&dc, selected, true, item);
        DrawItem(&record);
        PaintTabEdges(&record);
    }
}
