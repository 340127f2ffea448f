/*
 * Edits where the reprint folder comes from: either the print output directory, by a check box, or
 * a folder the user types or browses to. LoadFromDb fills the members and then the controls, and
 * SaveToDb and CheckPrefs read the controls back before they use the members. OnUsePrintOutDir
 * ties the two settings together by disabling the folder edit while the box is checked, so it has
 * to run after each refill of the controls.
 */
#include "dialogs/CPagePrefsReprint.h"

#include <cstdio>
#include <vector>

#include "core/base/ASCIIPath.h"
#include "core/base/StringResource.h"
#include "dialogs/CPagePrefsProcess.h"
#include "dialogs/FolderState.h"
#include "platform/mfc/MessageBoxes.h"
#include "printing/PluginReprint.h"
#include "widgets/CGetFolderControl.h"

BEGIN_MESSAGE_MAP(CPagePrefsReprint, CPagePrefs)
ON_BN_CLICKED(CPagePrefsReprint::kUsePrintOutDir, OnUsePrintOutDir)
ON_BN_CLICKED(CPagePrefsReprint::kBrowse, OnBrowse)
END_MESSAGE_MAP()

void CPagePrefsReprint::DoDataExchange(CDataExchange* dx) {
    CPagePrefs::DoDataExchange(dx);
    DDX_Control(dx, kReprintDir, m_reprintDirEdit);
    DDX_Control(dx, kUsePrintOutDir, m_usePrintOutDirCheck);
    DDX_Text(dx, kReprintDir, m_strReprintDir);
    DDX_Check(dx, kUsePrintOutDir, m_bUsePrintOutDir);
}

BOOL CPagePrefsReprint::OnInitDialog() {
    CPagePrefs::OnInitDialog();
    OnUsePrintOutDir();
    return TRUE;
}

void CPagePrefsReprint::SetDefaults(QBXOptsDb* db) {
    QBXOptsDb& target = db ? *db : m_db;
    if (!target.IsValid()) target.Create();
    PluginReprint::SetDefaults(target, g_prefsLengthUnit);
}

void CPagePrefsReprint::OnUsePrintOutDir() {
    m_bUsePrintOutDir = m_usePrintOutDirCheck.GetCheck() == BST_CHECKED ? 1 : 0;
    m_reprintDirEdit.EnableWindow(!m_bUsePrintOutDir);
}

void CPagePrefsReprint::OnBrowse() {
    m_strReprintDir = m_reprintDirEdit.GetWindowText();
    CString chosen;
    CFolderDialog dialog(&chosen);
    dialog.SetInitialFolder(m_strReprintDir);
    if (dialog.DoModal(this) == IDOK) m_reprintDirEdit.SetWindowText(chosen);
}

int CPagePrefsReprint::LoadFromDb(QBXOptsDb* db) {
    // A missing key counts as checked.
    m_bUsePrintOutDir = db->Exists("reprintUsePrintOutDir") ? (db->GetBool("reprintUsePrintOutDir") ? 1 : 0) : 1;
    m_strReprintDir = db->GetString("reprintDir", "");
    // The output directory is just a starting value here, but a later save writes it as
    // reprintDir.
    if (m_strReprintDir.IsEmpty()) m_strReprintDir = db->GetString("outputDir", "");
    UpdateData(FALSE);
    OnUsePrintOutDir();
    return 0;
}

int CPagePrefsReprint::SaveToDb(QBXOptsDb* db) {
    if (!UpdateData(TRUE)) return -1;
    // Done after the exchange has succeeded, so a refused exchange leaves the database as it was.
    db->Close();
    db->Create();
    db->SetBool("reprintUsePrintOutDir", m_bUsePrintOutDir != 0);
    db->SetString("reprintDir", m_strReprintDir.str());
    return 0;
}

int CPagePrefsReprint::CheckPrefs(ErrStack*) {
    if (!UpdateData(TRUE)) return -1;
    // The folder isn't used while the box is checked, so a bad or empty one doesn't block the
    // page.
    if (m_bUsePrintOutDir) return 0;
    auto refuse = [](const char* format, const std::string& folder) {
        // Format length plus folder length plus one is enough, since a format has at most one %s,
        // which the folder replaces.
        std::vector<char> text(std::strlen(format) + folder.size() + 1);
        std::snprintf(text.data(), text.size(), format, folder.c_str());
        AfxMessageBox(text.data(), MB_OK);
        return -1;
    };
    const std::string folder = m_strReprintDir.str();
    if (folder.empty()) return refuse("Please specify a directory.", folder);
    const std::string label = LoadStringText(307, "Reprint directory");
    if (!ASCIIPath(label.c_str(), folder, true, GetSafeHwnd()).Get()) return -1;
    switch (GetFolderState(folder)) {
    case FolderState::kMissing: return refuse("The directory \"%s\" doesn't exist", folder);
    case FolderState::kNotAFolder: return refuse("The file \"%s\" isn't a directory", folder);
    case FolderState::kReadOnly: return refuse("The directory \"%s\" is read-only", folder);
    case FolderState::kUsable: break;
    }
    return 0;
}
