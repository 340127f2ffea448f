#pragma once
#include <vector>

#include "widgets/CEnTabCtrl.h"

#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000u
#endif

// Tabs with a colour each, outlined in white over a page area filled in the default colour.
class QPMTabCtrl : public CEnTabCtrl {
  public:
    using CEnTabCtrl::CEnTabCtrl;

    // Index -1 sets the default colour; another index that tab's own colour (the array grows,
    // new entries without a colour of their own). False for an index below -1.
    bool SetTabColor(COLORREF colour, int index);
    // The tab takes the default colour again; entries without a colour at the end are dropped.
    void ClearTabColor(int index);
    COLORREF GetDefaultColor() const { return m_crDefault; }
    const std::vector<COLORREF>& GetTabColors() const { return m_tabColors; }
    // The tab's own colour or the default, darkened by 0.9 for an unselected tab.
    virtual COLORREF TabFaceColorAt(int index, bool selected) const;
    const CRect& GetPageRect() const { return m_rectPage; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void PaintPageFrame(LPDRAWITEMSTRUCT item) override;
    void PaintTabEdges(LPDRAWITEMSTRUCT item) override;

  private:
    // The rectangle DrawItem and PaintTabEdges work on: the tab's own.
    CRect TabRect(const DRAWITEMSTRUCT& item) const;
    void InvalidateTab(int index);

    COLORREF m_crDefault = RGB(192, 192, 192);
    std::vector<COLORREF> m_tabColors;
    CRect m_rectPage;
};
