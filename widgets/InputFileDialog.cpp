/*
 * Runs a modal open dialog and hands back its result code.
 */
#include "widgets/InputFileDialog.h"

#include "platform/mfc/CFileDialog.h"

int ChooseFileToOpen(CWnd* parent, const char* filter, const char* title, const char* initialFolder,
                     std::string& path) {
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter, parent);
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_ofn.lpstrInitialDir = initialFolder;
    const INT_PTR result = dialog.DoModal();
    // Only a confirmed choice writes path, so after a cancel the caller still has its earlier
    // value.
    if (result == IDOK) path = dialog.GetPathName().str();
    return int(result);
}
