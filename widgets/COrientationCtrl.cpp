/*
 * Shows one cell of a picture strip, picked from the rotation, mirror, flip and negative settings.
 * Each setter stores its value and invalidates the window if there is one, and OnPaint then asks
 * GetCell what to copy.
 */
#include "widgets/COrientationCtrl.h"

BEGIN_MESSAGE_MAP(COrientationCtrl, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

COrientationCtrl::COrientationCtrl(UINT bitmapId) { m_bmStrip.LoadBitmap(bitmapId); }

void COrientationCtrl::SetRotation(int rotation) {
    // Kept within the four columns of the strip whatever the caller passes.
    const int turns = rotation == -1 ? m_nRotation + 1 : rotation;
    // The second modulo brings negative remainders into range: -5 gives -1, then 3. A quarter
    // further from 3 gives 4, then 0.
    m_nRotation = ((turns % 4) + 4) % 4;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void COrientationCtrl::SetMirror(bool mirror) {
    m_bMirror = mirror;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void COrientationCtrl::SetNegative(bool negative) {
    m_bNegative = negative;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void COrientationCtrl::SetFlip(bool flip) {
    m_bFlip = flip;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

CPoint COrientationCtrl::GetCell() const {
    int column = m_nRotation, row = 0;
    if (m_bFlip) column = (column + 2) % 4;  // a flipped mirror image is the picture half turned
    // Mirror and flip together cancel the mirroring and leave a half turn. Rotation 1 with flip
    // and negative gives column 3, row 3.
    if (m_bMirror != m_bFlip) row = 2;
    if (m_bNegative) ++row;
    return {column, row};
}

void COrientationCtrl::OnPaint() {
    CPaintDC dc(this);
    if (!HasPictures()) return;
    CDC strip;
    if (!strip.CreateCompatibleDC(&dc)) return;
    CBitmap* old = strip.SelectObject(&m_bmStrip);
    CRect client;
    GetClientRect(&client);
    const CPoint cell = GetCell();
    // Centred in the control; column 3 starts at pixel 147 of the strip.
    dc.BitBlt((client.Width() - kCell) / 2, (client.Height() - kCell) / 2, kCell, kCell, &strip, cell.x * kPitch,
              cell.y * kPitch, SRCCOPY);
    strip.SelectObject(old);
}
