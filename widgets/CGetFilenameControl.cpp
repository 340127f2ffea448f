/*
 * Runs a file-name edit with a browse button and ties it to a dialog's data exchange.
 * DDX_FilenameControl takes over the dialog's edit on the first load and stores the flags, and
 * SubclassEdit adds the button, whose OnBrowse leads back to Browse. The text moves separately in
 * DDX_FilenameControlText. DDV_FilenameControl goes by the stored flags, so it has to run after
 * DDX_FilenameControl.
 */
#include "widgets/CGetFilenameControl.h"

#include <sys/stat.h>

#include "core/base/StringResource.h"
#include "platform/mfc/MessageBoxes.h"
#include "widgets/CGetFileNameDialog.h"

void CModifyButton::OnBrowse() {
    if (m_edit) m_edit->Browse();
}

CString CModifyButton::TipText() const { return CString(LoadStringText(749, "Modify")); }

BEGIN_MESSAGE_MAP(CGetFilenameControl, CEdit)
ON_WM_ENABLE()
END_MESSAGE_MAP()

BOOL CGetFilenameControl::SubclassEdit(HWND edit) {
    CWnd* item = CWnd::FromHandle(edit);
    if (!item || !item->GetParent()) return FALSE;
    if (!SubclassDlgItem(*this, static_cast<UINT>(item->GetDlgCtrlID()), item->GetParent())) return FALSE;
    return AddBrowseButton();
}

BOOL CGetFilenameControl::AddBrowseButton() {
    CWnd* dialog = GetParent();
    if (!dialog) return FALSE;
    const CRect place = MakeRoomForBrowseButton(*this, m_caption);
    if (!m_button.Create(m_caption, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, place, dialog, CModifyButton::kId))
        return FALSE;
    // Placing the button right behind the edit in the window order makes it the next tab stop;
    // SWP_NOMOVE and SWP_NOSIZE make the zeros count for nothing.
    m_button.SetWindowPos(this, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    m_button.SetEdit(this);
    return TRUE;
}

void CGetFilenameControl::Browse() {
    DWORD flags = OFN_HIDEREADONLY;
    if (m_flags & kAskReplace) flags |= OFN_OVERWRITEPROMPT;
    if (m_flags & kMustExist) flags |= OFN_FILEMUSTEXIST;
    const CString current = GetWindowText();
    CGetFileNameDialog dialog(TRUE, nullptr, current, flags, m_filter, GetParent());
    if (!m_title.IsEmpty()) dialog.m_ofn.lpstrTitle = m_title;
    if (dialog.DoModal() == IDOK) SetWindowText(dialog.GetPathName());
}

void CGetFilenameControl::OnEnable(BOOL enable) {
    Default();
    // The button has no window until AddBrowseButton has made one.
    if (m_button.GetSafeHwnd()) m_button.EnableWindow(enable);
}

void DDX_FilenameControl(CDataExchange* dx, int id, CGetFilenameControl& control, std::uint32_t flags,
                         const char* title, const char* filter, unsigned captionId) {
    // Set before SubclassEdit, because AddBrowseButton sizes and labels the button from the
    // caption.
    control.SetButtonCaption(LoadStringText(captionId, "Browse...").c_str());
    CWnd* item = dx->PrepareEditCtrl(id);
    // Later loads find the control with a window and only renew its stored settings.
    if (!dx->m_bSaveAndValidate && !control.GetSafeHwnd()) {
        if (!item || !control.SubclassEdit(item->GetSafeHwnd())) dx->Fail();
        dx->m_lastCtrl = &control;
    }
    control.SetFlags(flags);
    control.SetDialogTitle(title);
    control.SetFilter(filter);
}

void DDX_FilenameControlText(CDataExchange* dx, CEdit& edit, CString& name) {
    if (dx->m_bSaveAndValidate) name = edit.GetWindowText();
    else edit.SetWindowText(name);
}

void DDV_FilenameControl(CDataExchange* dx, CGetFilenameControl& control) {
    if (!dx->m_bSaveAndValidate) return;
    const CString name = control.GetWindowText();
    struct stat info;
    const bool isFile = ::stat(name, &info) == 0 && !S_ISDIR(info.st_mode);
    bool refused = false;
    // With both flags set, a missing file is refused here without the replace question, and an
    // existing one goes on to it.
    if ((control.GetFlags() & CGetFilenameControl::kMustExist) && !isFile) {
        AfxMessageBox(LoadStringText(750, "Please select a valid file name").c_str(), MB_OK | MB_ICONEXCLAMATION);
        refused = true;
    } else if (control.GetFlags() & CGetFilenameControl::kAskReplace) {
        refused = !MayReplaceFile(name, dx->m_pDlgWnd, nullptr);
    }
    if (!refused) return;
    // Set before Fail, which in MFC leaves by an exception.
    dx->m_lastCtrl = &control;
    dx->Fail();
}
