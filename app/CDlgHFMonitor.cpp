/*
 * Shows a queue document's hot-folder jobs in one list under three tabs, with buttons that act on
 * them and progress rows for the job displayed. A QueueDriver made in OnInitialUpdate does the
 * queue's work, driven by two one-second timers and by the plug-ins' row and finish messages. The
 * list's rows hold bare HFJob pointers out of the manager's chains, and the manager's changed
 * flags tell RefreshJobList when the visible list must be filled again. Layout places the controls
 * from the bottom up whenever the size or the number of progress rows changes.
 */
#include "app/CDlgHFMonitor.h"

#include "app/CMainFrame.h"
#include "app/CQueueDoc.h"
#include "app/CQueueFrame.h"
#include "app/ReprintFile.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/QueueMessages.h"
#include "app/queue/QueueMonitor.h"
#include "app/queuedialogs/DialogControls.h"
#include "app/road/DropFiles.h"
#include "app/road/DropRoad.h"
#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "core/ui/CStringLoader.h"
#include "jobs/JobMessages.h"
#include "jobs/PIProgressRow.h"
#include "jobs/Plugin.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/DragDrop.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/MessageBoxes.h"
#include "res/resource.h"
#include "widgets/CEditWnd.h"

#include <sys/stat.h>
#include <QFontMetrics>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kButtons[] = {IDC_HFM_BUTTON1, IDC_HFM_BUTTON2, IDC_HFM_BUTTON3, IDC_HFM_BUTTON4};
constexpr int kTimeTexts[] = {IDC_HFM_STARTED_LABEL, IDC_HFM_STARTED, IDC_HFM_ELAPSED_LABEL, IDC_HFM_ELAPSED};
constexpr unsigned kSecondColumn[] = {94, 95, 96};
// The rows the job list shows at the least, however short the window.
constexpr int kListRowsKept = 4;

std::string FormatTime(std::time_t t, const char* format) {
    char text[64] = "";
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

IMPLEMENT_DYNCREATE(CDlgHFMonitor, CFormView)

BEGIN_MESSAGE_MAP(CDlgHFMonitor, CFormView)
ON_WM_TIMER()
ON_WM_SIZE()
ON_MESSAGE(WM_PI_ROWCOUNT, OnRowCount)
ON_MESSAGE(WM_PI_ROWUPDATE, OnRowUpdate)
ON_MESSAGE(WM_PI_FINISHED, OnJobDone)
ON_BN_CLICKED(IDC_HFM_BUTTON1, OnButton1)
ON_BN_CLICKED(IDC_HFM_BUTTON2, OnButton2)
ON_BN_CLICKED(IDC_HFM_BUTTON3, OnButton3)
ON_BN_CLICKED(IDC_HFM_BUTTON4, OnButton4)
ON_NOTIFY(TCN_SELCHANGE, IDC_HFM_TAB, OnTabChange)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_HFM_LIST, OnItemChanged)
ON_NOTIFY(NM_CLICK, IDC_HFM_LIST, OnListClick)
ON_NOTIFY(NM_DBLCLK, IDC_HFM_LIST, OnListDblClk)
ON_WM_DROPFILES()
END_MESSAGE_MAP()

CDlgHFMonitor::CDlgHFMonitor() : CFormView(IDD_HF_MONITOR) {
    // -1 is no real percentage, so the first update of a row is always written.
    std::fill(std::begin(m_lastPercent), std::end(m_lastPercent), -1);
    m_displayStart = m_writtenStart = std::time(nullptr);
}

CDlgHFMonitor::~CDlgHFMonitor() = default;

// These accessors check nothing: the dialog template must hold the controls, and the view must be
// attached to a CQueueDoc.
CTabCtrl& CDlgHFMonitor::Tabs() const { return *static_cast<CTabCtrl*>(GetDlgItem(IDC_HFM_TAB)); }
HotFolderMgr& CDlgHFMonitor::Manager() const { return static_cast<CQueueDoc*>(GetDocument())->GetManager(); }
CListCtrl& CDlgHFMonitor::List() const { return *static_cast<CListCtrl*>(GetDlgItem(IDC_HFM_LIST)); }

void CDlgHFMonitor::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    auto* doc = static_cast<CQueueDoc*>(GetDocument());
    m_driver = std::make_unique<QueueDriver>(doc->GetManager(), doc->GetPrefs(), *this);
    // The callback captures this view, which owns the driver through m_driver; the driver must not
    // be handed to an owner that outlives the view.
    m_driver->onClosed = [this](bool exitPending) { OnClosed(exitPending); };
    m_driver->appendToRipLog = [](const char* text) { CMainFrame::AppendToRipLog(text, true); };
    LoadStrings();
    for (int tab = 0; tab < 3; ++tab) Tabs().InsertItem(tab, QueueMonitor::TabTitle(tab, 0).c_str());
    List().InsertColumn(0, QueueText(92).c_str());
    List().InsertColumn(1, QueueText(kSecondColumn[0]).c_str());
    FitFrameToMinimumForm();
    // Layout returns at once until this is set, so size messages that arrive while the form is
    // being built move nothing. The first real layout is the explicit call below.
    m_initialised = true;
    RECT client;
    GetClientRect(&client);
    Layout(client.right, client.bottom);
    UpdateButtons(0);
    RefreshJobList(-1);
    RefreshJobList(0);
    ShowProgressArea(false, true);
    SetTimer(kQueueTimer, 1000);
    // The scan runs each second; each folder is scanned once its own ScanFrequency has passed.
    SetTimer(kScanTimer, 1000);
    DragAcceptFiles(TRUE);
}

void CDlgHFMonitor::LoadStrings() {
    // Every text the monitor shows or may show; the loader says which one is missing.
    static constexpr UINT kIds[] = {84,  85, 86, 87,  744, 88,  89,  90,  152, 153, 154, 92,  94,  95,
                                    96,  98, 99, 100, 101, 102, 104, 130, 105, 110, 111, 463, 464, 465,
                                    707, 91, 97, 103, 106, 107, 108, 109, 112, 155, 458, 466, 467};
    // The texts are loaded only to check that they exist and are dropped on return. The vector has
    // its full size before the loop because each entry keeps the address of its element, which
    // growth would move.
    std::vector<CString> texts(std::size(kIds));
    std::vector<CStringLoader::Entry> entries;
    for (size_t i = 0; i < std::size(kIds); ++i) entries.emplace_back(&texts[i], kIds[i]);
    if (CStringLoader::LoadTable(this, entries.data(), int(entries.size())) != 0) {
        if (CFrameWnd* frame = GetParentFrame()) frame->ShowWindow(SW_MINIMIZE);
    }
}

void CDlgHFMonitor::FitFrameToMinimumForm() {
    // The template holds all ten progress rows; the form needs only the tabs and the buttons,
    // and the rows are laid out below them when a job shows them.
    const RECT tab = ChildRect(this, IDC_HFM_TAB);
    const RECT b1 = ChildRect(this, IDC_HFM_BUTTON1), b2 = ChildRect(this, IDC_HFM_BUTTON2);
    const int gap = b2.left - b1.right;
    // Room for four buttons with three gaps and the tab's margin on both sides: buttons 60 wide, a
    // gap of 6 and a margin of 7 give 18 + 240 + 14 = 272.
    const int minWidth = 3 * gap + 4 * (b1.right - b1.left) + 2 * tab.left, minHeight = b1.bottom + gap;
    m_minFormHeight = minHeight;
    QWidget* form = GetWidget();
    form->setMinimumSize(minWidth, minHeight);
    CFrameWnd* frame = GetParentFrame();
    auto* queueFrame = dynamic_cast<CQueueFrame*>(frame);
    // A frame whose placement was restored keeps its size; the form's minimum set above applies to
    // it all the same.
    if (!frame || (queueFrame && queueFrame->IsPlacementRestored())) return;
    // The frame may not be shown yet, so its decoration is taken from its margins, not from a
    // comparison of window and client sizes.
    QWidget* outer = frame->GetWidget();
    outer->ensurePolished();
    const QMargins around = outer->contentsMargins();
    const int width = minWidth + around.left() + around.right();
    const int height = minHeight + around.top() + around.bottom();
    frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void CDlgHFMonitor::SetExitPending(bool pending) {
    // Before OnInitialUpdate there is no driver, and the request is dropped.
    if (m_driver) m_driver->SetExitPending(pending);
}

void CDlgHFMonitor::OnTimer(UINT_PTR id) {
    if (id != kScanTimer && id != kQueueTimer) return;
    ErrStack errors;
    if (id == kScanTimer) {
        const int result = m_driver->Tick(errors, true, true);
        if (result != 0) errors.Show(GetSafeHwnd(), QueueText(467).c_str(), MB_ICONERROR);
        RefreshJobList(-1);
        return;
    }
    RefreshJobList(-1);
    StartQueuedJobs();
    UpdateElapsed();
}

void CDlgHFMonitor::StartQueuedJobs() {
    m_driver->StartQueuedJobs();
    RefreshJobList(-1);
    // Runs on each queue tick, so the area follows the displayed job as it starts or stops. With
    // no job to display, the area stays as it is.
    if (HFJob* job = DisplayedJob()) ShowProgressArea((job->GetState() & kJobProcessing) != 0);
}

HFJob* CDlgHFMonitor::GetSelectedJob() const {
    const int row = List().GetNextItem(-1, LVNI_SELECTED);
    // SetJobRow stored this pointer in the row. The row does not own the job, so the list must be
    // filled again whenever a job leaves its chain.
    return row < 0 ? nullptr : reinterpret_cast<HFJob*>(List().GetItemData(row));
}

HFJob* CDlgHFMonitor::DisplayedJob() const {
    // A selection counts only on the pending tab, where running jobs are listed too. On the other
    // tabs, or with nothing selected, the head of the running chain is displayed.
    HFJob* selected = m_tab == QueueMonitor::kPendingTab ? GetSelectedJob() : nullptr;
    return selected ? selected : Manager().GetRunning();
}

// Works in two ways. With -1 it renews the counts in the three tab titles and fills the visible
// list only if that list's changed flag is set. With a tab number it fills the list from that
// tab's chain whatever the flags say, switching to the tab first if another was shown. Rows are
// overwritten in place, new ones are added at the end and surplus ones deleted: going from five
// jobs to three rewrites three rows and removes two.
void CDlgHFMonitor::RefreshJobList(int tab) {
    HotFolderMgr& manager = Manager();
    auto count = [](HFJob* head) { return head ? head->Count() : 0; };
    if (tab == -1) {
        if (m_tab == -1) return;
        // Running jobs count with the pending ones, as they share a tab: two pending and one
        // running give 3.
        const int counts[] = {count(manager.GetPending()) + count(manager.GetRunning()), count(manager.GetCompleted()),
                              count(manager.GetRejected())};
        for (int t = 0; t < 3; ++t) {
            const std::string title = QueueMonitor::TabTitle(t, counts[t]);
            TCITEM item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(title.c_str());
            Tabs().SetItem(t, &item);
        }
        const bool changed[] = {manager.m_pendingChanged || manager.m_runningChanged, manager.m_completedChanged,
                                manager.m_rejectedChanged};
        // Flags of hidden tabs stay set, since a flag is cleared only where its list is filled.
        if (changed[m_tab]) RefreshJobList(m_tab);
        return;
    }
    const bool switching = tab != m_tab;
    // Used only for comparison with the jobs in the chain, to put the selection back on the same
    // job when its row has moved. After a switch nothing is selected.
    HFJob* selected = switching ? nullptr : GetSelectedJob();
    if (switching) {
        List().DeleteAllItems();
        // Must run before m_tab changes, because it saves the column widths under the old tab.
        ApplyColumns(m_tab, tab);
        m_tab = tab;
    }
    int row = 0;
    auto rows = [&](HFJob* head, int type) {
        for (HFJob* job = head; job; job = job->Next()) SetJobRow(row++, job, type, job == selected);
    };
    if (tab == QueueMonitor::kPendingTab) {
        rows(manager.GetRunning(), 0);
        rows(manager.GetPending(), 0);
        manager.m_pendingChanged = manager.m_runningChanged = false;
    } else if (tab == QueueMonitor::kCompletedTab) {
        rows(manager.GetCompleted(), 1);
        manager.m_completedChanged = false;
    } else {
        rows(manager.GetRejected(), 2);
        manager.m_rejectedChanged = false;
    }
    while (List().GetItemCount() > row) List().DeleteItem(row);
    const std::string title = QueueMonitor::TabTitle(tab, row);
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(title.c_str());
    Tabs().SetItem(tab, &item);
}

void CDlgHFMonitor::ApplyColumns(int from, int to) {
    // The widths the user gave a tab's columns come back when the tab is shown again.
    for (int column = 0; column < 2; ++column) {
        LVCOLUMN col;
        col.mask = LVCF_WIDTH;
        if (from >= 0 && List().GetColumn(column, &col)) m_columnWidths[from][column] = col.cx;
        const std::string title = QueueText(column == 0 ? 92 : kSecondColumn[to]);
        // A stored width of 0 means that none has been saved for this tab, and the column then
        // keeps its present width.
        col.mask = LVCF_TEXT | (m_columnWidths[to][column] > 0 ? LVCF_WIDTH : 0);
        col.pszText = const_cast<char*>(title.c_str());
        col.cx = m_columnWidths[to][column];
        List().SetColumn(column, &col);
    }
}

void CDlgHFMonitor::SetJobRow(int row, HFJob* job, int type, bool selected) {
    // The plug-in that the hot folder's options name is preferred for the title; the job's own is
    // used when the manager finds none.
    Plugin* plugin = Manager().FindPlugin(job->GetHotFolder().GetProcessOptions().GetString("processType", ""));
    std::string title = job->GetTitle(plugin ? plugin : job->GetPlugin());
    // Only the part after the last separator of either kind is shown: "C:\jobs\a.pdf" becomes
    // "a.pdf".
    if (const size_t slash = title.find_last_of("\\/"); slash != std::string::npos) title.erase(0, slash + 1);
    std::string second;
    if (type == 0) {
        second = QueueMonitor::GetStateText(job->GetState());
        // A state without a text of its own shows the time of the last change instead. Completed
        // jobs show how long they took, rejected ones when they last changed.
        if (second.empty()) second = FormatTime(job->GetLastChangeTime(), "%a %I:%M%p");
    } else if (type == 1) {
        second = QueueMonitor::FormatJobTime(job->GetLastChangeTime() - job->GetStartTime());
    } else {
        second = FormatTime(job->GetLastChangeTime(), "%a %I:%M%p");
    }
    if (row >= List().GetItemCount()) List().InsertItem(row, title.c_str());
    else if (List().GetItemText(row, 0) != title.c_str()) List().SetItemText(row, 0, title.c_str());
    if (List().GetItemText(row, 1) != second.c_str()) List().SetItemText(row, 1, second.c_str());
    List().SetItemData(row, reinterpret_cast<DWORD_PTR>(job));
    List().SetItemState(row, selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

void CDlgHFMonitor::UpdateButtons(int tab) {
    const bool selected = GetSelectedJob() != nullptr;
    const bool rows = List().GetItemCount() > 0;
    // One line per tab, one string id per button; 0 hides the button. A held job changes the first
    // pending button from text 98 to 99.
    static const unsigned kTexts[3][4] = {{98, 100, 101, 102}, {104, 130, 0, 0}, {104, 105, 0, 0}};
    for (int b = 0; b < 4; ++b) {
        CWnd* button = GetDlgItem(kButtons[b]);
        unsigned text = kTexts[tab][b];
        if (tab == 0 && b == 0 && selected && (GetSelectedJob()->GetState() & kJobHeld)) text = 99;
        button->ShowWindow(text ? SW_SHOW : SW_HIDE);
        if (!text) continue;
        button->SetWindowText(QueueText(text).c_str());
        // Each pending button needs a selected job. Both buttons for completed jobs, and the one
        // that clears the rejected list, need only a row, while the rejected tab's second button
        // needs a selection.
        const bool enabled = tab == 0 ? selected : (b == 0 || tab == 1) ? rows : selected;
        button->EnableWindow(enabled);
    }
}

void CDlgHFMonitor::ShowProgressArea(bool show, bool forced) {
    // Callers ask on each tick. Without this return the rows would be emptied every second, since
    // ResetProgressRows sets each bar to 0.
    if (show == m_areaShown && !forced) return;
    m_areaShown = show;
    if (show) {
        if (HFJob* running = Manager().GetRunning(); running && running->GetPlugin())
            running->GetPlugin()->PostProgressRows();
    }
    ResetProgressRows();
    for (int id : kTimeTexts) GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CDlgHFMonitor::ResetProgressRows() {
    for (int i = 0; i < QueueMonitor::kProgressRows; ++i) {
        static_cast<CProgressCtrl*>(GetDlgItem(IDC_HFM_ROW_BAR0 + i))->SetPos(0);
        GetDlgItem(IDC_HFM_ROW_LABEL0 + i)->SetWindowText("");
        GetDlgItem(IDC_HFM_ROW_TEXT0 + i)->SetWindowText("");
        m_lastPercent[i] = -1;
        const int show = m_areaShown && i < m_rowsInUse ? SW_SHOW : SW_HIDE;
        for (int id : {IDC_HFM_ROW_BAR0 + i, IDC_HFM_ROW_LABEL0 + i, IDC_HFM_ROW_TEXT0 + i})
            GetDlgItem(id)->ShowWindow(show);
    }
    RECT client;
    GetClientRect(&client);
    Layout(client.right, client.bottom);
}

void CDlgHFMonitor::OnSize(UINT, int cx, int cy) { Layout(cx, cy); }

void CDlgHFMonitor::Layout(int cx, int cy) {
    if (!m_initialised) return;
    // The present positions serve as the template. Layout therefore keeps the tab's and list's
    // left and top, the gap between the buttons and the sizes of buttons and bars, so that
    // repeated calls give the same result.
    const RECT tab = ChildRect(this, IDC_HFM_TAB), list = ChildRect(this, IDC_HFM_LIST);
    const RECT b1 = ChildRect(this, IDC_HFM_BUTTON1), b2 = ChildRect(this, IDC_HFM_BUTTON2);
    const RECT bar0 = ChildRect(this, IDC_HFM_ROW_BAR0), label0 = ChildRect(this, IDC_HFM_ROW_LABEL0);
    const RECT started = ChildRect(this, IDC_HFM_STARTED_LABEL);
    const int margin = tab.left, gap = std::max(4, int(b2.left - b1.right));
    const int buttonW = b1.right - b1.left, buttonH = b1.bottom - b1.top;
    const int barH = bar0.bottom - bar0.top, labelH = label0.bottom - label0.top;
    const int pitch = barH + labelH + 4, startedH = started.bottom - started.top;
    // The list keeps its header and a few rows: a form too short for them beside the progress
    // area grows, its frame with it, and may not be made shorter while the area shows.
    const QFontMetrics text(List().GetWidget()->font());
    // With a text height of 16 this is 24 for the header and 4 * 22 for the rows, 112 in all.
    const int listLeast = text.height() + 8 + kListRowsKept * (text.height() + 6);
    int needed = int(list.top) + listLeast + int(list.left - tab.left) + gap + buttonH + gap;
    if (m_areaShown) needed += startedH + gap + m_rowsInUse * pitch;
    needed = std::max(needed, m_minFormHeight);
    if (QWidget* form = GetWidget(); form->minimumHeight() != needed) form->setMinimumHeight(needed);
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetWidget()) {
        // A frame shorter than that grows, and comes back here at its new size.
        QWidget* outer = frame->GetWidget();
        const QMargins around = outer->contentsMargins();
        const int least = needed + around.top() + around.bottom();
        if (outer->minimumHeight() != least) outer->setMinimumHeight(least);
        RECT client;
        GetClientRect(&client);
        // Raising the minimum may already have resized the form and run a nested Layout at the new
        // height. This call's cy is then out of date, and going on would move the controls back to
        // the old height.
        if (client.bottom != cy) return;
    }
    // From here on line is the lower edge of the free space, and each block placed moves it up.
    int line = cy - gap;
    if (m_areaShown) {
        // Four fields of 50 with gaps of 4 take 212: in a width of 400 the first starts at 94, and
        // the last ends at 306.
        int x = (cx - 4 * 50 - 3 * 4) / 2;
        for (int id : kTimeTexts) {
            GetDlgItem(id)->MoveWindow(x, line - startedH, 50, startedH);
            x += 54;
        }
        line -= startedH + gap;
        // The last row is placed first, as the rows are stacked upwards from the time fields.
        for (int i = m_rowsInUse - 1; i >= 0; --i) {
            GetDlgItem(IDC_HFM_ROW_BAR0 + i)->MoveWindow(margin, line - barH, cx - 2 * margin, barH);
            GetDlgItem(IDC_HFM_ROW_LABEL0 + i)->MoveWindow(margin, line - barH - labelH, (cx - 2 * margin) / 2, labelH);
            GetDlgItem(IDC_HFM_ROW_TEXT0 + i)->MoveWindow(cx / 2, line - barH - labelH, cx / 2 - margin, labelH);
            line -= pitch;
        }
    }
    int x = (cx - 4 * buttonW - 3 * gap) / 2;
    for (int id : kButtons) {
        GetDlgItem(id)->MoveWindow(x, line - buttonH, buttonW, buttonH);
        x += buttonW + gap;
    }
    line -= buttonH + gap;
    // The tab takes the height that is left, but at least 40. The list keeps its inset from the
    // tab at the left, and has the same inset at the right and bottom.
    const int tabW = cx - 2 * margin, tabH = std::max(40, line - int(tab.top));
    GetDlgItem(IDC_HFM_TAB)->MoveWindow(tab.left, tab.top, tabW, tabH);
    GetDlgItem(IDC_HFM_LIST)
        ->MoveWindow(list.left, list.top, tabW - 2 * (list.left - tab.left),
                     tabH - (list.top - tab.top) - (list.left - tab.left));
}

LRESULT CDlgHFMonitor::OnRowCount(WPARAM count, LPARAM) {
    // The count comes from a message and later serves as a bound for control ids, so it is held to
    // the rows the form has.
    m_rowsInUse = std::clamp(int(count), 0, QueueMonitor::kProgressRows);
    ResetProgressRows();
    return 0;
}

LRESULT CDlgHFMonitor::OnRowUpdate(WPARAM wParam, LPARAM) {
    // The monitor owns the row whatever becomes of it.
    std::unique_ptr<PIProgressRow> row(reinterpret_cast<PIProgressRow*>(wParam));
    if (!row) return 0;
    HFJob* job = Manager().FindJobByPlugin(row->plugin);
    if (job && job == DisplayedJob() && QueueMonitor::IsProgressRow(row->index)) {
        const int i = row->index;
        SetTextIfChanged(GetDlgItem(IDC_HFM_ROW_LABEL0 + i), row->caption);
        SetTextIfChanged(GetDlgItem(IDC_HFM_ROW_TEXT0 + i), row->text);
        const int percent = QueueMonitor::ProgressPercent(row->done, row->total);
        if (percent != m_lastPercent[i]) {
            static_cast<CProgressCtrl*>(GetDlgItem(IDC_HFM_ROW_BAR0 + i))->SetPos(percent);
            m_lastPercent[i] = percent;
        }
        // The start time travels with each row, so the time fields follow the job whose rows are
        // shown.
        m_displayStart = row->start;
        UpdateElapsed();
    }
    // The driver hears of progress for any job the manager knows, displayed or not; only the
    // drawing above depends on the display.
    if (job) {
        m_driver->OnProgressRow(row->plugin);
        RefreshJobList(-1);
    }
    return 0;
}

LRESULT CDlgHFMonitor::OnJobDone(WPARAM plugin, LPARAM result) {
    const int post = m_driver->OnFinished(reinterpret_cast<Plugin*>(plugin), int(result));
    RefreshJobList(-1);
    if (post == HFJob::kDiskFull) MessageBoxA(GetSafeHwnd(), QueueText(707).c_str(), nullptr, MB_ICONERROR);
    // Read only after OnFinished and the message box, since the first ends a job and the second
    // lets timer messages through; both can change what is running.
    HFJob* running = Manager().GetRunning();
    ShowProgressArea(running != nullptr);
    // ShowProgressArea asks for rows only when the area's state changes. If another job runs on in
    // an area already open, its rows must be requested here.
    if (running && running->GetPlugin()) running->GetPlugin()->PostProgressRows();
    return 0;
}

void CDlgHFMonitor::UpdateElapsed() {
    // The fields belong to the job whose progress rows are shown, whichever tab is up; a job
    // whose rows have not come yet shows its own start.
    const HFJob* shown = DisplayedJob();
    // The pointer is only compared, to notice that another job is displayed. Its start time is
    // taken once at that moment; later rows may replace it.
    if (shown != m_timedJob) {
        m_timedJob = shown;
        if (shown && (shown->GetState() & kJobProcessing) && shown->GetStartTime() != 0)
            m_displayStart = shown->GetStartTime();
    }
    // Both fields are written only when their value differs from the last one written, because
    // this runs on each tick and for each row displayed. A start 90 seconds ago gives an elapsed
    // value of 90.
    if (m_displayStart != m_writtenStart) {
        GetDlgItem(IDC_HFM_STARTED)->SetWindowText(FormatTime(m_displayStart, "%X").c_str());
        m_writtenStart = m_displayStart;
    }
    const long long elapsed = std::time(nullptr) - m_writtenStart;
    if (elapsed != m_writtenElapsed) {
        GetDlgItem(IDC_HFM_ELAPSED)->SetWindowText(QueueMonitor::FormatElapsed(elapsed).c_str());
        m_writtenElapsed = elapsed;
    }
}

void CDlgHFMonitor::OnButton1() {
    HotFolderMgr& manager = Manager();
    if (m_tab == QueueMonitor::kPendingTab) {
        if (!QueueMonitor::ToggleHold(GetSelectedJob())) MessageBeep(MB_OK);
        else manager.m_pendingChanged = true;
    } else if (m_tab == QueueMonitor::kCompletedTab) {
        manager.ClearCompleted();
    } else {
        manager.ClearRejected();
    }
    RefreshJobList(-1);
    UpdateButtons(m_tab);
}

void CDlgHFMonitor::OnButton2() {
    if (m_tab == QueueMonitor::kPendingTab) {
        if (!QueueMonitor::MoveJob(Manager(), GetSelectedJob(), true)) MessageBeep(MB_OK);
        // Tab 0 is named outright, which fills the list whatever the flags say.
        RefreshJobList(0);
    } else if (m_tab == QueueMonitor::kCompletedTab) {
        Reprint(GetSelectedJob());
    } else if (HFJob* job = GetSelectedJob()) {
        ShowJobLog(job);
    } else {
        MessageBeep(MB_OK);
    }
}

void CDlgHFMonitor::Reprint(HFJob* job) {
    // Without a job, a plug-in or an output file nothing is reprinted. Only the file that
    // GetOutputFiles returns is used, not any that follow it.
    Plugin::PIFile* file = job && job->GetPlugin() ? job->GetPlugin()->GetOutputFiles() : nullptr;
    DropRoad* road = static_cast<CQueueDoc*>(GetDocument())->GetDropRoad();
    if (file && road) ReprintFile(*road, file->GetPath());
}

void CDlgHFMonitor::ShowJobLog(HFJob* job) {
    VirtualLog& log = job->GetLog();
    if (log.IsReadBack()) ShowLogText(log.GetReadBackText(), job->GetTitle(job->GetPlugin()));
    else ShowLogFile(log.GetFileName());
}

CEditWnd* CDlgHFMonitor::NewLogWindow(const std::string& title) {
    // One log window exists at a time: the old one goes first, and the new one is stored only once
    // Create has returned 0.
    m_logWindow.reset();
    auto window = std::make_unique<CEditWnd>();
    if (window->Create(title.c_str(), nullptr, nullptr) != 0) {
        MessageBoxA(GetSafeHwnd(), QueueText(463).c_str(), nullptr, MB_ICONWARNING);
        return nullptr;
    }
    m_logWindow = std::move(window);
    return m_logWindow.get();
}

void CDlgHFMonitor::ShowLogText(const std::string& text, const std::string& title) {
    if (CEditWnd* window = NewLogWindow(title)) window->AppendText(text.c_str());
}

void CDlgHFMonitor::ShowLogFile(const std::string& path) {
    m_logWindow.reset();
    struct stat info {};
    // Checked before a window is made, so a missing file gives a message and no empty window. The
    // previous log window is closed in either case.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        MessageBoxA(GetSafeHwnd(), QueueText(464, {path}).c_str(), QueueText(465).c_str(), MB_ICONERROR);
        return;
    }
    if (CEditWnd* window = NewLogWindow(path)) window->LoadFile(path.c_str());
}

void CDlgHFMonitor::OnDropFiles(HDROP drop) {
    // A drop here takes the main frame's road, as a drop onto the main frame does.
    SetForegroundWindow();
    std::vector<std::string> files;
    CollectDroppedFiles(drop, files, "*.*");
    DropRoad* road = static_cast<CQueueDoc*>(GetDocument())->GetDropRoad();
    if (!files.empty() && road) road->ProcessFileList(files);
    // Releases the drop's memory, so it must come after the names have been collected, and also
    // when there is nothing to process.
    DragFinish(drop);
}

void CDlgHFMonitor::OnButton3() {
    if (m_tab != QueueMonitor::kPendingTab) return;
    if (!QueueMonitor::MoveJob(Manager(), GetSelectedJob(), false)) MessageBeep(MB_OK);
    RefreshJobList(0);
}

void CDlgHFMonitor::OnButton4() {
    // Only the pending tab has a fourth button; on the others it is hidden.
    if (m_tab != QueueMonitor::kPendingTab) return;
    if (!QueueMonitor::DeleteJob(Manager(), GetSelectedJob())) MessageBeep(MB_OK);
    RefreshJobList(0);
    // The selected row may have gone with the job, so the buttons are enabled or disabled anew.
    UpdateButtons(m_tab);
}

void CDlgHFMonitor::OnTabChange(NMHDR*, LRESULT* result) {
    const int tab = Tabs().GetCurSel();
    // The list is filled first because UpdateButtons looks at its rows and selection, which must
    // already be those of the new tab.
    RefreshJobList(tab);
    UpdateButtons(tab);
    *result = 0;
}

void CDlgHFMonitor::OnItemChanged(NMHDR*, LRESULT* result) {
    UpdateButtons(m_tab);
    *result = 0;
}

void CDlgHFMonitor::OnListClick(NMHDR*, LRESULT* result) {
    *result = 0;
    if (m_tab != QueueMonitor::kPendingTab) return;
    // The progress rows of the job clicked, or of the first running one when no row is chosen,
    // are posted again.
    HFJob* selected = GetSelectedJob();
    HFJob* shown = selected ? selected : Manager().GetRunning();
    const bool running = shown && (shown->GetState() & kJobProcessing);
    ShowProgressArea(running);
    // Asked for again even if the area was already open, because its rows may still show another
    // job.
    if (running && shown->GetPlugin()) shown->GetPlugin()->PostProgressRows();
}

void CDlgHFMonitor::OnListDblClk(NMHDR*, LRESULT* result) {
    *result = 0;
    HFJob* job = m_tab == QueueMonitor::kCompletedTab ? GetSelectedJob() : nullptr;
    Plugin::PIFile* file = job && job->GetPlugin() ? job->GetPlugin()->GetOutputFiles() : nullptr;
    // The desktop's opener gets the path as one argument; no shell sees it.
    if (file) QProcess::startDetached("xdg-open", QStringList{QString::fromStdString(file->GetPath())});
}

bool CDlgHFMonitor::AskClose(CFrameWnd* frame) {
    if (!m_driver) return true;
    // The question is passed as a callback, so the driver decides whether the user is asked at
    // all. Without a driver there is no queue at work and the frame may close.
    return m_driver->RequestClose([&] {
        const std::string text = QueueText(110), caption = QueueText(111);
        return MessageBoxA(frame ? frame->GetSafeHwnd() : nullptr, text.c_str(), frame ? caption.c_str() : nullptr,
                           MB_YESNO) == IDYES;
    });
}

void CDlgHFMonitor::OnClosed(bool exitPending) {
    // Posted, so that the job's end is handled in full first: the frame's close then finds
    // nothing running and closes, and with it the document.
    if (exitPending && AfxGetMainWnd()) ::PostMessage(AfxGetMainWnd()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    // The queue's own frame is closed with or without a pending exit; the main window gets its
    // message only with one.
    if (CFrameWnd* frame = GetParentFrame()) ::PostMessage(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
}
