/*
 * Keeps one colour per tab index and paints the tabs, their white edges and the page area from
 * them. CLR_DEFAULT marks an entry without its own colour, which TabFaceColorAt resolves to the
 * default at paint time. PaintPageFrame stores the page rectangle that DrawItem reads for the
 * first tab, so the frame must be painted before that tab.
 */
#include "widgets/QPMTabCtrl.h"

bool QPMTabCtrl::SetTabColor(COLORREF colour, int index) {
    if (index < -1) return false;
    if (index == -1) {
        m_crDefault = colour;
        return true;
    }
    // Setting index 5 on two entries grows the array to six, with 2 to 4 left at CLR_DEFAULT.
    if (static_cast<size_t>(index) >= m_tabColors.size())
        m_tabColors.resize(static_cast<size_t>(index) + 1, CLR_DEFAULT);
    m_tabColors[static_cast<size_t>(index)] = colour;
    InvalidateTab(index);
    return true;
}

void QPMTabCtrl::ClearTabColor(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_tabColors.size()) return;
    // Entries are found by position, so one cleared in the middle stays as a marker; only the tail
    // is trimmed.
    m_tabColors[static_cast<size_t>(index)] = CLR_DEFAULT;
    while (!m_tabColors.empty() && m_tabColors.back() == CLR_DEFAULT) m_tabColors.pop_back();
    InvalidateTab(index);
}

void QPMTabCtrl::InvalidateTab(int index) {
    CRect rect;
    // Colours may be set before the window or the tab exists; then there is nothing to repaint.
    if (GetSafeHwnd() && GetItemRect(index, &rect)) InvalidateRect(&rect);
}

COLORREF QPMTabCtrl::TabFaceColorAt(int index, bool selected) const {
    COLORREF colour = m_crDefault;
    if (index >= 0 && static_cast<size_t>(index) < m_tabColors.size() &&
        m_tabColors[static_cast<size_t>(index)] != CLR_DEFAULT)
        colour = m_tabColors[static_cast<size_t>(index)];
    return selected ? colour : DarkenColor(colour, 0.9);
}

// Filling and outlining share this rectangle so that they line up. An item from 0 to 20 becomes 2
// to 18 when selected and 0 to 22 otherwise.
CRect QPMTabCtrl::TabRect(const DRAWITEMSTRUCT& item) const {
    CRect rect = item.rcItem;
    if (item.itemState & ODS_SELECTED) {
        rect.top += 2;
        rect.bottom -= 2;
    } else {
        rect.bottom += 2;
    }
    return rect;
}

void QPMTabCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    const int index = static_cast<int>(item->itemID);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    CRect rect = TabRect(*item);
    if (index == 0) rect.left = m_rectPage.left;
    dc->FillSolidRect(&rect, TabFaceColorAt(index, selected));
    char label[104];
    const CSize fitted = FittedLabel(index, dc, rect.Width(), label);
    // Without DT_VCENTER the text starts at the top of the rectangle, so this offset alone sets
    // its height: a label 16 high starts 8 lower.
    rect.top += fitted.cy / 2;
    dc->SetTextColor(TabLabelColor(selected));
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(label, &rect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
}

void QPMTabCtrl::PaintPageFrame(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    m_rectPage = item->rcItem;
    const CRect& r = m_rectPage;
    dc->FillSolidRect(&r, m_crDefault);
    const COLORREF white = RGB(255, 255, 255);
    // The edges go on after the fill, which would otherwise cover them. Right and bottom are
    // exclusive, hence the minus 1.
    dc->FillSolidRect(r.left, r.top, 1, r.Height(), white);        // left
    dc->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, white);  // bottom
    dc->FillSolidRect(r.right - 1, r.top, 1, r.Height(), white);   // right
    dc->FillSolidRect(r.left, r.top, r.Width(), 1, white);         // top
}

void QPMTabCtrl::PaintTabEdges(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect rect = TabRect(*item);
    if (item->itemID == 0) rect.left -= 2;
    const COLORREF white = RGB(255, 255, 255);
    dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), white);       // up the left edge
    dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, white);        // across the top
    dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), white);  // down the right edge
    // The selected tab opens onto the page area.
    if (item->itemState & ODS_SELECTED)
        dc->FillSolidRect(rect.left + 1, rect.bottom - 1, rect.Width() - 2, 1, m_crDefault);
}
