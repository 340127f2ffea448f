/*
 * Lists a plug-in's saved configurations and keeps three things in step: the records by number,
 * the index from name to number, and the list rows, whose item data hold the number. A number
 * stays with its configuration when the row moves or the name changes. OnInitDialog fills all
 * three from the files on disk, and Loaded reads a record's options on first use. The button
 * handlers change the files and the three together. Dropped files arrive by window message or
 * through OLE, and both ways end in QueueDropOnRow.
 */
#include "app/road/ConfigDropList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/road/DropFiles.h"
#include "app/road/DropRoad.h"
#include "dialogs/CCfgDlg.h"
#include "jobs/Plugin.h"
#include "platform/mfc/DragDrop.h"
#include "platform/mfc/MessageBoxes.h"
#include "platform/mfc/WindowPlacement.h"
#include "platform/win32/win32_files.h"
#include "printing/PluginManager.h"

BEGIN_MESSAGE_MAP(ConfigDropList, CDialog)
ON_WM_DESTROY()
ON_WM_DROPFILES()
ON_COMMAND(ConfigDropList::kNew, OnNew)
ON_COMMAND(ConfigDropList::kEdit, OnEdit)
ON_COMMAND(ConfigDropList::kDelete, OnDelete)
ON_COMMAND(ConfigDropList::kClose, OnCloseButton)
ON_COMMAND(ConfigDropList::kDuplicate, OnDuplicate)
ON_COMMAND(ConfigDropList::kSpare, OnSpare)
ON_NOTIFY(LVN_ITEMCHANGED, ConfigDropList::kList, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, ConfigDropList::kList, OnDoubleClick)
END_MESSAGE_MAP()

namespace {
constexpr const char* kPlacementKey = "droplistWindowState";
// The option through which the plug-in's dialog receives a configuration's name and hands it back.
constexpr const char* kNameKey = "config_name";
}  // namespace

ConfigDropList::ConfigDropList(const char* pluginName, CWnd* parent, DropRoadHost& host)
    : CDialog(kTemplate, parent), m_host(host) {
    PluginManager* plugins = host.GetPluginManager();
    Plugin* kind = plugins && pluginName ? plugins->Find(pluginName) : nullptr;
    if (kind) m_plugin.reset(kind->CreateInstance());
    if (m_plugin) m_plugin->DefineOptions();
}

ConfigDropList::~ConfigDropList() = default;

// This is where a missing plug-in is caught. The handlers that use m_plugin run once the window
// exists, so they don't test it again.
BOOL ConfigDropList::Create() { return m_plugin && CDialog::Create(kTemplate, m_parentWnd); }

BOOL ConfigDropList::OnInitDialog() {
    CDialog::OnInitDialog();
    // Ties m_list to the template's control; the list calls below need that first.
    SubclassDlgItem(m_list, kList, this);
    m_dropTarget.Register(this);
    DragAcceptFiles();
    for (int id : {kDelete, kDuplicate, kSpare})
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(FALSE);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, "Configuration");

    std::string kind = m_plugin->GetName();
    // Only the first letter changes, so "abc" becomes "Abc". The cast matters because toupper is
    // undefined for negative char values.
    if (!kind.empty()) kind[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
    ConfigFileList files;
    CCfgDlg::FindConfigs(kind.c_str(), files);
    m_folder = files.folder;
    m_prefix = files.prefix;
    for (const std::string& file : files.files) {
        const int number = m_next++;
        SavedConfig& config = m_configs[number];
        // The name is what follows the prefix: "Abc_Draft" with the prefix "Abc_" gives "Draft",
        // and PathOf joins the parts again. The options stay empty here, so opening the list reads
        // none of the configuration files.
        config.name = file.substr(m_prefix.size());
        config.path = m_folder + file;
        m_index[config.name] = number;
        AppendRow(config.name, number);
    }
    FitColumn();
    MeasureRow();
    m_rowsPerPage = m_list.GetCountPerPage();
    PlacementFromPrefs();
    return TRUE;
}

void ConfigDropList::MeasureRow() {
    CRect row;
    // An empty list has no row to measure, so the height stays 0 and AddConfig tries again once
    // its row is in.
    if (m_rowHeight == 0 && m_list.GetItemRect(0, &row, LVIR_BOUNDS)) m_rowHeight = row.Height();
}

void ConfigDropList::PlacementFromPrefs() {
    QBXOptsDb prefs;
    if (prefs.LoadRes("Main.prf") != 0 || !prefs.Exists(kPlacementKey)) return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // Reading the current placement first keeps the fields that the string doesn't hold, such as
    // the minimized and maximized positions.
    GetWindowPlacement(&placement);
    int show = 0;
    long left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(prefs.GetString(kPlacementKey, ""), "%d,%ld,%ld,%ld,%ld", &show, &left, &top, &right, &bottom) != 5)
        return;
    placement.showCmd = static_cast<UINT>(show);
    placement.rcNormalPosition = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                                  static_cast<LONG>(bottom)};
    SetWindowPlacement(&placement);
}

void ConfigDropList::OnDestroy() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(&placement)) {
        if (placement.showCmd == SW_SHOWMINIMIZED) placement.showCmd = SW_SHOWNORMAL;
        QBXOptsDb prefs;
        // The preferences are loaded whole and saved with one key changed, which keeps the other
        // settings. If they can't be loaded, nothing is written.
        if (prefs.LoadRes("Main.prf") == 0) {
            const RECT& r = placement.rcNormalPosition;
            char text[80];
            std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d", int(placement.showCmd), int(r.left), int(r.top),
                          int(r.right), int(r.bottom));
            prefs.SetString(kPlacementKey, text);
            prefs.SaveRes("Main.prf");
        }
    }
    // Revoking needs the window handle, so it happens while the window still exists.
    m_dropTarget.Revoke();
    CDialog::OnDestroy();
}

SavedConfig* ConfigDropList::Record(int number) {
    auto it = m_configs.find(number);
    return it == m_configs.end() ? nullptr : &it->second;
}

SavedConfig& ConfigDropList::Loaded(int number) {
    SavedConfig& config = m_configs[number];
    // Empty options mark a record that has not been read yet. If its file can't be loaded, the
    // plug-in's own options stand alone. The number must be a known one, because the lookup above
    // would otherwise create an empty record.
    if (config.options.GetCount() == 0) {
        config.options.CopyFrom(m_plugin->GetJobOptions().GetDb());
        QBXOptsDb stored;
        if (stored.Load(config.path.c_str()) == 0) config.options.Merge(stored.GetDb());
    }
    return config;
}

int ConfigDropList::SelectedNumber() const {
    // With several rows selected, this is the topmost of them.
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    return row < 0 ? -1 : static_cast<int>(m_list.GetItemData(row));
}

int ConfigDropList::RowOf(int number) const {
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (static_cast<int>(m_list.GetItemData(row)) == number) return row;
    return -1;
}

// The number in except belongs to the configuration being renamed, which may keep its own name.
// New ones pass -1, which matches no record since numbers start at 0. Two dots are refused
// anywhere in a name, so "a..b" fails too.
bool ConfigDropList::CheckName(const std::string& name, int except) {
    // The name is part of a file name in the resource folder.
    const bool names =
        !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos;
    const auto known = m_index.find(name);
    const bool taken = known != m_index.end() && known->second != except;
    if (names && !taken) return true;
    const std::string text = taken ? "A configuration named \"" + name + "\" exists already."
                                   : "\"" + name + "\" cannot be the name of a configuration.";
    AfxMessageBox(text.c_str(), MB_ICONERROR);
    return false;
}

int ConfigDropList::AppendRow(const std::string& name, int number) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), name.c_str());
    m_list.SetItemData(row, static_cast<DWORD_PTR>(number));
    return row;
}

// Runs on each item change in the list. With two rows selected, for example, only Delete stays
// enabled.
void ConfigDropList::UpdateButtons() {
    const UINT selected = m_list.GetSelectedCount();
    const std::pair<int, bool> states[] = {
        {kDelete, selected > 0}, {kEdit, selected < 2}, {kDuplicate, selected == 1}, {kSpare, selected == 1}};
    for (const auto& [id, enabled] : states)
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enabled);
}

// A vertical scroll bar narrows the client area, so the width is set again after rows are added or
// deleted.
void ConfigDropList::FitColumn() {
    CRect client;
    m_list.GetClientRect(&client);
    m_list.SetColumnWidth(0, client.Width());
}

int ConfigDropList::ShowOptionsOn(QBXOptsDb& options) {
    QBXOptsDb prefs;
    prefs.LoadRes("Main.prf");
    // The callers take 0 as accepted and discard the edited options on any other result.
    return m_plugin->ShowOptions(this, nullptr, &options, &prefs);
}

void ConfigDropList::OnNew() {
    QBXOptsDb options;
    options.CopyFrom(m_plugin->GetJobOptions().GetDb());
    if (ShowOptionsOn(options) != 0) return;
    const std::string name = options.GetString(kNameKey, "");
    // A name already in use is refused here, although AddConfig itself would replace that
    // configuration.
    if (!CheckName(name, -1)) return;
    AddConfig(name.c_str(), options);
}

void ConfigDropList::AddConfig(const char* name, const QBXOptsDb& options) {
    const auto known = m_index.find(name);
    const bool isNew = known == m_index.end();
    // A known name keeps its number and its row, so replacing a configuration adds no second row.
    const int number = isNew ? m_next++ : known->second;
    SavedConfig& config = m_configs[number];
    config.name = name;
    config.options.CopyFrom(options.GetDb());
    config.path = PathOf(config.name);
    config.folder.reset();
    m_index[config.name] = number;
    // After a failed save the message is all that happens: the configuration is still listed and
    // keeps its options in memory.
    if (config.options.Save(config.path.c_str()) != 0)
        AfxMessageBox(("The configuration couldn't be saved to \"" + config.path + "\".").c_str(), MB_ICONERROR);
    if (isNew) AppendRow(config.name, number);
    MeasureRow();
    FitColumn();
}

void ConfigDropList::OnEdit() {
    const int number = SelectedNumber();
    if (number < 0) return;
    SavedConfig& config = Loaded(number);
    // The dialog edits a copy: a refused name leaves the configuration as it was.
    QBXOptsDb options;
    options.CopyFrom(config.options.GetDb());
    // The record's name came from the file name, and the stored options may lack it or hold
    // another, so the dialog is given the record's.
    options.SetString(kNameKey, config.name.c_str());
    if (ShowOptionsOn(options) != 0) return;
    const std::string name = options.GetString(kNameKey, "");
    if (name != config.name && !CheckName(name, number)) return;
    const std::string path = PathOf(name);
    // The new file stands before the old one goes, so that a failed save loses nothing.
    if (options.Save(path.c_str()) != 0) {
        AfxMessageBox(("The configuration couldn't be saved to \"" + path + "\".").c_str(), MB_ICONERROR);
        return;
    }
    if (name != config.name) {
        ::DeleteFileA(config.path.c_str());
        // The old name is the key to remove, so this must come before config.name is overwritten.
        m_index.erase(config.name);
        config.name = name;
        config.path = path;
        m_index[name] = number;
        m_list.SetItemText(RowOf(number), 0, name.c_str());
    }
    config.options.TakeFrom(options);
    config.folder.reset();
}

void ConfigDropList::OnDuplicate() {
    const int number = SelectedNumber();
    if (number < 0) return;
    SavedConfig& original = Loaded(number);
    original.options.SetString(kNameKey, original.name.c_str());
    std::string name;
    for (int i = 1;; ++i) {
        char text[512];
        std::snprintf(text, sizeof text, "%s%d", original.name.c_str(), i);
        name = text;
        // Both the index and the disk are asked, so a file that isn't in the list is not
        // overwritten. A copy of "Draft" is named "Draft1", or "Draft2" if that is taken.
        if (!m_index.count(name) && GetFileAttributesA(PathOf(name).c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    QBXOptsDb options;
    options.CopyFrom(original.options.GetDb());
    options.SetString(kNameKey, name.c_str());
    AddConfig(name.c_str(), options);
}

void ConfigDropList::OnDelete() {
    // Deleting a row moves the later ones up, so each search starts again from the top.
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(-1, LVNI_SELECTED)) {
        const int number = static_cast<int>(m_list.GetItemData(row));
        m_list.DeleteItem(row);
        if (SavedConfig* config = Record(number)) {
            ::DeleteFileA(config->path.c_str());
            // The pointer leads into m_configs, so the record itself is erased last.
            m_index.erase(config->name);
            m_configs.erase(number);
        }
    }
    FitColumn();
    UpdateButtons();
}

CPoint ConfigDropList::ToList(CPoint dialogPoint) const {
    // Screen coordinates are the common ground between the dialog's client area and the list's.
    POINT point = dialogPoint;
    ClientToScreen(&point);
    m_list.ScreenToClient(&point);
    return point;
}

void ConfigDropList::QueueDropOnRow(HDROP drop, int row) {
    std::vector<std::string> files;
    // A row of -1 means that the drop hit no configuration. The handle is only read here; both
    // callers release it with DragFinish.
    if (row < 0 || !CollectDroppedFiles(drop, files, "*.pdf") || files.empty()) return;
    if (HotFolderMgr* manager = m_host.GetHotFolderMgr())
        QueueConfigJobs(*manager, Loaded(static_cast<int>(m_list.GetItemData(row))), files, *m_plugin);
}

void ConfigDropList::OnDropFiles(HDROP drop) {
    POINT point{};
    // The point is in the dialog's client coordinates, because the dialog, not the list, accepts
    // the files.
    DragQueryPoint(drop, &point);
    QueueDropOnRow(drop, m_list.HitTest(ToList(point)));
    DragFinish(drop);
}

DROPEFFECT ConfigDropList::DragEnter(COleDataObject* data, DWORD, CPoint) {
    m_drag.row = -1;
    m_drag.selectedAtEnter = m_list.GetNextItem(-1, LVNI_SELECTED);
    // The selection is taken off so that it can't be confused with the drop mark. Only the first
    // selected row is remembered.
    if (m_drag.selectedAtEnter >= 0) m_list.SetItemState(m_drag.selectedAtEnter, 0, LVIS_SELECTED);
    // The answer is settled once on entry; DragOver just repeats it.
    m_drag.effect = data && data->IsDataAvailable(CF_HDROP) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return Effect();
}

DROPEFFECT ConfigDropList::DragOver(COleDataObject*, DWORD, CPoint point) {
    const int row = m_list.HitTest(ToList(point));
    if (row < 0) {
        if (m_drag.row >= 0) m_list.SetItemState(m_drag.row, 0, LVIS_DROPHILITED);
        m_drag.row = -1;
        return Effect();
    }
    if (row != m_drag.row) {
        if (m_drag.row >= 0) m_list.SetItemState(m_drag.row, 0, LVIS_DROPHILITED);
        const int top = m_list.GetTopIndex(), last = m_list.GetItemCount() - 1;
        // With ten rows to a page and row 5 on top, rows 5 and 14 are edges. The very first and
        // last rows are not, since nothing lies beyond them.
        const bool atEdge = (row == top && row != 0) || (row == top + m_rowsPerPage - 1 && row != last);
        // 0 means that the timer is not running, so a clock that reads 0 is stored as 1.
        m_drag.scrollStart = atEdge ? std::max<DWORD>(m_ticks(), 1) : 0;
        m_drag.scrollDelay = COleDropTarget::nScrollDelay;
    } else {
        AutoScroll(row);
    }
    m_list.SetItemState(row, LVIS_DROPHILITED, LVIS_DROPHILITED);
    m_drag.row = row;
    return Effect();
}

void ConfigDropList::AutoScroll(int row) {
    const DWORD now = m_ticks();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds.
    if (m_drag.scrollStart == 0 || now - m_drag.scrollStart < m_drag.scrollDelay) return;
    const int top = m_list.GetTopIndex();
    const bool up = row == top;
    // With row 5 on top, ten rows to a page and 15 in all, 5 + 10 reaches the count and scrolling
    // down ends.
    const bool atEnd = up ? top == 0 : top + m_rowsPerPage >= m_list.GetItemCount();
    if (atEnd) {
        m_drag.scrollStart = 0;
    } else {
        // The rows move under a resting cursor, so the next DragOver finds another row there and
        // moves the mark to it.
        m_list.Scroll(CSize(0, up ? -m_rowHeight : m_rowHeight));
        m_drag.scrollStart = std::max<DWORD>(now, 1);
    }
    m_drag.scrollDelay = COleDropTarget::nScrollInterval;
}

void ConfigDropList::EndDrag() {
    m_drag.effect = -1;
    m_drag.row = -1;
    m_drag.scrollStart = 0;
}

void ConfigDropList::DragLeave() {
    EndDrag();
    // EndDrag leaves selectedAtEnter alone, so it can still be used here.
    if (m_drag.selectedAtEnter >= 0) m_list.SetItemState(m_drag.selectedAtEnter, LVIS_SELECTED, LVIS_SELECTED);
    // Index -1 addresses all rows, so no drop mark is left behind.
    m_list.SetItemState(-1, 0, LVIS_DROPHILITED);
}

DROPEFFECT ConfigDropList::DropEx(COleDataObject* data, DROPEFFECT, DROPEFFECT, CPoint point) {
    const CPoint at = ToList(point);
    CRect inside;
    m_list.GetClientRect(&inside);
    // The whole dialog is the drop target, so the files are fetched only when the point lies
    // within the list.
    HGLOBAL medium = data && inside.PtInRect(at) ? data->GetGlobalData(CF_HDROP) : nullptr;
    if (medium) {
        const HDROP drop = reinterpret_cast<HDROP>(medium);
        QueueDropOnRow(drop, m_list.HitTest(at));
        DragFinish(drop);
    }
    // Unlike a drag that leaves, a drop does not select the row selected before it again.
    if (m_drag.row >= 0) m_list.SetItemState(m_drag.row, 0, LVIS_DROPHILITED);
    // Taken before EndDrag, after which Effect would answer that nothing was accepted.
    const DROPEFFECT answer = Effect();
    EndDrag();
    return answer;
}

const SavedConfig* ConfigDropList::FindConfig(const std::string& name) const {
    const auto known = m_index.find(name);
    // The pointer holds until that configuration is deleted, as map entries don't move. Its
    // options may still be empty if Loaded hasn't read them.
    return known == m_index.end() ? nullptr : &m_configs.at(known->second);
}
