#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/road/ConfigJobs.h"
#include "app/road/OstrelOleDropTarget.h"
#include "platform/mfc/CDialog.h"
#include "platform/win32/win32_env.h"
#include "res/resource.h"

class DropRoadHost;
class Plugin;

// A modeless list of the saved configurations of one process plug-in: configurations are made,
// edited (and renamed), duplicated and deleted through the plug-in's options dialog, and PDF
// files dropped onto a configuration's row become queue jobs that run with it. While files are
// dragged over the list, the row under the cursor is marked and the list scrolls a row at a time
// when the drag rests on its top or bottom row.
class ConfigDropList : public CDialog, public OstrelDropTarget {
  public:
    static constexpr UINT kTemplate = IDD_CONFIG_DROPLIST;
    enum Control {
        kList = IDC_CDL_LIST,
        kNew = IDC_CDL_NEW,
        kEdit = IDC_CDL_EDIT,
        kDelete = IDC_CDL_DELETE,
        kClose = IDC_CDL_CLOSE,
        kDuplicate = IDC_CDL_DUPLICATE,
        kSpare = IDC_CDL_SPARE  // looks its configuration up and does nothing more
    };

    // pluginName must name a plug-in of the host's manager (Create fails otherwise).
    ConfigDropList(const char* pluginName, CWnd* parent, DropRoadHost& host);
    ~ConfigDropList() override;
    BOOL Create();

    // Adds (or replaces) the configuration of that name with the options and saves it.
    void AddConfig(const char* name, const QBXOptsDb& options);
    // The configuration of that name; null when none.
    const SavedConfig* FindConfig(const std::string& name) const;
    const std::string& GetPrefix() const { return m_prefix; }
    CListCtrl& GetList() { return m_list; }
    // The clock of the drag's scrolling, in milliseconds (GetTickCount unless replaced).
    void SetTickSource(std::function<DWORD()> ticks) { m_ticks = std::move(ticks); }

    // The drag over the dialog; points in its client coordinates.
    DROPEFFECT DragEnter(COleDataObject* data, DWORD keyState, CPoint point) override;
    DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, CPoint point) override;
    void DragLeave() override;
    BOOL Drop(COleDataObject*, DROPEFFECT, CPoint) override { return FALSE; }
    DROPEFFECT DropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point) override;
    // The list scrolls itself (see DragOver): the drop target never does.
    DROPEFFECT DragScroll(DWORD, CPoint) override { return DROPEFFECT_NONE; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override { DestroyWindow(); }
    void OnCancel() override { DestroyWindow(); }
    void OnDestroy() override;
    void OnNew();
    void OnEdit();
    void OnDuplicate();
    void OnDelete();
    void OnCloseButton() { DestroyWindow(); }
    void OnSpare() {}
    void OnItemChanged(NMHDR*, LRESULT*) { UpdateButtons(); }
    void OnDoubleClick(NMHDR*, LRESULT*) { OnEdit(); }
    void OnDropFiles(HDROP drop);
    DECLARE_MESSAGE_MAP()

  private:
    SavedConfig* Record(int number);
    // The record's options on first use: the plug-in's job options with its file's over them.
    SavedConfig& Loaded(int number);
    int SelectedNumber() const;
    // A name that names no file outside the folder and no other configuration; false after a
    // message otherwise.
    bool CheckName(const std::string& name, int except);
    std::string PathOf(const std::string& name) const { return m_folder + m_prefix + name; }
    int AppendRow(const std::string& name, int number);
    int RowOf(int number) const;
    void UpdateButtons();
    void FitColumn();
    int ShowOptionsOn(QBXOptsDb& options);
    void PlacementFromPrefs();
    void MeasureRow();
    CPoint ToList(CPoint dialogPoint) const;
    // Queues the dropped PDF files (folders searched) with the configuration of the row.
    void QueueDropOnRow(HDROP drop, int row);
    // Moves the scroll timer on while the drag rests on the row: a row up or down once it ran out.
    void AutoScroll(int row);
    // No drag any more: no effect, no row under the cursor, no scrolling.
    void EndDrag();
    // The drag's answer: no effect outside a drag.
    DROPEFFECT Effect() const { return m_drag.effect < 0 ? DROPEFFECT_NONE : static_cast<DROPEFFECT>(m_drag.effect); }

    DropRoadHost& m_host;
    std::shared_ptr<Plugin> m_plugin;
    std::string m_folder, m_prefix;
    std::map<int, SavedConfig> m_configs;
    std::map<std::string, int> m_index;
    int m_next = 0;
    CListCtrl m_list;
    OstrelOleDropTarget m_dropTarget;

    // The drag in progress.
    struct DragState {
        int effect = -1;           // the answer: -1 no drag, else DROPEFFECT_NONE or DROPEFFECT_COPY
        int row = -1;              // the row under the cursor, marked
        int selectedAtEnter = -1;  // selected again when the drag leaves
        DWORD scrollStart = 0;     // the scroll timer's start; 0: not running
        UINT scrollDelay = 0;
    } m_drag;
    int m_rowHeight = 0;  // 0 until there was a row to measure
    int m_rowsPerPage = 0;
    std::function<DWORD()> m_ticks = [] { return GetTickCount(); };
};
