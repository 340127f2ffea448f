#pragma once

#include "platform/mfc/CControlBar.h"
#include "platform/mfc/GdiObjects.h"

// The program's dockable tool bar: once it floats, its frame shows no close box and no system
// menu, so that the user cannot lose it; it may have a solid background colour. Given a
// PNGImageList (before it is first painted) it paints each button with the full-colour picture
// whose index is the button's data word, from the hot list while the mouse is over it.
class CNoXToolbar : public CToolBar {
  public:
    CNoXToolbar() = default;

    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  RECT borders = {0, 0, 0, 0}, UINT id = AFX_IDW_TOOLBAR);
    void SetBackgroundColor(int red, int green, int blue);
    bool HasBackground() const { return m_bBackground; }
    // Run on every layout of the bar: a floating bar's frame loses its close box.
    virtual CSize CalcDynamicLayout(int length, DWORD mode);

  protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

  private:
    void PaintButton(const NMCUSTOMDRAW& draw);

    bool m_bBackground = false;
    bool m_bImageListExamined = false;
    bool m_bPNGImageList = false;
    CBrush m_brBackground;
};
