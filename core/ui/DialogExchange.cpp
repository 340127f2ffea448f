/*
 * Moves values between dialog controls and variables, with m_bSaveAndValidate choosing the
 * direction, and does nothing when the control cannot be had.
 */
#include "core/ui/DialogExchange.h"

#include "core/base/LocaleNumber.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/FrameworkStrings.h"
#include "platform/mfc/MessageBoxes.h"

void DDX_Double(CDataExchange* dx, int id, double& value) {
    CWnd* ctrl = dx->PrepareEditCtrl(id);
    if (!ctrl) return;
    if (!dx->m_bSaveAndValidate) {
        ctrl->SetWindowText(FormatLocaleNumber(value, "%.13lf").c_str());
        return;
    }
    LocaleNumber number(ctrl->GetWindowText().Left(127).str());
    double parsed = number.ToDouble();
    if (number.HasError()) {
        AfxMessageBox(AFX_IDP_PARSE_REAL, MB_OK);
        // Fail throws in MFC, so the assignment below is skipped.
        dx->Fail();
    }
    value = parsed;
}

void DDX_Quantity(CDataExchange* dx, int id, Ostrel::Quantity& value, const Ostrel::UnitPair& units) {
    CWnd* ctrl = dx->PrepareEditCtrl(id);
    if (!ctrl) return;
    // Built in both directions: on saving it is what an unedited box still holds, so a value of
    // 0.123456 shown as 0.1235 is not overwritten by the shorter number.
    std::string shown = value.Format(units, 4, false);
    if (!dx->m_bSaveAndValidate) {
        ctrl->SetWindowText(shown.c_str());
        return;
    }
    CString text = ctrl->GetWindowText();
    if (text.str() != shown) value.FromString(text.str(), units);
}

void DDX_CBItemData(CDataExchange* dx, int id, int& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate) {
        int selected = combo->GetCurSel();
        value = selected == CB_ERR ? CB_ERR : static_cast<int>(combo->GetItemData(selected));
        return;
    }
    for (int i = 0; i < combo->GetCount(); ++i)
        if (static_cast<int>(combo->GetItemData(i)) == value) {
            combo->SetCurSel(i);
            return;
        }
    // No entry matched, so -1 clears the selection instead of leaving an earlier one.
    combo->SetCurSel(-1);
}
