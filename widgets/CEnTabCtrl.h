#pragma once
#include "widgets/CBaseTabCtrl.h"

// Flat tabs in shades of the background colour, tuned by look flags that all instances share.
class CEnTabCtrl : public CBaseTabCtrl {
  public:
    // Look flags.
    static constexpr int kUnselectedOnBackground = 0x01;  // unselected faces in the background colour
    static constexpr int kShadeFromBackground = 0x02;     // shades start from the background colour
    static constexpr int kLightSelected = 0x04;           // the selected face lightened by 1.4
    static constexpr int kGradientFaces = 0x08;           // vertical gradients above 15 bits per pixel
    static constexpr int kRaisedUnselected = 0x10;        // unselected tabs darkened and raised too

    using CBaseTabCtrl::CBaseTabCtrl;

    // flags when enable is set, else none, for every instance.
    static void SetLookFlags(bool enable, int flags);
    static int GetLookFlags();

    // factor clamped to 0..1; each component multiplied and truncated.
    static COLORREF DarkenColor(COLORREF colour, double factor);
    // factor at least 1; each component multiplied, truncated and capped at 255.
    static COLORREF LightenColor(COLORREF colour, double factor);
    // Shortens text in place, with an end ellipsis, to fit width on one line; its extent.
    static CSize FitLabel(char* text, CDC* dc, int width);

    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void PaintPageFrame(LPDRAWITEMSTRUCT item) override;
    void PaintTabEdges(LPDRAWITEMSTRUCT item) override;
    COLORREF TabFaceColor(bool selected) const override;
    COLORREF TabLabelColor(bool selected) const override;

  protected:
    void PreSubclassWindow() override;
    // S: the colour the shades start from.
    COLORREF ShadeStart() const;
    // The label of item, cut to 99 characters and fitted to width, into a buffer of 104 bytes
    // (room for the ellipsis); its extent.
    CSize FittedLabel(int item, CDC* dc, int width, char (&label)[104]) const;

  private:
    static int s_lookFlags;
};
