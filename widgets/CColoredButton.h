#pragma once
#include "platform/mfc/CDC.h"
#include "platform/mfc/Controls.h"

// A push button whose face is filled with a colour of its own inside a standard push-button
// frame, so that it sits on a coloured page without looking out of place.
class CColoredButton : public CButton {
  public:
    CColoredButton() = default;

    // -1 (the default) fills with the standard button face colour.
    void SetColor(COLORREF colour) { m_crColor = colour; }
    COLORREF GetColor() const { return m_crColor; }
    // The page lends its brush; it stays the page's.
    void SetBrush(HBRUSH brush) { m_hBrush = brush; }
    HBRUSH GetBrush() const { return m_hBrush; }

    void DrawItem(LPDRAWITEMSTRUCT item) override;

  protected:
    void PreSubclassWindow() override;

  private:
    COLORREF m_crColor = static_cast<COLORREF>(-1);
    HBRUSH m_hBrush = nullptr;
};
