#pragma once
#include "jobs/PIProgress.h"
#include "platform/mfc/CDialog.h"

#include <ctime>
#include <string>

class Plugin;

// A modal dialog that runs one plug-in and shows its progress rows, growing and shrinking with
// the number of rows the job uses. Its progress status is the job's only control: Pause holds
// the job, Cancel (after a question) stops it. DoModal answers IDOK when the job succeeded,
// IDCANCEL when it was cancelled and 3 when it failed or could not start.
class CDlgProgress : public CDialog, public PIProgress {
  public:
    static constexpr int kFailed = 3;
    static constexpr UINT_PTR kTimer = 101;

    CDlgProgress(CWnd* parent, Plugin* plugin);
    HWND GetWindow() override { return GetSafeHwnd(); }
    BOOL OnInitDialog() override;
    int GetRowsInUse() const { return m_rowsInUse; }

  protected:
    void OnTimer(UINT_PTR id) override;
    void OnCancel() override;
    void OnPause();
    LRESULT OnRowCount(WPARAM count, LPARAM);
    LRESULT OnRowUpdate(WPARAM row, LPARAM);
    LRESULT OnFinished(WPARAM plugin, LPARAM result);
    DECLARE_MESSAGE_MAP()

  private:
    void Layout();
    void UpdateTimes();
    void MoveBy(int id, int dy);

    Plugin* m_plugin;
    std::string m_pauseText, m_continueText;
    int m_rowsInUse = 1;
    int m_lastPercent[10] = {};
    std::time_t m_start = 0;
    long long m_writtenElapsed = -1;
    // Taken at the first layout, in client pixels.
    int m_rowPitch = -1;
    int m_heightWithoutRows = 0;
    int m_buttonsFromBottom = 0, m_timesFromBottom = 0;
};
