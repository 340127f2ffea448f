/*
 * Keeps a fixed number of file paths, newest first, with unused slots as empty strings at the end
 * after Add and Remove. ReadList fills the slots from the application's profile and WriteList
 * stores them again, so changes made by Add or Remove last only if WriteList follows. UpdateMenu
 * turns the slots into menu items, taking each text from GetDisplayName and stopping at the first
 * empty slot.
 */
#include "platform/mfc/RecentFileList.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"

namespace {

// Slots count from 0 but entries from 1: slot 0 with the format "File%d" gives "File1".
CString EntryName(const CString& format, int index) {
    CString name;
    name.Format(format, index + 1);
    return name;
}

// "/first/.../last/name": the first folder and as many of the last parts as fit.
std::string Shortened(const std::string& path, int maxLength) {
    if (static_cast<int>(path.size()) <= maxLength) return path;
    size_t nameAt = path.find_last_of('/');
    std::string name = nameAt == std::string::npos ? path : path.substr(nameAt + 1);
    // The search starts at 1 to pass over the leading slash, so for "/home/docs/a.ps" firstEnd is
    // 5, the end of "/home".
    size_t firstEnd = path.find('/', 1);
    // With no folder between the first one and the name there is nothing to leave out: a too long
    // "/home/a.ps" becomes "a.ps".
    if (nameAt == std::string::npos || firstEnd == std::string::npos || firstEnd >= nameAt) return name;
    std::string head = path.substr(0, firstEnd) + "/...";
    std::string tail = path.substr(nameAt);
    // Take whole folders from the end while the whole still fits.
    for (size_t cut = nameAt; cut > firstEnd;) {
        size_t previous = path.rfind('/', cut - 1);
        if (previous == std::string::npos || previous <= firstEnd) break;
        std::string longer = path.substr(previous, nameAt - previous) + tail;
        if (static_cast<int>(head.size() + longer.size()) > maxLength) break;
        tail = longer;
        cut = previous;
    }
    std::string out = head + tail;
    // The bare name is the last resort and is returned even if it is itself longer than maxLength.
    return static_cast<int>(out.size()) <= maxLength ? out : name;
}

}  // namespace

// The size is held to 1 to 16. At least one slot must exist, since Add and UpdateMenu use the
// first without checking, and 16 is the number of commands from ID_FILE_MRU_FILE1 to
// ID_FILE_MRU_FILE16.
CRecentFileList::CRecentFileList(UINT start, const char* section, const char* entryFormat, int size,
                                 int maxDisplayLength)
    : m_strSectionName(section),
      m_strEntryFormat(entryFormat),
      m_nStart(start),
      m_nMaxDisplayLength(maxDisplayLength),
      m_arrNames(static_cast<size_t>(std::clamp(size, 1, 16))) {}

void CRecentFileList::Add(const char* path) {
    if (!path || !*path) return;
    CString full(QFileInfo(QString::fromUtf8(path)).absoluteFilePath().toStdString());
    // Paths name files case by case here: "a.ps" and "A.ps" are two files.
    auto at = std::find(m_arrNames.begin(), m_arrNames.end(), full);
    // A new file takes over the last slot, which is either unused or holds the oldest file.
    if (at == m_arrNames.end()) at = m_arrNames.end() - 1;
    // Brings the chosen slot to the front and moves those before it down by one. With a, b, c,
    // adding c gives c, a, b; adding d instead gives d, a, b, the rotated c being overwritten.
    std::rotate(m_arrNames.begin(), at, at + 1);
    m_arrNames.front() = full;
}

void CRecentFileList::Remove(int index) {
    if (index < 0 || index >= GetSize()) return;
    m_arrNames.erase(m_arrNames.begin() + index);
    // An empty slot at the end keeps the list's size unchanged: a, b, c without b becomes a, c and
    // an empty one.
    m_arrNames.emplace_back();
}

BOOL CRecentFileList::GetDisplayName(CString& name, int index, const char* curDir, int curDirLength,
                                     BOOL atLeastName) const {
    if (index < 0 || index >= GetSize() || m_arrNames[static_cast<size_t>(index)].IsEmpty()) return FALSE;
    const std::string& path = m_arrNames[static_cast<size_t>(index)].str();
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string current = curDir ? std::string(curDir, static_cast<size_t>(std::max(curDirLength, 0))) : "";
    while (current.size() > 1 && current.back() == '/') current.pop_back();
    if (!current.empty() && folder == current) name = CString(path.substr(slash + 1));
    else if (m_nMaxDisplayLength > 0) name = CString(Shortened(path, m_nMaxDisplayLength));
    else name = CString(path);
    if (!atLeastName && name.IsEmpty()) return FALSE;
    return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* cmdUI) {
    if (!cmdUI) return;
    CMenu* menu = cmdUI->m_pMenu;
    if (m_arrNames.front().IsEmpty()) {
        // The text was saved only if an earlier update replaced the item; otherwise the item still
        // shows its own.
        if (!m_strOriginal.IsEmpty()) cmdUI->SetText(m_strOriginal);
        cmdUI->Enable(FALSE);
        return;
    }
    if (!menu) return;
    // Must come before the deletion below, which removes the item carrying this text. It is saved
    // once, so later updates don't take a file name for it.
    if (m_strOriginal.IsEmpty()) menu->GetMenuString(cmdUI->m_nID, m_strOriginal, MF_BYCOMMAND);
    UINT first = cmdUI->m_nID;
    // Clears the commands of all slots, not just the first, because an earlier update may have
    // added items for them.
    for (int i = 0; i < GetSize(); ++i) menu->DeleteMenu(first + static_cast<UINT>(i), MF_BYCOMMAND);
    std::string current = QDir::currentPath().toStdString();
    UINT index = cmdUI->m_nIndex;
    for (int i = 0; i < GetSize(); ++i) {
        CString shown;
        if (!GetDisplayName(shown, i, current.c_str(), static_cast<int>(current.size()))) break;
        shown.Replace("&", "&&");  // a file's '&' is no mnemonic
        CString text;
        // Only the last digit serves as mnemonic: with m_nStart 0 the first entry gets 1, the
        // tenth 10 % 10 = 0, and the eleventh 1 again.
        text.Format("&%d %s", static_cast<int>((static_cast<UINT>(i) + 1 + m_nStart) % 10), shown.GetString());
        menu->InsertMenu(index++, MF_STRING | MF_BYPOSITION, first + static_cast<UINT>(i), text);
    }
    // The walk over the menu goes on after the last item added.
    cmdUI->m_nIndex = index - 1;
    cmdUI->m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
    cmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    for (int i = 0; i < GetSize(); ++i)
        m_arrNames[static_cast<size_t>(i)] =
            CString(app->GetProfileString(m_strSectionName, EntryName(m_strEntryFormat, i), ""));
}

void CRecentFileList::WriteList() {
    CWinApp* app = AfxGetApp();
    if (!app) return;
    for (int i = 0; i < GetSize(); ++i) {
        const CString& entry = m_arrNames[static_cast<size_t>(i)];
        // A null value removes the profile entry, so files from a longer list saved before don't
        // come back on the next read.
        app->WriteProfileString(m_strSectionName, EntryName(m_strEntryFormat, i),
                                entry.IsEmpty() ? nullptr : entry.GetString());
    }
}
