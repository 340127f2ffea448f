/*
 * Gives the tabs a look built from a few colours. One set of static flags, shared by all controls
 * of the class, chooses the face colours; labels, edges and gradients are then shaded from the
 * faces, the tab background or the system colours. DrawItem fills the face and adds icon and
 * label, and the two Paint overrides add the edges when the base class paints the control itself.
 * Changing the flags repaints no window, so they are best set before the controls are made.
 */
#include "widgets/CEnTabCtrl.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/CImageList.h"

int CEnTabCtrl::s_lookFlags = 0;

namespace {

// Caps the result at 255 but not below zero; the callers' limits on the factor keep it from being
// negative.
BYTE Scaled(BYTE component, double factor) {
    return static_cast<BYTE>(std::min(255.0, static_cast<double>(component) * factor));
}

COLORREF Scaled(COLORREF colour, double factor) {
    return RGB(Scaled(GetRValue(colour), factor), Scaled(GetGValue(colour), factor), Scaled(GetBValue(colour), factor));
}

// A vertical gradient in bands two pixels high, as the tab faces are drawn.
void FillGradient(CDC* dc, const CRect& rect, COLORREF from, COLORREF to) {
    const int height = rect.Height();
    // From 200 to 100 over a height of 20, the band at y 10 gets 150 and the last, at y 18, gets
    // 110, so the end colour itself is not quite reached. A height of zero skips the loop and so
    // the division.
    auto step = [height](int start, int end, int y) { return start + (end - start) * y / height; };
    for (int y = 0; y < height; y += 2) {
        COLORREF band = RGB(step(GetRValue(from), GetRValue(to), y), step(GetGValue(from), GetGValue(to), y),
                            step(GetBValue(from), GetBValue(to), y));
        // With an odd height the last band is one pixel high.
        dc->FillSolidRect(rect.left, rect.top + y, rect.Width(), std::min(2, height - y), band);
    }
}

}  // namespace

void CEnTabCtrl::SetLookFlags(bool enable, int flags) { s_lookFlags = enable ? flags : 0; }

int CEnTabCtrl::GetLookFlags() { return s_lookFlags; }

COLORREF CEnTabCtrl::DarkenColor(COLORREF colour, double factor) {
    // Out-of-range factors are limited, so this cannot brighten, as LightenColor cannot darken.
    return Scaled(colour, std::clamp(factor, 0.0, 1.0));
}

COLORREF CEnTabCtrl::LightenColor(COLORREF colour, double factor) { return Scaled(colour, std::max(factor, 1.0)); }

CSize CEnTabCtrl::FitLabel(char* text, CDC* dc, int width) {
    CRect box(0, 0, width, 20);
    // DT_CALCRECT measures without drawing, and DT_MODIFYSTRING writes the shortened text back
    // into the buffer. DrawText may add up to four characters, for which the caller must leave
    // room.
    dc->DrawText(text, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX | DT_CALCRECT);
    return dc->GetTextExtent(text);
}

void CEnTabCtrl::PreSubclassWindow() {
    CBaseTabCtrl::PreSubclassWindow();
    // The flags are looked at here only for the style: turning them on later does not make an
    // existing window owner-drawn.
    if (s_lookFlags != 0) ModifyStyle(0, TCS_OWNERDRAWFIXED);
}

COLORREF CEnTabCtrl::ShadeStart() const {
    return (s_lookFlags & kShadeFromBackground) && m_crBack != CLR_NONE ? m_crBack : ::GetSysColor(COLOR_BTNFACE);
}

COLORREF CEnTabCtrl::TabFaceColor(bool selected) const {
    if (selected)
        return (s_lookFlags & kLightSelected) ? LightenColor(ShadeStart(), 1.4) : ::GetSysColor(COLOR_BTNFACE);
    // Raised tabs need a face that differs from the background, so that flag overrides this one.
    if ((s_lookFlags & kUnselectedOnBackground) && !(s_lookFlags & kRaisedUnselected)) return BackOrFace();
    // With a button face of 240 this gives 216; a light selected tab would get 240 * 1.4, capped
    // at 255.
    return DarkenColor(ShadeStart(), 0.9);
}

COLORREF CEnTabCtrl::TabLabelColor(bool selected) const {
    if (selected) return ::GetSysColor(COLOR_WINDOWTEXT);
    const bool fromBack = (s_lookFlags & (kUnselectedOnBackground | kShadeFromBackground)) && m_crBack != CLR_NONE;
    // Half the brightness of the colour behind the tab, so the label stays a shade of it and looks
    // weaker than the selected one.
    return DarkenColor(fromBack ? m_crBack : ::GetSysColor(COLOR_BTNFACE), 0.5);
}

CSize CEnTabCtrl::FittedLabel(int item, CDC* dc, int width, char (&label)[104]) const {
    // Zeroed so that a failed GetItem yields an empty label. Of the 104 characters 100 are offered
    // to it, and the other four are left for the ellipsis.
    std::memset(label, 0, sizeof label);
    TCITEM tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = label;
    tab.cchTextMax = 100;
    const_cast<CEnTabCtrl*>(this)->GetItem(item, &tab);
    return FitLabel(label, dc, width);
}

void CEnTabCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    const int index = static_cast<int>(item->itemID);
    const bool selected = index == GetCurSel();
    CRect rect = item->rcItem;
    // Matches the rectangles the base class hands over in mode 2. For an item from y 2 to 20 the
    // selected tab comes as 0 to 22 and is filled to 21; another comes as 2 to 18 and is filled to
    // 20.
    if (selected) rect.bottom -= 1;
    else rect.bottom += 2;

    const COLORREF face = TabFaceColor(selected);
    // At 15 bits per pixel or fewer, close shades cannot be told apart well, so the face is filled
    // with one colour.
    if ((s_lookFlags & kGradientFaces) && dc->GetDeviceCaps(BITSPIXEL) > 15)
        FillGradient(dc, rect, face, selected ? ::GetSysColor(COLOR_BTNFACE) : DarkenColor(ShadeStart(), 0.7));
    else dc->FillSolidRect(&rect, face);

    CRect text(rect.left + 3, rect.top + (selected ? 4 : 3), rect.right - 3, rect.bottom);
    TCITEM tab{};
    tab.mask = TCIF_IMAGE;
    CImageList* images = GetImageList();
    // A tab without an image has a negative index, and its label keeps the full width.
    if (images && GetItem(index, &tab) && tab.iImage >= 0) {
        images->Draw(dc, tab.iImage, text.TopLeft(), ILD_TRANSPARENT);
        text.left += 19;
    }
    char label[104];
    // Must follow the icon, since the width left for the label depends on it.
    FittedLabel(index, dc, text.Width(), label);
    dc->SetTextColor(TabLabelColor(selected));
    dc->SetBkMode(TRANSPARENT);
    // DT_NOPREFIX, as in the measuring, shows an ampersand as it is and keeps the drawn width
    // equal to the measured one.
    dc->DrawText(label, &text, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
}

void CEnTabCtrl::PaintPageFrame(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    const COLORREF face = TabFaceColor(false);
    dc->Draw3dRect(&item->rcItem, LightenColor(face, 1.5), DarkenColor(face, 0.75));
}

void CEnTabCtrl::PaintTabEdges(LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const CRect rect = item->rcItem;
    const COLORREF face = TabFaceColor(selected);
    const COLORREF light = LightenColor(face, 1.5), dark = DarkenColor(face, 0.75);
    if (selected || (s_lookFlags & kRaisedUnselected)) {
        // Undoes part of the base class's adjustment, so that the side lines end near the bottom
        // of the filled face.
        const int bottom = rect.bottom + (selected ? -1 : 1);
        dc->FillSolidRect(rect.left, rect.top, 1, bottom - rect.top, light);
        dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, light);
        // Starts one pixel lower to leave the top right corner to the light line.
        dc->FillSolidRect(rect.right - 1, rect.top + 1, 1, bottom - rect.top - 1, dark);
    } else {
        // Lies just outside the tab, on the right edge of a neighbour that touches it: a tab from
        // 50 to 100 draws at 49 and 99, so the two share one separator.
        dc->FillSolidRect(rect.left - 1, rect.top, 1, rect.Height(), dark);
        dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), dark);
    }
}
