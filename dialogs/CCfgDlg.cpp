/*
 * Lists the option files that carry a kind's prefix and loads, saves or deletes one of them.
 * SetMode has to come before the dialog opens, because OnInitDialog derives the captions and the
 * read-only name box from it. FillList shows the names without their prefix, and PathOf joins
 * folder, prefix and name again whenever a file is touched. OnSelChange and OnNameChange keep list
 * and name box in step, with m_bUpdating marking the dialog's own writes to the box. OnOK works
 * from the text in the box, not from the selected row.
 */
#include "dialogs/CCfgDlg.h"

#include <sys/stat.h>

#include "core/base/ErrStack.h"
#include "core/base/MessageInserts.h"
#include "core/base/StringResource.h"
#include "core/base/Win32ErrorText.h"
#include "core/options/QBXOptsDb.h"
#include "core/ui/CStringLoader.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_files.h"

namespace {

// The characters a configuration's name cannot hold: they would make it a path or a pattern.
constexpr char kNotInNames[] = "/\\*?<>|";

// Removes them; the number removed.
int CleanName(std::string& name) {
    const size_t before = name.size();
    // strchr also finds the terminating zero of kNotInNames, so a zero character has to be
    // excluded explicitly or it would count as forbidden.
    std::erase_if(name, [](char c) { return std::strchr(kNotInNames, c) != nullptr && c != '\0'; });
    return static_cast<int>(before - name.size());
}

bool FileExists(const std::string& path) {
    // A directory of that name counts as existing too, and whatever makes stat fail counts as
    // absent.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCfgDlg, CDialog)
ON_BN_CLICKED(CCfgDlg::kDelete, OnDelete)
ON_EN_CHANGE(CCfgDlg::kNameBox, OnNameChange)
ON_LBN_SELCHANGE(CCfgDlg::kList, OnSelChange)
ON_LBN_DBLCLK(CCfgDlg::kList, OnDblClk)
END_MESSAGE_MAP()

CCfgDlg::CCfgDlg(CWnd* owner, QBXOptsDb* db, const char* kind)
    : CDialog(kTemplate, owner), m_strKind(kind ? kind : ""), m_strPrefix("cfg" + m_strKind + "_"), m_pDb(db) {}

void CCfgDlg::SetMode(int mode) {
    // Load and save exclude each other: a call that names either clears both first, so kLoad
    // followed by SetMode(kSave) leaves 2, not 3.
    if (mode & (kLoad | kSave)) m_nMode &= ~(kLoad | kSave);
    m_nMode |= mode;
}

int CCfgDlg::FindConfigs(const char* kind, ConfigFileList& list) {
    list.folder = QBXOptsDb::GetResDir();
    list.prefix = std::string("cfg") + (kind ? kind : "") + "_";
    list.files.clear();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((list.folder + list.prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // Read at once, before another call can replace the thread's error code. A folder without
        // matches is no error: the result is 0 with an empty list.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
        const char* text = GetWin32ErrorText(static_cast<int>(error), nullptr);
        ErrStack errors;
        // The comma is an insert of its own, so that it disappears together with a missing system
        // text: error 5 without a text prints just "5".
        errors.Push(-1, FormatStringText(639,
                                         "The following error occurred while trying to find the first config "
                                         "file:\n%1!d!%2%3",
                                         {static_cast<long long>(error), text ? "," : "", text ? text : ""})
                            .c_str());
        errors.Show(nullptr, LoadStringText(640, "An error occurred while loading the configurations.").c_str(),
                    MB_ICONERROR);
        return -1;
    }
    do {
        const std::string name = found.cFileName;
        // Names ending in "~" are left out of the list.
        if (!name.empty() && name.back() != '~') list.files.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 0;
}

int CCfgDlg::FillList() {
    ConfigFileList list;
    if (int result = FindConfigs(m_strKind.c_str(), list)) return result;
    m_strFolder = list.folder;
    // With the kind "Ink" the prefix is "cfgInk_", so "cfgInk_Draft" appears as "Draft". PathOf
    // puts the same prefix back.
    for (const std::string& file : list.files) List()->AddString(file.substr(list.prefix.size()).c_str());
    return 0;
}

BOOL CCfgDlg::OnInitDialog() {
    const CStringLoader::Entry texts[] = {
        {&m_strLoadCaption, 344},  {&m_strLoadTitle, 345},   {&m_strSaveCaption, 346},    {&m_strSaveTitle, 347},
        {&m_strTitleEnd, 350},     {&m_strNoSelection, 351}, {&m_strDeleteQuestion, 352}, {&m_strConfirmation, 353},
        {&m_strDeleteFailed, 354}, {&m_strNoName, 355},      {&m_strOverwrite, 356},      {&m_strSaveTitleBox, 357}};
    if (CStringLoader::LoadTable(this, texts, static_cast<int>(std::size(texts))) != 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CDialog::OnInitDialog();
    const bool load = m_nMode & kLoad;
    CWnd* ok = GetDlgItem(IDOK);
    ok->SetWindowText(load ? m_strLoadCaption : m_strSaveCaption);
    // A configuration to load can only be picked from the list. In save mode OK waits until there
    // is a name.
    if (load) NameBox()->SetReadOnly(TRUE);
    else ok->EnableWindow(FALSE);
    SetWindowText((load ? m_strLoadTitle : m_strSaveTitle) + " " + m_strKind.c_str() + m_strTitleEnd);
    // FindConfigs has already shown the error, so the dialog just ends.
    if (FillList() != 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // Sets the buttons for the state without a selection: Delete is disabled, and so is OK in load
    // mode.
    OnSelChange();
    return TRUE;
}

void CCfgDlg::OnSelChange() {
    const int selected = List()->GetCurSel();
    if (selected != LB_ERR) {
        CString name;
        List()->GetText(selected, name);
        // SetWindowText raises EN_CHANGE before it returns. Without the flag OnNameChange would
        // take this for typing and clear the selection just made.
        m_bUpdating = true;
        NameBox()->SetWindowText(name);
        m_bUpdating = false;
    }
    CWnd* ok = GetDlgItem(IDOK);
    if (m_nMode & kLoad) ok->EnableWindow(selected != LB_ERR);
    else if (selected != LB_ERR) ok->EnableWindow(TRUE);
    GetDlgItem(kDelete)->EnableWindow(selected != LB_ERR);
}

void CCfgDlg::OnNameChange() {
    if (m_bUpdating) return;
    // A typed name no longer stands for the selected row, so the selection goes and Delete with
    // it.
    List()->SetCurSel(-1);
    GetDlgItem(kDelete)->EnableWindow(FALSE);
    std::string name = NameBox()->GetWindowText().str().substr(0, 100);
    if (m_nMode & kSave) GetDlgItem(IDOK)->EnableWindow(!name.empty());
    if (name.empty()) return;
    const int removed = CleanName(name);
    if (removed == 0) return;
    int start, end;
    // The caret is read before the text is replaced, because SetWindowText resets it. Typing "?"
    // after "ab" gives start 3 and removed 1, so the caret returns to 2, behind the "b".
    NameBox()->GetSel(start, end);
    m_bUpdating = true;
    NameBox()->SetWindowText(name.c_str());
    m_bUpdating = false;
    const int caret = std::max(0, start - removed);
    NameBox()->SetSel(caret, caret);
    MessageBeep(MB_OK);
}

void CCfgDlg::OnDelete() {
    const int selected = List()->GetCurSel();
    if (selected == LB_ERR) {
        MessageBeep(MB_OK);
        // With a null caption Windows titles the box "Error".
        MessageBoxA(GetSafeHwnd(), m_strNoSelection, nullptr, MB_OK);
        return;
    }
    CString name;
    List()->GetText(selected, name);
    const std::string question = FormatInserts(m_strDeleteQuestion.str(), {name.str()});
    if (MessageBoxA(GetSafeHwnd(), question.c_str(), m_strConfirmation, MB_ICONQUESTION | MB_YESNO) != IDYES) return;
    MessageBeep(MB_OK);
    // The row is removed only after the file is gone, so a failed deletion leaves the list as it
    // was.
    if (!DeleteFileA(PathOf(name).c_str())) {
        MessageBoxA(GetSafeHwnd(), m_strDeleteFailed, nullptr, MB_OK);
        return;
    }
    List()->DeleteString(static_cast<UINT>(selected));
    const bool any = List()->GetCount() > 0;
    GetDlgItem(kDelete)->EnableWindow(any);
    if (m_nMode & kLoad) GetDlgItem(IDOK)->EnableWindow(any);
}

void CCfgDlg::OnOK() {
    std::string typed = NameBox()->GetWindowText().str().substr(0, 260);
    // The name becomes part of a path: whatever reached the box, it never leaves the folder.
    CleanName(typed);
    const CString name(typed);
    if (name.IsEmpty()) {
        MessageBoxA(GetSafeHwnd(), m_strNoName, nullptr, MB_OK);
        return;
    }
    // FillList normally sets the folder; this covers a dialog whose list was not filled.
    if (m_strFolder.empty()) m_strFolder = QBXOptsDb::GetResDir();
    const std::string path = PathOf(name);
    if (m_nMode & kLoad) {
        m_pDb->Close();
        if (m_pDb->Load(path.c_str()) != 0) {
            MessageBeep(MB_OK);
            MessageBoxA(GetSafeHwnd(), FormatStringText(641, "Couldn't load \"%1\".", {path}).c_str(), nullptr, MB_OK);
            return;
        }
        // Name and path are stored only after a successful load or save, so a failed attempt
        // doesn't change what GetName and GetPath answer.
        m_strName = name;
        m_strPath = path;
        EndDialog(IDOK);
        return;
    }
    // The question also comes for a name picked from the list, since its file normally exists. Any
    // answer but Yes returns to the open dialog.
    if (FileExists(path) &&
        MessageBoxA(GetSafeHwnd(), m_strOverwrite, m_strSaveTitleBox, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    if (m_pDb->Save(path.c_str()) != 0) {
        MessageBeep(MB_OK);
        MessageBoxA(GetSafeHwnd(), FormatStringText(642, "Couldn't save \"%1\".", {path}).c_str(), nullptr, MB_OK);
        return;
    }
    m_strName = name;
    m_strPath = path;
    EndDialog(IDOK);
}
