/*
 * Paints a push button in nested layers: a standard frame as a thin ring, a solid face inside it,
 * and the caption on top. Windows asks for each drawing through DrawItem, which the owner-draw
 * style set on attaching makes possible. The device context is only lent, so text colour,
 * background mode and clipping are put back.
 */
#include "widgets/CColoredButton.h"

#include "platform/mfc/FrameControls.h"

void CColoredButton::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    // The button type is a number in the low style bits, not a set of flags, so the old type must
    // be removed before the new one is added.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CColoredButton::DrawItem(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;

    CRect frame = item->rcItem;
    frame.DeflateRect(2, 2);
    CBrush shadow;
    shadow.CreateSolidBrush(::GetSysColor(COLOR_3DDKSHADOW));
    dc->FrameRect(&frame, &shadow);

    CRect inner = item->rcItem;
    // Leaves a ring 2 pixels wide: an 80 by 24 button has a 76 by 20 frame and a 72 by 16 face.
    inner.DeflateRect(4, 4);
    // The push-button frame only shows in the ring around the coloured face.
    const int saved = dc->SaveDC();
    dc->ExcludeClipRect(&inner);
    dc->DrawFrameControl(&frame, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0u) | (disabled ? DFCS_INACTIVE : 0u));
    // Lifts the exclusion again; otherwise the fill of the face would be clipped away.
    dc->RestoreDC(saved);
    dc->FillSolidRect(&inner, m_crColor == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_BTNFACE) : m_crColor);

    const CString caption = GetWindowText();
    if (caption.IsEmpty()) return;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect text = inner;
    // The text is centred, so widening its box by 2 moves it by half of that.
    if (pressed) text.right += 2, text.bottom += 2;  // the caption moves by one pixel
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    COLORREF oldColour;
    // The engraved look of disabled text: a light copy one pixel down and right, then the grey
    // text over it. The order matters, and oldColour must come from the first SetTextColor, as the
    // second would return the highlight colour.
    if (disabled) {
        oldColour = dc->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        CRect raised = text;
        raised.OffsetRect(1, 1);
        dc->DrawText(caption, &raised, format);
        dc->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
    } else {
        oldColour = dc->SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    }
    dc->DrawText(caption, &text, format);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
