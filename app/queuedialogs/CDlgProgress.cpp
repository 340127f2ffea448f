/*
 * Runs one plug-in job behind a modal progress dialog. OnInitDialog starts the plug-in with the
 * dialog as its progress target; from then on messages drive it: the row count resizes it, row
 * updates fill captions, texts and bars, and the finish message closes it. The buttons set the
 * status, which OnFinished reads again to tell a cancelled job from a completed one. A one-second
 * timer keeps the elapsed time moving between rows.
 */
#include "app/queuedialogs/CDlgProgress.h"

#include "app/queuedialogs/DialogControls.h"

#include "app/queue/QueueMonitor.h"
#include "core/base/ErrStack.h"
#include "core/base/StringResource.h"
#include "core/base/VirtualLog.h"
#include "jobs/Plugin.h"
#include "platform/mfc/MessageBoxes.h"
#include "res/resource.h"

#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

namespace {

constexpr int kRows = Plugin::kMaxRows;
constexpr int kTimes[] = {IDC_PROGRESS_STARTED_LABEL, IDC_PROGRESS_STARTED, IDC_PROGRESS_ELAPSED_LABEL,
                          IDC_PROGRESS_ELAPSED};
constexpr int kButtons[] = {IDC_PROGRESS_PAUSE, IDCANCEL};

std::string ClockText(int h, int m, int s) {
    char text[48];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", h, m, s);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgProgress, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_PROGRESS_PAUSE, OnPause)
ON_MESSAGE(WM_PI_ROWCOUNT, OnRowCount)
ON_MESSAGE(WM_PI_ROWUPDATE, OnRowUpdate)
ON_MESSAGE(WM_PI_FINISHED, OnFinished)
END_MESSAGE_MAP()

CDlgProgress::CDlgProgress(CWnd* parent, Plugin* plugin) : CDialog(IDD_PROGRESS, parent), m_plugin(plugin) {}

BOOL CDlgProgress::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pauseText = LoadStringText(198, "");
    m_continueText = LoadStringText(199, "");
    GetDlgItem(IDC_PROGRESS_PAUSE)->SetWindowText(m_pauseText.c_str());
    for (int i = 0; i < kRows; ++i) {
        GetDlgItem(IDC_PROGRESS_ROW_LABEL0 + i)->SetWindowText("");
        GetDlgItem(IDC_PROGRESS_ROW_TEXT0 + i)->SetWindowText("");
    }
    // Measures the controls while they still stand as in the dialog template, before any row
    // message can resize the dialog.
    Layout();
    SetTimer(kTimer, 1000);
    ErrStack errors;
    // No plug-in, or one that does not start, ends the dialog with kFailed. The messages go to the
    // job's log and reach a message box only when there is no log or the write fails.
    if (!m_plugin || m_plugin->Process(&errors, this) != 0) {
        std::ostringstream text;
        errors.Print(text);
        VirtualLog* log = m_plugin ? m_plugin->GetJobLog() : nullptr;
        if (!log || log->Write(text.str().c_str(), true) != 0)
            MessageBoxA(GetSafeHwnd(), text.str().c_str(), nullptr, MB_ICONWARNING);
        EndDialog(kFailed);
        return TRUE;
    }
    // The elapsed time counts from here until the first row brings its own start.
    m_start = std::time(nullptr);
    return TRUE;
}

void CDlgProgress::MoveBy(int id, int dy) {
    CWnd* control = GetDlgItem(id);
    const RECT r = ChildRect(this, id);
    control->MoveWindow(r.left, r.top + dy, r.right - r.left, r.bottom - r.top);
}

void CDlgProgress::Layout() {
    RECT client;
    GetClientRect(&client);
    // Read before anything moves: the shifts below are differences from these tops.
    const int buttonsTop = ChildRect(this, IDC_PROGRESS_PAUSE).top;
    const int timesTop = ChildRect(this, IDC_PROGRESS_STARTED_LABEL).top;
    // Measured once, with all rows still in the layout; later calls see a dialog that has already
    // been resized.
    if (m_rowPitch < 0) {
        m_rowPitch = ChildRect(this, IDC_PROGRESS_ROW_LABEL0 + 1).top - ChildRect(this, IDC_PROGRESS_ROW_LABEL0).top;
        m_heightWithoutRows = client.bottom - kRows * m_rowPitch;
        m_buttonsFromBottom = client.bottom - buttonsTop;
        m_timesFromBottom = client.bottom - timesTop;
    }
    for (int i = 0; i < kRows; ++i)
        for (int id : {IDC_PROGRESS_ROW_LABEL0 + i, IDC_PROGRESS_ROW_TEXT0 + i, IDC_PROGRESS_ROW_BAR0 + i})
            GetDlgItem(id)->ShowWindow(i < m_rowsInUse ? SW_SHOW : SW_HIDE);
    // The dialog grows or shrinks by whole rows; its width and place stay. Its frame is fixed
    // for the user, so the size is set as the fixed one.
    const int height = m_rowPitch * m_rowsInUse + m_heightWithoutRows;
    GetWidget()->setFixedSize(client.right, height);
    // With a pitch of 20, 100 without rows and 3 rows in use the height is 160; buttons 30 from
    // the bottom then go to top 130, wherever they were.
    for (int id : kButtons) MoveBy(id, height - m_buttonsFromBottom - buttonsTop);
    for (int id : kTimes) MoveBy(id, height - m_timesFromBottom - timesTop);
}

LRESULT CDlgProgress::OnRowCount(WPARAM count, LPARAM) {
    m_rowsInUse = std::clamp(int(count), 0, kRows);
    Layout();
    return 0;
}

LRESULT CDlgProgress::OnRowUpdate(WPARAM wParam, LPARAM) {
    // Every posted row belongs to the dialog, whatever becomes of it.
    std::unique_ptr<PIProgressRow> row(reinterpret_cast<PIProgressRow*>(wParam));
    if (!row || !QueueMonitor::IsProgressRow(row->index)) return 0;
    const int i = row->index;
    SetTextIfChanged(GetDlgItem(IDC_PROGRESS_ROW_LABEL0 + i), row->caption);
    SetTextIfChanged(GetDlgItem(IDC_PROGRESS_ROW_TEXT0 + i), row->text);
    const int percent = QueueMonitor::ProgressPercent(row->done, row->total);
    if (percent != m_lastPercent[i]) {
        static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS_ROW_BAR0 + i))->SetPos(percent);
        m_lastPercent[i] = percent;
    }
    m_start = row->start;
    UpdateTimes();
    return 0;
}

LRESULT CDlgProgress::OnFinished(WPARAM, LPARAM result) {
    UpdateTimes();
    // A failure comes before a cancel: a cancelled job that ends with an error gives kFailed, and
    // only result 0 gives IDCANCEL or, through the base OnOK, IDOK.
    if (result != 0) EndDialog(kFailed);
    else if (GetStatus() == kCancel) EndDialog(IDCANCEL);
    else CDialog::OnOK();
    return 0;
}

void CDlgProgress::OnTimer(UINT_PTR id) {
    if (id == kTimer) UpdateTimes();
}

void CDlgProgress::UpdateTimes() {
    // A row's start a little ahead of this clock shows as no time passed.
    const long long elapsed = std::max<long long>(0, std::time(nullptr) - m_start);
    // The timer and every valid row come through here; the fields are rewritten only when the
    // number of seconds differs from the one last written.
    if (elapsed == m_writtenElapsed) return;
    m_writtenElapsed = elapsed;
    std::tm local{};
    const bool known = localtime_r(&m_start, &local) != nullptr;
    GetDlgItem(IDC_PROGRESS_STARTED)
        ->SetWindowText(known ? ClockText(local.tm_hour, local.tm_min, local.tm_sec).c_str() : "-1:-1:-1");
    GetDlgItem(IDC_PROGRESS_ELAPSED)
        ->SetWindowText(ClockText(int(elapsed / 3600 % 24), int(elapsed / 60 % 60), int(elapsed % 60)).c_str());
}

void CDlgProgress::OnPause() {
    CString shown;
    GetDlgItem(IDC_PROGRESS_PAUSE)->GetWindowText(shown);
    // The button's text holds the pause state: it names what a click does next, so the pause text
    // means that this click pauses.
    const bool pausing = m_pauseText == static_cast<const char*>(shown);
    SetStatus(pausing ? kPaused : kRun);
    GetDlgItem(IDC_PROGRESS_PAUSE)->SetWindowText((pausing ? m_continueText : m_pauseText).c_str());
}

void CDlgProgress::OnCancel() {
    CWnd* pause = GetDlgItem(IDC_PROGRESS_PAUSE);
    // Kept for a No: a job that was paused before stays paused, a running one goes on.
    const int previous = GetStatus();
    if (previous == kCancel) {
        pause->EnableWindow(FALSE);
        return;
    }
    // The job waits while the user decides.
    SetStatus(kPaused);
    const std::string text = LoadStringText(203, "Cancel"), caption = LoadStringText(353, "Are you sure?");
    if (MessageBoxA(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES) {
        SetStatus(previous);
        return;
    }
    // OnPause would overwrite the cancel status with kPaused or kRun, so its button is shut off
    // first.
    pause->EnableWindow(FALSE);
    // The job stops; its finish ends the dialog.
    SetStatus(kCancel);
}
