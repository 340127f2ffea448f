// The processing monitor's window on an X server (a private Xvfb without a display): jobs
// queued into the document are listed on the pending tab by the window's timer. The screenshot
// is kept at each stage as a test artefact (test-artefacts/queue-monitor-{pending,running,completed}.png in
// the build tree).
#include "app/CDlgHFMonitor.h"
#include "app/CQueueDoc.h"
#include "app/CQueueFrame.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/Controls.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

class MainFrame : public CMDIFrameWnd {};

std::string TabText(CTabCtrl& tabs, int index) {
    char text[128] = "";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    tabs.GetItem(index, &item);
    return text;
}

// The user's click on a tab, which tells the monitor of the change.
void ClickTab(CTabCtrl& tabs, int index) {
    RECT r{};
    tabs.GetItemRect(index, &r);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* strip = tabs.GetWidget();
    QMouseEvent press(QEvent::MouseButtonPress, at, strip->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, strip->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(strip, &press);
    QApplication::sendEvent(strip, &release);
}

TEST(QueueMonitorWindow, ListsJobsPendingRunningAndCompleted) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());
    tess_test::TempDir dir;
    tess_test::ScopedEnv res{"QPMResDir", dir.file("")};
    CWinApp app{"QueueMonitorWindowTest"};
    MainFrame main;
    ASSERT_TRUE(main.LoadFrame(IDR_MAINFRAME));
    main.ShowWindow(SW_SHOW);
    app.m_pMainWnd = &main;
    auto* queue = new CMultiDocTemplate(IDR_QUEUE, RUNTIME_CLASS(CQueueDoc), RUNTIME_CLASS(CQueueFrame),
                                        RUNTIME_CLASS(CDlgHFMonitor));
    auto* doc = static_cast<CQueueDoc*>(queue->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    CDlgHFMonitor* monitor = doc->GetMonitor();
    ASSERT_NE(monitor, nullptr);
    doc->GetPrefs().SetLong("maxHFJobs", 1L);

    std::atomic<bool> release{false};
    auto folder = std::make_shared<HotFolder>();
    folder->SetDefaults();
    folder->GetProcessOptions().Create();
    for (const char* name : {"first.ps", "second.ps"}) {
        auto plugin = std::make_shared<jobs_test::TestPlugin>();
        plugin->run = [&release](jobs_test::TestPlugin& p) {
            PIProgressRow& row = p.GetRow(0);
            row.caption = "Ripping";
            row.text = "page 1";
            row.total = 4;
            row.done = 2;
            p.SetRowCount(1);
            p.PostProgressRows();
            while (!release && p.CheckContinue()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        };
        auto* job = new HFJob(kQueueJob, folder);
        job->SetPlugin(plugin);
        std::ofstream(dir.file(name)) << "%!PS\n";
        job->SetInputFile(dir.file(name).c_str());
        job->SetState(kJobQueued | kJobHeld);  // held until the first picture is taken
        doc->GetManager().AddPending(job, false);
    }
    auto& tabs = *static_cast<CTabCtrl*>(monitor->GetDlgItem(IDC_HFM_TAB));
    auto& list = *static_cast<CListCtrl*>(monitor->GetDlgItem(IDC_HFM_LIST));
    // The queue's frame is a child of the main window: it is on screen once the main window is.
    QWidget* frame = monitor->GetParentFrame()->GetWidget();
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return list.GetItemCount() == 2; }));
    EXPECT_EQ(TabText(tabs, 0), "Pending (2 files)");
    EXPECT_EQ(std::string(list.GetItemText(0, 1)), "On hold");
    tess_test::Shoot(main.GetWidget());
    ASSERT_TRUE(frame->isVisible());
    frame->grab().save(tess_test::ArtefactPath("queue-monitor-pending").c_str());

    // Released, the first job runs alone ("maxHFJobs" 1) and shows its progress row.
    for (HFJob* job = doc->GetManager().GetPending(); job; job = job->Next()) job->SetState(kJobQueued);
    doc->GetManager().m_pendingChanged = true;
    auto& bar = *static_cast<CProgressCtrl*>(monitor->GetDlgItem(IDC_HFM_ROW_BAR0));
    ASSERT_TRUE(tess_test::RunEventsUntil([&] {
        return std::string(list.GetItemText(0, 1)) == "Processing..." && bar.GetPos() == 50 &&
               bar.GetWidget()->isVisible();
    })) << list.GetItemText(0, 1)
        << " bar " << bar.GetPos() << " shown " << bar.GetWidget()->isVisible() << " rows " << monitor->GetRowsInUse();
    CString label;
    monitor->GetDlgItem(IDC_HFM_ROW_LABEL0)->GetWindowText(label);
    EXPECT_STREQ(label, "Ripping");
    EXPECT_NE(std::string(list.GetItemText(1, 1)), "Processing...");  // one at a time
    frame->grab().save(tess_test::ArtefactPath("queue-monitor-running").c_str());

    release = true;
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(tabs, 1) == "Completed (2 files)"; }));
    EXPECT_EQ(TabText(tabs, 0), "Pending (0 files)");
    ClickTab(tabs, 1);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return monitor->GetCurrentTab() == 1 && list.GetItemCount() == 2; }));
    char heading[64] = "";
    LVCOLUMN column;
    column.mask = LVCF_TEXT;
    column.pszText = heading;
    column.cchTextMax = sizeof heading;
    list.GetColumn(1, &column);
    EXPECT_STREQ(heading, "Elapsed Time");
    frame->grab().save(tess_test::ArtefactPath("queue-monitor-completed").c_str());

    queue->CloseAllDocuments(FALSE);
    delete queue;
    main.DestroyWindow();
    tess_test::RunEventsUntil([] { return false; }, 20);
}

}  // namespace
