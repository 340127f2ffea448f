#pragma once

#include <QImage>
#include <memory>

#include "platform/mfc/CWnd.h"

// The main window's client area behind the child windows: a solid colour (string 75, "r g b"),
// the logo centred below a band across the top, and a corner mark. The plug-in buttons live on
// it, so their commands go on to the main frame.
class CCustomMDIClient : public CWnd {
  public:
    static constexpr UINT kLogoImage = 857;
    static constexpr UINT kCornerImage = 907;
    static constexpr UINT kBandImage = 908;

    CCustomMDIClient();
    ~CCustomMDIClient() override;

    COLORREF GetFillColour() const { return m_fill; }
    // The colour of string 75, or 10, 10, 10 when it is missing, empty or not three numbers.
    static COLORREF FillColourFromStrings();

    BOOL OnCmdMsg(UINT id, int code, CCmdUI* ui) override;

  protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

  private:
    COLORREF m_fill;
    bool m_painted = false;
    std::unique_ptr<QImage> m_logo, m_corner, m_band;
};
