/*
 * Moves dialog values between controls and variables, in the direction m_bSaveAndValidate gives.
 * CDataExchange remembers the control last prepared; when a number can't be parsed or a DDV_ check
 * fails, the user gets a message, and Fail puts the focus on that control and throws.
 * RunDataExchange in the header turns the exception into FALSE. A DDV_ call therefore belongs
 * right after the DDX_ call for the same value.
 */
#include "platform/mfc/DataExchange.h"

#include <cerrno>
#include <cstdlib>

#include "platform/mfc/CButton.h"
#include "platform/mfc/CComboBox.h"
#include "platform/mfc/CEdit.h"
#include "platform/mfc/CListBox.h"
#include "platform/mfc/ControlWindows.h"
#include "platform/mfc/FrameworkStrings.h"
#include "platform/mfc/MessageBoxes.h"

namespace {

// "%1 and %2" prompts, filled in.
std::string Fill(const char* prompt, const std::string& first, const std::string& second = "") {
    std::string text = prompt ? prompt : "";
    // Only the first occurrence of each mark is replaced, and a prompt without the mark is left as
    // it is.
    for (auto [mark, value] : {std::pair<const char*, const std::string&>{"%1", first}, {"%2", second}}) {
        size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, value);
    }
    return text;
}

bool ParseInt(const CString& text, long long& value) {
    CString trimmed = text;
    trimmed.Trim();
    if (trimmed.IsEmpty()) return false;
    // strtoll reports overflow through errno but never clears it, so it is zeroed first. Parsing
    // must also reach the terminator: "12" passes, while "12x" stops at the x and fails.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(trimmed, &end, 10);
    return errno == 0 && end && *end == '\0';
}

template <class T>
void ExchangeInteger(CDataExchange* dx, int id, T& value, long long minimum, long long maximum) {
    CWnd* ctrl = dx->PrepareEditCtrl(id);
    if (!ctrl) return;
    if (!dx->m_bSaveAndValidate) {
        ctrl->SetWindowText(std::to_string(value).c_str());
        return;
    }
    long long parsed;
    // The callers' limits fit T, so the cast below loses nothing; for a UINT, -1 parses but lies
    // under the minimum of 0. Fail throws, so a refused text leaves the member unchanged.
    if (!ParseInt(ctrl->GetWindowText(), parsed) || parsed < minimum || parsed > maximum) {
        AfxMessageBox(AFX_IDP_PARSE_INT, MB_OK | MB_ICONEXCLAMATION);
        dx->Fail();
    }
    value = static_cast<T>(parsed);
}

}  // namespace

CWnd* CDataExchange::PrepareCtrl(int id) {
    CWnd* ctrl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    if (ctrl) m_lastCtrl = ctrl;
    return ctrl;
}

CWnd* CDataExchange::PrepareEditCtrl(int id) { return PrepareCtrl(id); }

// With no control prepared it only throws. SetSel(0, -1) selects the whole text, so typing
// replaces it. Members exchanged before the failure keep their new values.
void CDataExchange::Fail() {
    if (m_lastCtrl) {
        m_lastCtrl->SetFocus();
        if (auto* edit = dynamic_cast<CEdit*>(m_lastCtrl)) edit->SetSel(0, -1);
    }
    throw CUserException();
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    CWnd* ctrl = dx->PrepareEditCtrl(id);
    if (!ctrl) return;
    if (dx->m_bSaveAndValidate) value = ctrl->GetWindowText();
    else ctrl->SetWindowText(value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeInteger(dx, id, value, INT32_MIN, INT32_MAX); }

void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeInteger(dx, id, value, 0, UINT32_MAX); }

void DDX_Check(CDataExchange* dx, int id, int& value) {
    auto* button = dynamic_cast<CButton*>(dx->PrepareCtrl(id));
    if (!button) return;
    if (dx->m_bSaveAndValidate) value = button->GetCheck();
    else button->SetCheck(value);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    CWnd* first = dx->PrepareCtrl(id);
    if (!first || !first->GetWidget()) return;
    QVariant group = first->GetWidget()->property("tess_radio_group");
    // The group's buttons in template order: the dialog's children with the same group mark.
    std::vector<CButton*> buttons;
    // The order of Qt's child list decides the index; children that carry the mark but are no
    // CButton don't count.
    for (QObject* child : first->GetWidget()->parent()->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            if (widget->property("tess_radio_group") == group)
                if (auto* button = dynamic_cast<CButton*>(CWnd::FromWidget(widget))) buttons.push_back(button);
    if (dx->m_bSaveAndValidate) {
        // -1 remains when no button is checked; with the second of three checked the result is 1.
        // In the other direction -1 matches no index and clears the whole group.
        value = -1;
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->GetCheck() == BST_CHECKED) value = static_cast<int>(i);
    } else {
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
    }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate) index = combo->GetCurSel();
    else combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo) return;
    if (dx->m_bSaveAndValidate) {
        value = combo->GetWindowText();
    } else if (combo->SelectString(-1, value) == CB_ERR) {
        combo->SetWindowText(value);  // an editable combo shows a text that is no entry
    }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    auto* list = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!list) return;
    if (dx->m_bSaveAndValidate) index = list->GetCurSel();
    else list->SetCurSel(index);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Attaches only a control that has no widget yet, so a second exchange over the same dialog
    // doesn't subclass it again.
    if (!control.GetWidget()) SubclassDlgItem(control, static_cast<UINT>(id), dx->m_pDlgWnd);
    dx->m_lastCtrl = &control;
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
    // Checks on saving only, and both bounds are allowed: for 0 to 10, 10 passes and 11 brings up
    // the prompt with 0 and 10 filled in.
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
    std::string text =
        Fill(tess_mfc::FrameworkPrompt(AFX_IDP_PARSE_INT_RANGE), std::to_string(minimum), std::to_string(maximum));
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int count) {
    if (!dx->m_bSaveAndValidate || value.GetLength() <= count) return;
    std::string text = Fill(tess_mfc::FrameworkPrompt(AFX_IDP_PARSE_STRING_SIZE), std::to_string(count));
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}
