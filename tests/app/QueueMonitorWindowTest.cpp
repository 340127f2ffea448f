// The processing monitor's window on an X server (a private Xvfb without a display): jobs
// queued into the document are listed on the pending tab by the window's timer. The screenshot
// is kept at each stage as a test artefact (test-artefacts/queue-monitor-{pending,running,completed}.png in
// the build tree).
#include "app/CDlgHFMonitor.h"
#include "app/CQueueDoc.h"
#include "app/CQueueFrame.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/road/DropRoad.h"
#include "core/base/ResourceFolderPath.h"
#include "core/base/VirtualLog.h"
#include "core/options/QBXOptsDb.h"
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
#include "widgets/CEditWnd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <thread>

namespace {

using app_test::MainFrame;
using app_test::TabText;

// A bound far above the moments a test job takes.
constexpr int kJobBoundMs = 60000;

// The user's click on a tab, which tells the monitor of the change.
void ClickTab(CTabCtrl& tabs, int index) {
    // Aims at the middle of the tab's own rectangle, so the click lands on the tab however wide
    // its title has grown. Both events go through sendEvent, which delivers them before it
    // returns.
    RECT r{};
    tabs.GetItemRect(index, &r);
    const QPoint at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QWidget* strip = tabs.GetWidget();
    QMouseEvent press(QEvent::MouseButtonPress, at, strip->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // On the release no button is held any more, hence NoButton as the held buttons, where the
    // press names the left one in both places.
    QMouseEvent release(QEvent::MouseButtonRelease, at, strip->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(strip, &press);
    QApplication::sendEvent(strip, &release);
}

// The main window with the queue's document, frame and monitor in it.
class QueueMonitorWindow : public testing::Test {
  protected:
    // Resources are registered before LoadFrame needs them by id, and the main window stands
    // before the queue's document opens its frame inside it. A failed ASSERT here skips the test's
    // body but not TearDown.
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
        // One job at a time unless a test raises it: several tests rely on the second job waiting
        // until the first is done.
        doc->GetPrefs().SetLong("maxHFJobs", 1L);
        folder->SetDefaults();
        folder->GetProcessOptions().Create();
    }
    // Runs after a failed SetUp too, so queue may still be null. Documents close first, while
    // their template and the main window that holds their frame still exist.
    void TearDown() override {
        if (queue) queue->CloseAllDocuments(FALSE);
        delete queue;
        main.DestroyWindow();
        // The condition never holds, so this simply runs the event loop for 20 ms and lets it
        // handle what closing the windows left queued. The tests use the same call wherever they
        // need a plain pause.
        tess_test::RunEventsUntil([] { return false; }, 20);
    }
    // A queued job of a plug-in that runs work on its worker; its input file exists.
    HFJob* Queue(const std::string& name, std::function<int(jobs_test::TestPlugin&)> work, unsigned state) {
        // The plug-in is shared with the job, while the job itself is a bare pointer handed to the
        // manager by AddPending; the tests never delete it. The function in run is called later on
        // the worker, so whatever it captures by reference must outlive the job.
        auto plugin = std::make_shared<jobs_test::TestPlugin>();
        plugin->run = std::move(work);
        auto* job = new HFJob(kQueueJob, folder);
        job->SetPlugin(plugin);
        // The stream is a temporary: the file is written and closed by the end of this statement,
        // before the job is given its path.
        std::ofstream(dir.file(name)) << "%!PS\n";
        job->SetInputFile(dir.file(name).c_str());
        // Set before AddPending, so the manager never sees the job in another state; a held job
        // could otherwise be started before the test has looked at it.
        job->SetState(state);
        doc->GetManager().AddPending(job, false);
        return job;
    }
    CTabCtrl& Tabs() { return *static_cast<CTabCtrl*>(monitor->GetDlgItem(IDC_HFM_TAB)); }
    CListCtrl& List() { return *static_cast<CListCtrl*>(monitor->GetDlgItem(IDC_HFM_LIST)); }
    void Click(int id) {
        // Sends the monitor the command a pressed button would send: the id in the low word,
        // BN_CLICKED in the high word and the button's handle as the second parameter. SendMessage
        // returns after the handler has run, so a test can check the result at once.
        monitor->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(monitor->GetDlgItem(id)->GetSafeHwnd()));
    }

    // Declared first because the members below use it, and so destroyed last, after the windows
    // and the environment setting are gone.
    tess_test::TempDir dir;
    tess_test::ScopedEnv res{"QPMResDir", dir.file("")};
    CWinApp app{"QueueMonitorWindowTest"};
    MainFrame main;
    CMultiDocTemplate* queue = nullptr;
    CQueueDoc* doc = nullptr;
    CDlgHFMonitor* monitor = nullptr;
    // One hot folder shared by the jobs of a test; a test that needs other settings changes them
    // here before it queues its job.
    std::shared_ptr<HotFolder> folder = std::make_shared<HotFolder>();
};

TEST_F(QueueMonitorWindow, ListsJobsPendingRunningAndCompleted) {
    // Atomic because the test's thread sets it while the workers poll it.
    std::atomic<bool> release{false};
    for (const char* name : {"first.ps", "second.ps"}) {
        Queue(
            name,
            [&release](jobs_test::TestPlugin& p) {
                PIProgressRow& row = p.GetRow(0);
                row.caption = "Ripping";
                row.text = "page 1";
                // Two of four steps done is 50 per cent, the position the bar is awaited at below.
                row.total = 4;
                row.done = 2;
                p.SetRowCount(1);
                // The row is filled and counted before it is posted, so the window gets a finished
                // row. The worker then stays in its loop, which keeps the job running while the
                // test looks at the window; CheckContinue ends the loop too if the job is told to
                // stop.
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
    // The test doesn't refresh the list itself: the rows appear when the window's timer has picked
    // up the queued jobs, so they are awaited.
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return list.GetItemCount() == 2; }));
    EXPECT_EQ(TabText(tabs, 0), "Pending (2 files)");
    EXPECT_EQ(std::string(list.GetItemText(0, 1)), "On hold");
    tess_test::Shoot(main.GetWidget());
    ASSERT_TRUE(frame->isVisible());
    frame->grab().save(tess_test::ArtefactPath("queue-monitor-pending").c_str());

    // Released, the first job runs alone ("maxHFJobs" 1) and shows its progress row.
    for (HFJob* job = doc->GetManager().GetPending(); job; job = job->Next()) job->SetState(kJobQueued);
    // The states were changed on the jobs themselves, not through a method of the manager, so the
    // test raises the change flag too.
    doc->GetManager().m_pendingChanged = true;
    auto& bar = *static_cast<CProgressCtrl*>(monitor->GetDlgItem(IDC_HFM_ROW_BAR0));
    // Text, position and visibility are awaited in one condition, so that the checks and the
    // picture below find all three in place together.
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

    // The first worker leaves its loop; the second job starts after it, finds the flag already set
    // and returns 0 at once. Both are therefore filed as completed.
    release = true;
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(tabs, 1) == "Completed (2 files)"; }));
    EXPECT_EQ(TabText(tabs, 0), "Pending (0 files)");
    ClickTab(tabs, 1);
    // The tabs share one list control. Asking for the tab as well as the count makes sure that the
    // two rows are the completed jobs and not leftovers of the pending tab.
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return monitor->GetCurrentTab() == 1 && list.GetItemCount() == 2; }));
    // The caller supplies the buffer and its size. On the pending tab column 1 holds the job's
    // state, so this heading shows that the columns changed with the tab.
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
    // The pointer is kept because the job's log is asked for its file name further down, after the
    // job has been filed as rejected.
    HFJob* job = Queue(
        "bad.ps",
        [](jobs_test::TestPlugin& p) {
            p.WriteLog("Interpreter error: undefined");
            // A result other than 0 files the job under the rejected ones, on tab 2, where the
            // other jobs' 0 leads to tab 1.
            return 1;
        },
        kJobQueued);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(Tabs(), 2) == "Rejected (1 file)"; }));
    ClickTab(Tabs(), 2);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return List().GetItemCount() == 1; }));
    // The row is selected first, so that the button has a job whose log it can show.
    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Click(IDC_HFM_BUTTON2);
    ASSERT_NE(monitor->GetLogWindow(), nullptr);
    CString shown;
    monitor->GetLogWindow()->GetEdit().GetWindowText(shown);
    EXPECT_NE(std::string(shown).find("Interpreter error: undefined"), std::string::npos) << shown;

    std::vector<std::string> boxes;
    // Collects text, caption and type of a message box in one string and answers IDOK, so no real
    // box waits for a user. The sink refers to the local vector and is taken off again before the
    // vector goes.
    Win32SetMessageBoxSink([&](HWND, const char* text, const char* caption, unsigned type) {
        boxes.push_back(std::string(text) + "|" + caption + "|" + std::to_string(type));
        return IDOK;
    });
    // The name is taken before the file is removed, as the message is expected to quote it. The
    // remove must succeed, or the second click would still find the log.
    const std::string path = job->GetLog().GetFileName();
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Click(IDC_HFM_BUTTON2);
    Win32SetMessageBoxSink({});
    // The window opened by the first click must be gone as well, not left showing the text of a
    // file that no longer exists.
    EXPECT_EQ(monitor->GetLogWindow(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Couldn't find the log file\n" + path + "|File not found|" + std::to_string(MB_ICONERROR));
}

TEST_F(QueueMonitorWindow, TheFrameKeepsItsPlacementInTheMainPreferences) {
    // An empty preference file is in place before the frame closes and writes its placement there.
    // The result of mkdir isn't checked: the folder may exist already, and if it can't be made the
    // Save below fails.
    const std::string prefsPath = ResourceFolderPath() + "Main.prf";
    ::mkdir(ResourceFolderPath().c_str(), 0700);
    QBXOptsDb prefs;
    prefs.Create();
    ASSERT_EQ(prefs.Save(prefsPath.c_str()), 0);
    // Closing destroys the document and its monitor, so the fixture's pointers to them are stale
    // from here on. doc is set again after the reopening, and the monitor is then reached through
    // it.
    queue->CloseAllDocuments(FALSE);
    ASSERT_EQ(prefs.Load(prefsPath.c_str()), 0);
    int show = 0, left = 0, top = 0, right = 0, bottom = 0;
    // The value is the show state followed by left, top, right and bottom. sscanf returns how many
    // numbers it read, so anything but 5 means a malformed or missing value.
    ASSERT_EQ(std::sscanf(prefs.GetString("hotFolderMonitorState", ""), "%d,%d,%d,%d,%d", &show, &left, &top, &right,
                          &bottom),
              5)
        << prefs.GetString("hotFolderMonitorState", "");
    EXPECT_EQ(show, SW_SHOWNORMAL);
    EXPECT_GT(right - left, 0);

    // Edges, not sizes: 20 to 620 is a width of 600 and 30 to 430 a height of 400, which gives the
    // rectangle at 20, 30 with 600 by 400 expected below.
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
    // The host stands in for the main frame and records the files it is asked to open; the road
    // passes the dropped ones on to it.
    app_test::RoadHost host;
    DropRoad road(host);
    doc->SetDropRoad(&road);
    const std::string picture = dir.file("picture.tif");
    std::ofstream(picture) << "II*";
    // The message goes to the monitor, not to the main window, and carries the drop as its first
    // parameter. It has been handled when SendMessage returns, so the host's list can be compared
    // directly.
    monitor->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop({picture}, 5, 5)), 0);
    EXPECT_EQ(host.opened, std::vector<std::string>{picture});
}

std::string ItemText(CDlgHFMonitor& monitor, int id) {
    CString text;
    monitor.GetDlgItem(id)->GetWindowText(text);
    return text.str();
}

// The job of a plug-in that shows one progress row, captioned with its file's name and started
// at start, until released.
std::function<int(jobs_test::TestPlugin&)> ShowsARow(const std::string& name, std::time_t start,
                                                     std::atomic<bool>& release) {
    // The name and start time are copied, since the caller's values may be gone when the worker
    // runs. The flag is taken by reference, so it must live until the job has ended.
    return [name, start, &release](jobs_test::TestPlugin& p) {
        PIProgressRow& row = p.GetRow(0);
        row.caption = "rows of " + name;
        // The row carries a start time of the test's choosing, which lets a job claim to have
        // begun an hour ago without any waiting.
        row.start = start;
        p.SetRowCount(1);
        p.PostProgressRows();
        while (!release && p.CheckContinue()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    };
}

// The Started and Elapsed fields show the running job's times on every tab, not those of the job
// shown last on the pending tab; a completed job's time reads "hh:mm:ss".
TEST_F(QueueMonitorWindow, TheTimesAreTheRunningJobsWhicheverTabIsUp) {
    std::atomic<bool> releaseFirst{false}, releaseSecond{false};
    const std::time_t now = std::time(nullptr);
    Queue("first.ps", ShowsARow("first.ps", now - 3600, releaseFirst), kJobQueued);
    Queue("second.ps", ShowsARow("second.ps", now, releaseSecond), kJobQueued);
    // rfind with position 0 asks whether the text begins with the prefix. An hour's start offset
    // reads "1:00:" and the seconds, which are left open because they run on.
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return ItemText(*monitor, IDC_HFM_ELAPSED).rfind("1:00:", 0) == 0; },
                                          kJobBoundMs))
        << ItemText(*monitor, IDC_HFM_ELAPSED);
    // The tab is changed while the first job still runs, so the switch to the second job happens
    // with the pending tab out of sight.
    ClickTab(Tabs(), 1);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return monitor->GetCurrentTab() == 1; }));
    releaseFirst = true;
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(Tabs(), 1) == "Completed (1 file)"; }, kJobBoundMs));
    // The second job starts once the first is done. Its row counts from now, taken at the test's
    // beginning, so the field reads "0:00:" during the first minute.
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return ItemText(*monitor, IDC_HFM_ELAPSED).rfind("0:00:", 0) == 0; },
                                          kJobBoundMs))
        << "the first job's time is still shown: " << ItemText(*monitor, IDC_HFM_ELAPSED);
    monitor->GetParentFrame()->GetWidget()->grab().save(tess_test::ArtefactPath("queue-monitor-times").c_str());
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return List().GetItemCount() == 1; }));
    const std::string took = List().GetItemText(0, 1).str();
    // Eight characters are "hh:mm:ss" with two digits for the hours. The first job's row claimed a
    // start an hour earlier, yet "00:00:" is expected: the completed list gives the time the job
    // really took.
    EXPECT_EQ(took.size(), 8u) << took;
    EXPECT_EQ(took.rfind("00:00:", 0), 0u) << took;
    releaseSecond = true;
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(Tabs(), 1) == "Completed (2 files)"; }, kJobBoundMs));
}

// A click on a running job's row shows its progress rows at once: its plug-in posts them again.
TEST_F(QueueMonitorWindow, AClickOnARunningJobShowsItsRows) {
    // Both jobs have to run at once here, which the fixture's limit of one would prevent.
    doc->GetPrefs().SetLong("maxHFJobs", 2L);
    std::atomic<bool> release{false};
    // Keyed by job, because the test doesn't assume in which order the list shows the two.
    std::map<const HFJob*, std::string> captions;
    for (const char* name : {"a.ps", "b.ps"})
        captions[Queue(name, ShowsARow(name, std::time(nullptr), release), kJobQueued)] =
            std::string("rows of ") + name;
    ASSERT_TRUE(tess_test::RunEventsUntil(
        [&] {
            return List().GetItemCount() == 2 && List().GetItemText(0, 1).str() == "Processing..." &&
                   List().GetItemText(1, 1).str() == "Processing...";
        },
        kJobBoundMs));
    tess_test::RunEventsUntil([] { return false; }, 200);  // both have posted their rows
    // With no row chosen the rows are the first running job's; the user clicks the other one.
    const HFJob* first = doc->GetManager().GetRunning();
    // An item's data is the pointer to its job. If row 0 is the first running job the other one is
    // row 1, otherwise it is row 0.
    const int other = reinterpret_cast<const HFJob*>(List().GetItemData(0)) == first ? 1 : 0;
    const std::string wanted = captions[reinterpret_cast<const HFJob*>(List().GetItemData(other))];
    // With equal captions the label would match before the click and the test would prove nothing.
    ASSERT_NE(wanted, captions[first]);
    auto* rows = qobject_cast<QTreeWidget*>(List().GetWidget());
    ASSERT_NE(rows, nullptr);
    // Item rectangles are in the coordinates of the tree's viewport, so the click has to go to the
    // viewport and not to the tree widget itself.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(other)).center());
    EXPECT_TRUE(
        tess_test::RunEventsUntil([&] { return ItemText(*monitor, IDC_HFM_ROW_LABEL0) == wanted; }, kJobBoundMs))
        << ItemText(*monitor, IDC_HFM_ROW_LABEL0);
    release = true;
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(Tabs(), 1) == "Completed (2 files)"; }, kJobBoundMs));
}

// However short the user makes the window, the job list keeps its header and a few rows beside
// the progress rows of a running job (test-artefacts/queue-monitor-short.png).
TEST_F(QueueMonitorWindow, TheListKeepsAFewRowsInAShortWindow) {
    std::atomic<bool> release{false};
    // Three jobs that end at once give the completed tab its three rows; the fourth job then keeps
    // running and fills the progress rows.
    for (const char* name : {"one.ps", "two.ps", "three.ps"})
        Queue(
            name, [](jobs_test::TestPlugin&) { return 0; }, kJobQueued);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(Tabs(), 1) == "Completed (3 files)"; }, kJobBoundMs));
    Queue(
        "long.ps",
        [&release](jobs_test::TestPlugin& p) {
            for (int i = 0; i < 4; ++i) {
                p.GetRow(i).caption = "step " + std::to_string(i + 1);
                p.GetRow(i).total = 4;
                p.GetRow(i).done = i;
            }
            p.SetRowCount(4);
            p.PostProgressRows();
            while (!release && p.CheckContinue()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return 0;
        },
        kJobQueued);
    ClickTab(Tabs(), 1);
    // The ids of the bars follow one another, so adding 3 gives the bar of the fourth and last
    // row. Once it is visible the progress area has its full height.
    auto& bar = *static_cast<CProgressCtrl*>(monitor->GetDlgItem(IDC_HFM_ROW_BAR0 + 3));
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return bar.GetWidget()->isVisible(); }, kJobBoundMs));
    // The user drags the window as short as it goes.
    CFrameWnd* frame = monitor->GetParentFrame();
    RECT outer;
    frame->GetWindowRect(&outer);
    // The width stays as it was, and SWP_NOMOVE makes the two zeros count for nothing. 120 is a
    // request: the checks below use the size the window really has afterwards.
    frame->SetWindowPos(nullptr, 0, 0, outer.right - outer.left, 120, SWP_NOMOVE | SWP_NOZORDER);
    tess_test::RunEventsUntil([] { return false; }, 100);
    auto* rows = qobject_cast<QTreeWidget*>(List().GetWidget());
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rows->viewport()->rect().contains(rows->visualItemRect(rows->topLevelItem(i))))
            << "row " << i << " of a list " << rows->height() << " pixels high";
    // The list, the buttons and the progress rows lie one below the other inside the window.
    QWidget* window = frame->GetWidget();
    // Puts a control's rectangle into the frame's coordinates, so that controls with different
    // parents can be compared.
    auto place = [window](QWidget* control) { return QRect(control->mapTo(window, QPoint(0, 0)), control->size()); };
    int below = place(rows).bottom();
    // More than four row heights leaves room for the three rows and the header above them.
    EXPECT_GT(place(rows).height(), 4 * rows->visualItemRect(rows->topLevelItem(0)).height());
    // Goes down the window from the list to a button, the last progress bar and the elapsed time,
    // with below holding the bottom of the control before. QRect's bottom is the last row of
    // pixels inside, so a control that touches the one above begins at below + 1.
    for (int id : {int(IDC_HFM_BUTTON1), IDC_HFM_ROW_BAR0 + 3, int(IDC_HFM_ELAPSED)}) {
        const QRect control = place(monitor->GetDlgItem(id)->GetWidget());
        EXPECT_GE(control.top(), below) << id;
        EXPECT_LE(control.bottom(), window->height()) << id << " lies outside the window";
        below = control.bottom();
    }
    frame->GetWidget()->grab().save(tess_test::ArtefactPath("queue-monitor-short").c_str());
    release = true;
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(Tabs(), 1) == "Completed (4 files)"; }, kJobBoundMs));
}

// A finished job whose input cannot be saved for lack of disk space stops its hot folder, and
// the user is told so.
TEST_F(QueueMonitorWindow, AHotFolderStoppedForAFullDiskIsToldOf) {
    ::mkdir(dir.file("full-disk").c_str(), 0700);
    // Not deleting the input and naming a folder for it makes the finished job save its input
    // there, the step this test needs.
    folder->GetSettings().SetBool("OutDeleteInput", false);
    folder->GetSettings().SetString("OutSaveInputPath", dir.file("full-disk"));
    // Set beforehand, so that the last check sees the folder go from running to stopped.
    folder->SetRunning(true);
    std::vector<std::string> boxes;
    Win32SetMessageBoxSink([&](HWND, const char* text, const char* caption, unsigned type) {
        // The caption may be null here, and adding a null pointer to a string is undefined.
        boxes.push_back(std::string(text) + "|" + (caption ? caption : "") + "|" + std::to_string(type));
        return IDOK;
    });
    Queue(
        "kept.ps", [](jobs_test::TestPlugin&) { return 0; }, kJobQueued);
    // The outcome is stored and the sink removed before the ASSERT, which may leave the test at
    // once and would leave behind a sink referring to a destroyed vector.
    const bool told = tess_test::RunEventsUntil([&] { return !boxes.empty(); }, kJobBoundMs);
    Win32SetMessageBoxSink({});
    ASSERT_TRUE(told);
    // No caption of its own: the system's.
    EXPECT_EQ(boxes[0], "Hot folder will be stopped because disk is full.\n|Error|" + std::to_string(MB_ICONERROR));
    // The message alone isn't enough: the hot folder's own settings must say that it no longer
    // runs.
    EXPECT_FALSE(folder->GetSettings().GetBool("Running"));
}

}  // namespace
