/*
 * Edits one setting, the folder for temporary files, through a text member that the dialog
 * exchange links to the folder control. Loading and saving pass that member to and from the "temp"
 * key, while the check tests the folder and asks the user when it cannot be found.
 */
#include "dialogs/CPagePrefsApp.h"

#include <sys/stat.h>

#include "core/base/ASCIIPath.h"
#include "core/base/StringResource.h"
#include "platform/mfc/MessageBoxes.h"

BOOL CPagePrefsApp::OnInitDialog() {
    // The title first, so that the exchange of the base initialisation already gives it.
    m_strBrowseTitle = LoadStringText(342, "Choose folder for temporary files.");
    return CPagePrefs::OnInitDialog();
}

void CPagePrefsApp::DoDataExchange(CDataExchange* dx) {
    CPagePrefs::DoDataExchange(dx);
    DDX_FolderControl(dx, kTempFolder, m_tempControl, 0, m_strBrowseTitle);
    DDX_Text(dx, kTempFolder, m_strTemp);
}

int CPagePrefsApp::LoadFromDb(QBXOptsDb* db) {
    m_strTemp = db->GetString("temp", "");
    UpdateData(FALSE);
    return 0;
}

int CPagePrefsApp::SaveToDb(QBXOptsDb* db) {
    // A failed exchange returns before the database is written, so the old "temp" stays.
    if (!UpdateData(TRUE)) return -1;
    db->SetString("temp", m_strTemp.GetString());
    return 0;
}

int CPagePrefsApp::CheckPrefs(ErrStack*) {
    // The member must be refreshed from the control first, because CheckFolder tests m_strTemp and
    // not the control.
    if (!UpdateData(TRUE)) return -1;
    return CheckFolder();
}

int CPagePrefsApp::CheckFolder() {
    const std::string label = LoadStringText(210, "temporary directory");
    // Only a warning: the folder is tested as it stands.
    ASCIIPath(label.c_str(), m_strTemp.GetString(), true, GetSafeHwnd());
    struct stat info;
    if (::stat(m_strTemp, &info) == 0) return 0;
    // Cancel gives -1 and the page refuses; OK gives 0 and the folder name is kept without being
    // created.
    const std::string question = FormatStringText(260,
                                                  "%1\ndoes not exist!\nPress \"OK\" to accept the specified folder "
                                                  "anyway.\nPress \"Cancel\" to enter a different folder path.",
                                                  {m_strTemp.str()});
    return AfxMessageBox(question.c_str(), MB_ICONWARNING | MB_OKCANCEL) == IDCANCEL ? -1 : 0;
}
