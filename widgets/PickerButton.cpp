/*
 * Makes the tool tip from the button's message stream and splits a control's rectangle to fit the
 * button. Clicks are reflected back to OnClicked, which calls the subclass's OnBrowse.
 */
#include "widgets/PickerButton.h"

#include "platform/mfc/CDC.h"
#include "platform/mfc/OwnerDraw.h"

BEGIN_MESSAGE_MAP(CPickerButton, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

BOOL CPickerButton::PreTranslateMessage(MSG* msg) {
    // While creation fails there is no tip window, so the next message tries again.
    if (m_first || !m_toolTip.GetSafeHwnd()) {
        if (m_toolTip.Create(this)) {
            m_toolTip.Activate(TRUE);
            m_toolTip.AddTool(this, TipText());
        }
        m_first = false;
    }
    m_toolTip.RelayEvent(msg);
    return CButton::PreTranslateMessage(msg);
}

CRect MakeRoomForBrowseButton(CWnd& control, const char* caption) {
    CWnd* dialog = control.GetParent();
    CRect place;
    control.GetWindowRect(&place);
    dialog->ScreenToClient(&place);
    int width = place.Height() * 8 / 10;
    if (CDC* dc = dialog->GetDC()) {
        // A fresh context maps logical units one to one onto the device's.
        width = dc->GetTextExtent("    ").cx + dc->GetTextExtent(caption ? caption : "").cx;
        dialog->ReleaseDC(dc);
    }
    const CRect button(place.right - width, place.top, place.right, place.bottom);
    // With left 10, right 210 and width 30, the button starts at 180 and the control becomes 169
    // wide, ending at 179.
    control.MoveWindow(place.left, place.top, button.left - place.left - 1, place.Height());
    return button;
}
