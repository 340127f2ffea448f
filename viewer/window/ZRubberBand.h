#pragma once

#include "platform/mfc/GeometryTypes.h"

class CDC;
class CZoomer;

// The band that the measuring and zoom tools drag open: an anchor corner where the press was
// and a moving corner under the pointer, in scaled pixels, drawn inverted so that drawing it
// again erases it exactly.
class ZRubberBand {
  public:
    bool Exists() const { return m_moving.y != kNone; }
    // Forgets the band without drawing.
    void Remove() { m_moving.y = kNone; }
    // A press: the anchor point and the band's anchor corner; no band yet.
    void Anchor(CPoint scaled);
    CPoint AnchorPoint() const { return m_anchorPoint; }

    // One move with the left button down (client point p, threshold factor k): false while no
    // band exists and the move stays within k drag distances. The first band captures the
    // mouse; the old band is erased, the new corners snap to pixel edges above zoom 1 and stay
    // on the image's scaled rectangle, the new band is drawn.
    bool Track(CZoomer& wnd, CPoint client, int k, const CRect& imageScaled);
    // Draws the outline on dc (or on the window's client area without one).
    void Draw(CZoomer& wnd, CDC* dc = nullptr) const;
    // The corners ordered so that left <= right and top <= bottom, in scaled pixels.
    CRect Ordered() const;

  private:
    static constexpr int kNone = -2147483647 - 1;
    CPoint m_moving{0, kNone};
    CPoint m_anchor;
    CPoint m_anchorPoint;
};
