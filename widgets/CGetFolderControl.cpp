/*
 * Gives a folder edit a browse button, ties it to a dialog's data exchange and wraps the system's
 * folder chooser. DDX_FolderControl takes over the dialog's edit on the first load, and
 * SubclassEdit then adds the button, whose OnBrowse leads to Browse and BrowseForFolder.
 * CFolderDialog reaches the same chooser without an edit. The exchanged text passes through
 * GetFolder and SetFolder, which both drop one trailing separator.
 */
#include "widgets/CGetFolderControl.h"

#include <sys/stat.h>

#include "core/base/StringResource.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/MessageBoxes.h"

CString CDDXFolderModifyButton::TipText() const { return CString(LoadStringText(753, "Modify")); }

void CDDXFolderModifyButton::OnBrowse() {
    if (m_edit) m_edit->Browse();
}

CString StripOneTrailingSeparator(const char* folder) {
    std::string text = folder ? folder : "";
    // Only one separator goes: "/in/" becomes "/in" and "/in//" becomes "/in/".
    if (text != "/" && !text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    return CString(std::move(text));
}

BOOL CGetFolderControl::SubclassEdit(HWND edit) {
    CWnd* item = CWnd::FromHandle(edit);
    if (!item || !item->GetParent()) return FALSE;
    if (!SubclassDlgItem(*this, static_cast<UINT>(item->GetDlgCtrlID()), item->GetParent())) return FALSE;
    return AddBrowseButton();
}

BOOL CGetFolderControl::AddBrowseButton() {
    CWnd* dialog = GetParent();
    if (!dialog) return FALSE;
    CRect edit;
    GetWindowRect(&edit);
    // GetWindowRect gives screen coordinates, while the button and the edit are placed in the
    // dialog's.
    dialog->ScreenToClient(&edit);
    // A provisional width of eight tenths of the edit's height, 16 for a height of 20; it stays
    // only when there is no device context to measure the caption with.
    CRect first(edit.right - (edit.bottom - edit.top) * 8 / 10, edit.top, edit.right, edit.bottom);
    const std::string caption = LoadStringText(751, "");
    if (!m_button.Create(caption.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, first, dialog,
                         CDDXFolderModifyButton::kId))
        return FALSE;

    int width = first.Width();
    if (CDC* dc = dialog->GetDC()) {
        width = dc->GetTextExtent((caption + "  ").c_str()).cx;
        dialog->ReleaseDC(dc);
    }
    m_button.SetWindowPos(this, edit.right - width, edit.top, width, edit.Height(), SWP_SHOWWINDOW);
    // The edit gives up the button's width and a gap of one pixel: 200 wide beside a button of 60,
    // it keeps 139.
    MoveWindow(edit.left, edit.top, edit.Width() - width - 1, edit.Height());
    m_button.SetEdit(this);
    return TRUE;
}

void CGetFolderControl::Browse() {
    CString folder = GetWindowText();
    if (BrowseForFolder(folder, this, (m_flags & kOldStyle) != 0, m_title)) SetWindowText(folder);
}

void CGetFolderControl::HideBrowseButton(BOOL hide) {
    // Repeating the present state must do nothing, or the edit would be widened or narrowed a
    // second time.
    if (!m_button.GetSafeHwnd() || m_buttonHidden == (hide != FALSE)) return;
    CRect button, edit;
    m_button.GetWindowRect(&button);
    GetWindowRect(&edit);
    GetParent()->ScreenToClient(&edit);
    // Undoes or repeats the sharing of AddBrowseButton: with a button of 60 the edit gains 61 on
    // hiding and loses 61 on showing.
    const int change = (button.Width() + 1) * (hide ? 1 : -1);
    m_button.ShowWindow(hide ? SW_HIDE : SW_SHOW);
    MoveWindow(edit.left, edit.top, edit.Width() + change, edit.Height());
    m_buttonHidden = hide != FALSE;
}

CString CGetFolderControl::GetFolder() const { return StripOneTrailingSeparator(GetWindowText()); }

void CGetFolderControl::SetFolder(const char* folder) { SetWindowText(StripOneTrailingSeparator(folder)); }

void DDX_FolderControl(CDataExchange* dx, int id, CGetFolderControl& control, std::uint32_t flags, const char* title) {
    CWnd* item = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate && !control.GetSafeHwnd()) {
        // The item is the template's own edit until the control takes it over; without one the
        // exchange cannot go on.
        if (!item || !control.SubclassEdit(item->GetSafeHwnd())) dx->Fail();
        dx->m_lastCtrl = &control;
    }
    control.SetOptions(flags, title);
}

void DDX_FolderControlText(CDataExchange* dx, CGetFolderControl& control, CString& folder) {
    if (dx->m_bSaveAndValidate) folder = control.GetFolder();
    else control.SetFolder(folder);
}

void DDV_FolderControl(CDataExchange* dx, CGetFolderControl& control, std::uint32_t flags) {
    // The flags are the caller's, not the control's stored ones, where the same bit asks for the
    // old-style chooser.
    if (!(flags & CGetFolderControl::kMustExist) || !dx->m_bSaveAndValidate) return;
    struct stat info;
    const CString folder = control.GetFolder();
    // An empty text fails stat as well, so a blank folder is refused too.
    if (::stat(folder, &info) == 0 && S_ISDIR(info.st_mode)) return;
    AfxMessageBox(LoadStringText(752, "Please select a valid folder").c_str(), MB_OK | MB_ICONEXCLAMATION);
    dx->m_lastCtrl = &control;
    dx->Fail();
}

bool BrowseForFolder(CString& folder, CWnd* owner, bool, const char* title) {
    CString chosen;
    // An OK without a folder counts as a cancel, and the caller's string then keeps its value.
    if (AfxChooseFolder(owner, title, folder, chosen) != IDOK || chosen.IsEmpty()) return false;
    folder = chosen;
    return true;
}

CFolderDialog::CFolderDialog(CString* result, const char* title)
    : m_result(result), m_title(title ? title : LoadStringText(201, "Choose Folder")) {}

INT_PTR CFolderDialog::DoModal(CWnd* parent) {
    CString chosen;
    if (AfxChooseFolder(parent, m_title, m_initial, chosen) != IDOK || chosen.IsEmpty()) return IDCANCEL;
    // The string is borrowed and must live until the chooser closes; with a null pointer the
    // choice is dropped, yet IDOK is returned.
    if (m_result) *m_result = chosen;
    return IDOK;
}
