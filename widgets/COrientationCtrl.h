#pragma once
#include "platform/mfc/CDC.h"
#include "platform/mfc/Controls.h"

// A 48 by 48 picture of the letter F as the page will come out: turned, mirrored and printed
// negative. The pictures come from a strip of 4 by 4 cells on a pitch of 49 pixels: column c
// turned by c quarter turns counter-clockwise; rows plain, negative, mirrored, mirrored negative.
class COrientationCtrl : public CStatic {
  public:
    static constexpr int kCell = 48;
    static constexpr int kPitch = 49;

    // The strip from the program's bitmap resource (nothing is shown when it is missing).
    explicit COrientationCtrl(UINT bitmapId);

    // -1 turns a quarter further; any other value is the number of quarter turns (modulo 4).
    void SetRotation(int rotation);
    void SetMirror(bool mirror);
    void SetNegative(bool negative);
    // Upside-down mirror image.
    void SetFlip(bool flip);
    int GetRotation() const { return m_nRotation; }

    // The strip's cell (column, row) for the current settings.
    CPoint GetCell() const;
    bool HasPictures() const { return m_bmStrip.GetSafeHandle() != nullptr; }

  protected:
    void OnPaint();

    DECLARE_MESSAGE_MAP()

  private:
    CBitmap m_bmStrip;
    int m_nRotation = 0;
    bool m_bNegative = false;
    bool m_bMirror = false;
    bool m_bFlip = false;
};
