#pragma once

#include "platform/mfc/GeometryTypes.h"
#include "platform/mfc/mfc_messages.h"

class CDC;
class CWnd;

// A measuring rectangle: what it measures in image pixels, the same in scaled pixels, and
// where it is drawn and hit in client pixels. Eight grips (corners, then the middles of the
// sides) resize it and its inside moves it, always within the limits and at least three image
// pixels wide and high. The selected one is drawn dotted with a phase that marches.
class ZCropRect {
  public:
    static constexpr int kGripSize = 3;
    static constexpr int kMinSize = 3;  // image pixels
    static constexpr int kInside = 8;
    static constexpr int kPhases = 6;

    ZCropRect(const CRect& image, const CRect& scaled, const CRect& client)
        : m_rImage(image), m_rScaled(scaled), m_rClient(client) {}
    virtual ~ZCropRect() = default;

    // Loads the grip cursors once for the program; false when one is missing.
    static bool LoadCursors();

    // -1 outside the client rectangle, a grip 0 to 7, or kInside.
    int HitTest(CPoint client) const;
    // Whether grip g exists for the present client rectangle, and its square.
    bool HasGrip(int grip) const;
    CRect GripRect(int grip) const;
    void Draw(CDC& dc, bool selected) const;
    void BeginDrag(int part, CPoint image, const CRect& limits);
    void Drag(CPoint image);
    // For the client area (hit-test code 1): the cursor of the part under the pointer; false
    // when it is over none.
    bool SetCursorFor(CWnd* wnd, UINT hit) const;
    static bool SetPartCursor(int part);
    // The shared phase of the marching dots, 0 to 5.
    static void AdvanceBlink();
    static int BlinkPhase();

    CRect m_rImage;
    CRect m_rScaled;
    CRect m_rClient;
    bool m_bGrips = true;

  private:
    int m_nDragPart = -1;
    CRect m_rDragStart;
    CPoint m_ptDragStart;
    CRect m_rLimits;
};
