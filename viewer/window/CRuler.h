#pragma once

#include "core/ui/PResolution.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/GdiObjects.h"

class CDC;

// A ruler beside the image: labelled main ticks whose spacing follows the zoom, fine ticks in
// a pattern of the unit and the spacing, 0 at the image's origin and an inverted mark under
// the mouse. A right click offers the six units.
class CRuler : public CWnd {
  public:
    static constexpr int kNone = -2147483647 - 1;

    // orientation 1: horizontal; anything else: vertical.
    explicit CRuler(int orientation);
    // Registers the class "ZRULER" once and makes the child window, then its font.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent);

    void SetUnits(int unit);
    void SetZoom(double zoom);
    void SetResolution(const PResolution& resolution);
    void SetOriginScreenPos(int x, int y);
    // x kNone removes the mark.
    void SetCursorPos(int x, int y);

    bool IsHorizontal() const { return m_nOrientation == 1; }
    int GetUnit() const { return m_displayRes.GetUnit(); }
    double GetZoom() const { return m_dZoom; }
    CPoint GetOrigin() const { return m_ptOrigin; }

    // The unit of a unit command (1225 to 1230), 0 for another id.
    static int UnitOfCommand(UINT id);

  protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnRButtonUp(UINT flags, CPoint p);
    void OnUnitCommand(UINT id);
    DECLARE_MESSAGE_MAP()

  private:
    void DrawMark(CDC& dc) const;
    void DrawMark();
    void DrawFineTicks(CDC& dc, int start, int length, const char* pattern, const CRect& client) const;

    int m_nOrientation;
    CFont m_font;
    PResolution m_displayRes{1.0, 0};
    PResolution m_imageRes{1.0, 0};
    double m_dZoom = 1.0;
    CPoint m_ptOriginScreen{0, 0};
    CPoint m_ptOrigin{0, 0};
    CPoint m_ptCursor{kNone, kNone};
};
