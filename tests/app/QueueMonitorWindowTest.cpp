// The processing monitor's window on an X server (a private Xvfb without a display): jobs
// queued into the document are listed on the pending tab by the window's timer. The screenshot
// is kept at each stage as a test artefact (test-artefacts/queue-monitor-{pending,running,completed}.png in
// the build tree).
#include "app/CDlgHFMonitor.h"
#include "app/CQueueDoc.h"
#include "app/CQueueFrame.h"
#include "app/DropRoad.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "core/base/ResourceFolderPath.h"
#include "core/base/VirtualLog.h"
#include "core/options/QBXOptsDb.h"
#include "dialogs/controls/CEditWnd.h"
#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/DragDrop.h"
#include "platform/win32/win32_messagebox.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/app/QueueWindowSupport.h"
#include "tests/app/RoadHost.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

using app_test::MainFrame;
using app_test::TabText;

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

// The main window with the queue's document, frame and monitor in it.
class QueueMonitorWindow : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        tess_mfc::RegisterResources(&TessalineResources());
        ASSERT_TRUE(main.LoadFrame(IDR_MAINFRAME));
        main.ShowWindow(SW_SHOW);
        app.m_pMainWnd = &main;
        queue = new CMultiDocTemplate(IDR_QUEUE, RUNTIME_CLASS(CQueueDoc), RUNTIME_CLASS(CQueueFrame),
                                      RUNTIME_CLASS(CDlgHFMonitor));
        doc = static_cast<CQueueDoc*>(queue->OpenDocumentFile(nullptr));
        ASSERT_NE(doc, nullptr);
        monitor = doc->GetMonitor();
        ASSERT_NE(monitor, nullptr);
        doc->GetPrefs().SetLong("maxHFJobs", 1L);
        folder->SetDefaults();
        folder->GetProcessOptions().Create();
    }
    void TearDown() override {
        if (queue) queue->CloseAllDocuments(FALSE);
        delete queue;
        main.DestroyWindow();
        tess_test::RunEventsUntil([] { return false; }, 20);
    }
    // A queued job of a plug-in that runs work on its worker; its input file exists.
    HFJob* Queue(const std::string& name, std::function<int(jobs_test::TestPlugin&)> work, unsigned state) {
        auto plugin = std::make_shared<jobs_test::TestPlugin>();
        plugin->run = std::move(work);
        auto* job = new HFJob(kQueueJob, folder);
        job->SetPlugin(plugin);
        std::ofstream(dir.file(name)) << "%!PS\n";
        job->SetInputFile(dir.file(name).c_str());
        job->SetState(state);
        doc->GetManager().AddPending(job, false);
        return job;
    }
    CTabCtrl& Tabs() { return *static_cast<CTabCtrl*>(monitor->GetDlgItem(IDC_HFM_TAB)); }
    CListCtrl& List() { return *static_cast<CListCtrl*>(monitor->GetDlgItem(IDC_HFM_LIST)); }
    void Click(int id) {
        monitor->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(monitor->GetDlgItem(id)->GetSafeHwnd()));
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv res{"QPMResDir", dir.file("")};
    CWinApp app{"QueueMonitorWindowTest"};
    MainFrame main;
    CMultiDocTemplate* queue = nullptr;
    CQueueDoc* doc = nullptr;
    CDlgHFMonitor* monitor = nullptr;
    std::shared_ptr<HotFolder> folder = std::make_shared<HotFolder>();
};

TEST_F(QueueMonitorWindow, ListsJobsPendingRunningAndCompleted) {
    std::atomic<bool> release{false};
    for (const char* name : {"first.ps", "second.ps"}) {
        Queue(
            name,
            [&release](jobs_test::TestPlugin& p) {
                PIProgressRow& row = p.GetRow(0);
                row.caption = "Ripping";
                row.text = "page 1";
                row.total = 4;
                row.done = 2;
                p.SetRowCount(1);
                p.PostProgressRows();
                while (!release && p.CheckContinue()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return 0;
            },
            kJobQueued | kJobHeld);  // held until the first picture is taken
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
}

TEST_F(QueueMonitorWindow, FilesLogShowsARejectedJobsLogOrSaysItIsGone) {
    HFJob* job = Queue(
        "bad.ps",
        [](jobs_test::TestPlugin& p) {
            p.WriteLog("Interpreter error: undefined");
            return 1;
        },
        kJobQueued);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(Tabs(), 2) == "Rejected (1 file)"; }));
    ClickTab(Tabs(), 2);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return List().GetItemCount() == 1; }));
    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Click(IDC_HFM_BUTTON2);
    ASSERT_NE(monitor->GetLogWindow(), nullptr);
    CString shown;
    monitor->GetLogWindow()->GetEdit().GetWindowText(shown);
    EXPECT_NE(std::string(shown).find("Interpreter error: undefined"), std::string::npos) << shown;

    std::vector<std::string> boxes;
    Win32SetMessageBoxSink([&](HWND, const char* text, const char* caption, unsigned type) {
        boxes.push_back(std::string(text) + "|" + caption + "|" + std::to_string(type));
        return IDOK;
    });
    const std::string path = job->GetLog().GetFileName();
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Click(IDC_HFM_BUTTON2);
    Win32SetMessageBoxSink({});
    EXPECT_EQ(monitor->GetLogWindow(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Couldn't find the log file\n" + path + "|File not found|" + std::to_string(MB_ICONERROR));
}

TEST_F(QueueMonitorWindow, TheFrameKeepsItsPlacementInTheMainPreferences) {
    const std::string prefsPath = ResourceFolderPath() + "Main.prf";
    ::mkdir(ResourceFolderPath().c_str(), 0700);
    QBXOptsDb prefs;
    prefs.Create();
    ASSERT_EQ(prefs.Save(prefsPath.c_str()), 0);
    queue->CloseAllDocuments(FALSE);
    ASSERT_EQ(prefs.Load(prefsPath.c_str()), 0);
    int show = 0, left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(prefs.GetString("hotFolderMonitorState", ""), "%d,%d,%d,%d,%d", &show, &left, &top, &right,
                          &bottom),
              5)
        << prefs.GetString("hotFolderMonitorState", "");
    EXPECT_EQ(show, SW_SHOWNORMAL);
    EXPECT_GT(right - left, 0);

    prefs.SetString("hotFolderMonitorState", "1,20,30,620,430");
    ASSERT_EQ(prefs.Save(prefsPath.c_str()), 0);
    doc = static_cast<CQueueDoc*>(queue->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    auto* frame = dynamic_cast<CQueueFrame*>(doc->GetMonitor()->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsPlacementRestored());
    const QRect placed = frame->GetWidget()->geometry();
    EXPECT_EQ(placed, QRect(20, 30, 600, 400));
}

TEST_F(QueueMonitorWindow, AFileDroppedOntoTheMonitorTakesTheMainFramesRoad) {
    app_test::RoadHost host;
    DropRoad road(host);
    doc->SetDropRoad(&road);
    const std::string picture = dir.file("picture.tif");
    std::ofstream(picture) << "II*";
    monitor->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop({picture}, 5, 5)), 0);
    EXPECT_EQ(host.opened, std::vector<std::string>{picture});
}

}  // namespace
