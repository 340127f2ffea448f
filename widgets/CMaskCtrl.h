#pragma once
#include "platform/mfc/CDC.h"
#include "platform/mfc/Controls.h"

// The mask preview: fills its whole area with the mask's pattern cell, repeated across and down
// as it will be across the print. The owner renders the cell into m_bmMask and calls Refresh.
class CMaskCtrl : public CStatic {
  public:
    CMaskCtrl() = default;

    // Repaints the control and the part of its parent under it, so that a new pattern, or
    // none, replaces the old one completely.
    void Refresh();
    void SetInvert(bool invert);
    bool IsPainted() const { return m_bPainted; }

    // The 1-bit pattern cell (white colour 0, black colour 1); may be left empty.
    CBitmap m_bmMask;

  protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()

  private:
    bool m_bPainted = false;
    bool m_bInverted = false;
};
