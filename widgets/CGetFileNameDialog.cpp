/*
 * Puts the question about replacing a file between the OK button and the closing of the dialog.
 * OnFileNameOK hands the chosen path to MayReplaceFile, which asks only when there is a file to
 * replace.
 */
#include "widgets/CGetFileNameDialog.h"

#include <sys/stat.h>

#include "core/base/StringResource.h"
#include "platform/mfc/MessageBoxes.h"

bool MayReplaceFile(const char* path, CWnd* owner, const char* caption) {
    struct stat info;
    // Any failure of stat counts as no file, so it brings up no question.
    if (!path || ::stat(path, &info) != 0 || S_ISDIR(info.st_mode)) return true;
    const std::string question = FormatStringText(748, "%1\nThis file already exists.\nReplace existing file?", {path});
    const UINT type = MB_YESNO | MB_ICONQUESTION;
    if (!caption) return AfxMessageBox(question.c_str(), type) == IDYES;
    return MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, question.c_str(), caption, type) == IDYES;
}

INT_PTR CGetFileNameDialog::DoModal() {
    SetControlText(IDOK, LoadStringText(746, "OK").c_str());
    return CFileDialog::DoModal();
}

BOOL CGetFileNameDialog::OnFileNameOK() {
    if (!(m_ofn.Flags & OFN_OVERWRITEPROMPT)) return FALSE;
    const char* title = m_ofn.lpstrTitle && *m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "Open";
    // The hook's answer is inverted: TRUE refuses the name and keeps the dialog open.
    return MayReplaceFile(GetPathName(), this, title) ? FALSE : TRUE;
}
