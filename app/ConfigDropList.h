#pragma once
#include <map>
#include <memory>
#include <string>

#include "app/ConfigJobs.h"
#include "platform/mfc/CDialog.h"
#include "res/resource.h"

class DropRoadHost;
class Plugin;

// A modeless list of the saved configurations of one process plug-in: configurations are made,
// edited (and renamed), duplicated and deleted through the plug-in's options dialog, and PDF
// files dropped onto a configuration's row become queue jobs that run with it.
class ConfigDropList : public CDialog {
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

    DropRoadHost& m_host;
    std::shared_ptr<Plugin> m_plugin;
    std::string m_folder, m_prefix;
    std::map<int, SavedConfig> m_configs;
    std::map<std::string, int> m_index;
    int m_next = 0;
    CListCtrl m_list;
};
