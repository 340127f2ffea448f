#pragma once
#include "dialogs/CPagePrefs.h"

class PluginManager;

// The units chosen on the process page while the preferences dialog is open (PUnit codes); the
// print and RIP pages and the plug-ins' defaults use them. They keep the last choice until the
// next opening reads them from the preferences again.
extern int g_prefsLengthUnit;
extern int g_prefsResolutionUnit;

// The process page: the units of lengths and resolutions, the job log and the queue's limits.
class CPagePrefsProcess : public CPagePrefs {
  public:
    static constexpr UINT kTemplate = 781;
    static constexpr int kLengthUnit = 1327, kResolutionUnit = 1344, kWriteLog = 1588, kMaxJobs = 1161,
                         kMaxJobsInLog = 1917;
    static constexpr int kMinJobs = 1, kMaxJobsLimit = 9, kMinLog = 100, kMaxLog = 5000;
    static constexpr int kJobsFallback = 1, kLogFallback = 500;

    explicit CPagePrefsProcess(PluginManager* manager) : CPagePrefs(kTemplate), m_pPluginManager(manager) {}

    BOOL OnInitDialog() override;
    int LoadFromDb(QBXOptsDb* db) override;
    int SaveToDb(QBXOptsDb* db) override;
    int CheckPrefs(ErrStack* errors) override;

    int GetMaxJobs() const { return m_nMaxHFJobs; }
    int GetMaxJobsInLog() const { return m_nMaxHFJobsInLog; }
    bool GetWriteLog() const { return m_bWriteHFLog != 0; }

  protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnLengthUnitChosen();
    void OnResolutionUnitChosen();
    DECLARE_MESSAGE_MAP()

  private:
    // Selects the entry of the unit (searched from the last entry), else the first; its code.
    static int SelectUnit(CComboBox& combo, int unit);
    static int SelectedUnit(const CComboBox& combo);

    CComboBox m_resolutionUnit;
    CComboBox m_lengthUnit;
    int m_nMaxHFJobs = 0;
    int m_nMaxHFJobsInLog = 500;
    int m_bWriteHFLog = 0;
    [[maybe_unused]] PluginManager* m_pPluginManager;
};
