#pragma once
#include "platform/mfc/CDC.h"
#include "platform/mfc/Controls.h"

#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#endif

// A tab control that can paint its tabs and page frame itself. Owner-draw modes: 0 the system
// draws everything; 1 the tabs are owner-drawn (the system asks DrawItem for each); 2 the
// control paints tabs and page frame itself through the virtual operations below.
class CBaseTabCtrl : public CTabCtrl {
  public:
    explicit CBaseTabCtrl(int ownerDrawMode = 0) : m_nDrawMode(ownerDrawMode) {}

    // False for a mode above 2 (nothing changes).
    bool SetOwnerDrawMode(int mode);
    int GetOwnerDrawMode() const { return m_nDrawMode; }
    // CLR_NONE: the system's button face.
    void SetBackColor(COLORREF colour);
    COLORREF GetBackColor() const { return m_crBack; }

    // The record of DrawItem, with the page area as its rectangle.
    virtual void PaintPageFrame(LPDRAWITEMSTRUCT) {}
    virtual void PaintTabEdges(LPDRAWITEMSTRUCT) {}
    virtual COLORREF TabFaceColor(bool selected) const;
    virtual COLORREF TabLabelColor(bool selected) const;

  protected:
    void PreSubclassWindow() override;
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    // The background colour, the button face for CLR_NONE.
    COLORREF BackOrFace() const;
    // A drawing record for item over rect.
    DRAWITEMSTRUCT ItemRecord(CDC* dc, int item, bool selected, const RECT& rect) const;

    COLORREF m_crBack = CLR_NONE;
    int m_nDrawMode;

    DECLARE_MESSAGE_MAP()
};
