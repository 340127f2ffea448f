#pragma once
#include "app/queue/QueueDriver.h"
#include "jobs/PIProgress.h"
#include "platform/mfc/CView.h"

#include <ctime>
#include <memory>
#include <string>

class CEditWnd;
class CFrameWnd;
class CListCtrl;
class CTabCtrl;
class HFJob;
class HotFolderMgr;

// The processing monitor, the queue document's form view: the pending, completed and rejected
// jobs in three tabs with the progress rows of the displayed job. Its timer drives the queue
// (QueueDriver) and it is the progress channel of every job it starts.
class CDlgHFMonitor : public CFormView, public PIProgress {
    DECLARE_DYNCREATE(CDlgHFMonitor)

  public:
    static constexpr UINT_PTR kScanTimer = 101, kQueueTimer = 102;

    CDlgHFMonitor();
    ~CDlgHFMonitor() override;
    HWND GetWindow() override { return GetSafeHwnd(); }

    void OnInitialUpdate() override;
    void SetExitPending(bool pending);
    // The close question (frame: the queue frame's close, else the application's): true when
    // nothing runs; otherwise the close becomes pending and a Yes stops the jobs.
    bool AskClose(CFrameWnd* frame);
    QueueDriver& GetDriver() { return *m_driver; }
    int GetCurrentTab() const { return m_tab; }
    int GetRowsInUse() const { return m_rowsInUse; }
    // The log window that "File's Log..." opened last; null when none is open.
    CEditWnd* GetLogWindow() const { return m_logWindow.get(); }

    // tab 0..2, or -1 for the titles and the lists that changed.
    void RefreshJobList(int tab);
    void StartQueuedJobs();
    void UpdateElapsed();

  protected:
    void OnTimer(UINT_PTR id) override;
    LRESULT OnRowCount(WPARAM count, LPARAM);
    LRESULT OnRowUpdate(WPARAM row, LPARAM);
    LRESULT OnJobDone(WPARAM plugin, LPARAM result);
    void OnSize(UINT type, int cx, int cy);
    void OnButton1();
    void OnButton2();
    void OnButton3();
    void OnButton4();
    void OnTabChange(NMHDR*, LRESULT* result);
    void OnItemChanged(NMHDR*, LRESULT* result);
    void OnListClick(NMHDR*, LRESULT* result);
    void OnListDblClk(NMHDR*, LRESULT* result);
    void OnDropFiles(HDROP drop);
    DECLARE_MESSAGE_MAP()

  private:
    CTabCtrl& Tabs() const;
    CListCtrl& List() const;
    HotFolderMgr& Manager() const;
    HFJob* GetSelectedJob() const;
    HFJob* DisplayedJob() const;
    void SetJobRow(int row, HFJob* job, int type, bool selected);
    void ApplyColumns(int from, int to);
    void UpdateButtons(int tab);
    void ShowProgressArea(bool show, bool forced = false);
    void ResetProgressRows();
    void Layout(int cx, int cy);
    void FitFrameToMinimumForm();
    // A text missing from the string table minimises the monitor.
    void LoadStrings();
    void OnClosed(bool exitPending);
    void Reprint(HFJob* job);
    void ShowJobLog(HFJob* job);
    // The log window shows text (ShowLogText) or the file at path (ShowLogFile).
    void ShowLogText(const std::string& text, const std::string& title);
    void ShowLogFile(const std::string& path);
    CEditWnd* NewLogWindow(const std::string& title);

    std::unique_ptr<QueueDriver> m_driver;
    std::unique_ptr<CEditWnd> m_logWindow;
    int m_tab = -1;
    int m_rowsInUse = 0;
    bool m_areaShown = false;
    bool m_initialised = false;
    int m_lastPercent[10];
    int m_columnWidths[3][2] = {};
    std::time_t m_displayStart, m_writtenStart;
    long long m_writtenElapsed = -1;
    // The job whose times the Started and Elapsed fields show.
    const HFJob* m_timedJob = nullptr;
    // The form's least height without the progress area, as the template gives it.
    int m_minFormHeight = 0;
};
