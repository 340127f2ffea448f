// The processing monitor without its window: jobs with real worker threads run through the
// timer step and the job messages, wait for their printer and are resumed, are held, moved,
// deleted and cancelled, and the queue closes after its last job; the hot-folder scan runs at
// each folder's own frequency.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/QueueDriver.h"
#include "app/queue/QueueMonitor.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "printing/PluginManager.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using jobs_test::TestPlugin;

// What a job's worker does: finish at once, wait for its printer, work until released or
// cancelled, or fail at once.
enum class Work { Done, BusyPrinter, UntilReleased, Fails };

struct Queue {
    Queue() {
        for (const char* d : {"in", "out", "res", "res/Resources"}) ::mkdir(dir.file(d).c_str(), 0755);
        prefs.Create();
        prefs.SetLong("maxHFJobs", 1L);
        manager.Init(nullptr, prefs, nullptr);
        folder = std::make_shared<HotFolder>();
        folder->SetDefaults();
        folder->GetSettings().SetString("Name", "Proofs");
        folder->GetSettings().SetString("OutputPath", dir.file("out"));
        folder->GetProcessOptions().Create();
        driver.onClosed = [this](bool exit) { closed.push_back(exit); };
    }
    ~Queue() { release = true; }

    HFJob* Add(const char* name, Work work) {
        const std::string input = dir.file(std::string("in/") + name);
        std::ofstream(input) << "%!PS\n";
        auto plugin = std::make_shared<TestPlugin>();
        plugin->run = [this, work](TestPlugin& p) {
            if (work == Work::BusyPrinter) {
                PIProgressRow& row = p.GetRow(0);
                row.caption = "Printer";
                row.text = "busy";
                if (!p.WaitForResume(row)) return -1;
            }
            ++started;
            if (!logText.empty() && p.GetJobLog()) p.GetJobLog()->Write(logText.c_str(), false);
            if (work == Work::Fails) return -1;
            while (work == Work::UntilReleased && !release && p.CheckContinue())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return 0;
        };
        auto* job = new HFJob(kQueueJob, folder);
        job->SetPlugin(plugin);
        job->SetInputFile(input.c_str());
        job->SetState(kJobQueued);
        manager.AddPending(job, false);
        return job;
    }
    void Tick() {
        ErrStack errs;
        driver.Tick(errs, false);
    }
    // Pumps until the plug-in of the job waits for its resume and hands its row on, as the
    // window does.
    void UntilWaiting(HFJob* job) {
        ASSERT_TRUE(monitor.PumpUntil(
            [&] { return job->GetPlugin()->GetStatus() == Plugin::kWaiting && !monitor.rows.empty(); }));
        driver.OnProgressRow(monitor.rows.back().plugin);
    }
    // Pumps until n jobs have finished, each handed to the driver as its message arrives.
    void Finish(size_t n) {
        for (size_t done = handed; done < n; ++done) {
            ASSERT_TRUE(monitor.PumpUntilFinished(done + 1));
            driver.OnFinished(monitor.finished[done].plugin, monitor.finished[done].result);
            handed = done + 1;
        }
    }
    int Count(HFJob* head) { return head ? head->Count() : 0; }

    tess_test::TempDir dir;
    tess_test::ScopedEnv res{"QPMResDir", dir.file("res")};
    QBXOptsDb prefs;
    HotFolderMgr manager;
    std::shared_ptr<HotFolder> folder;
    jobs_test::TestMonitor monitor;
    QueueDriver driver{manager, prefs, monitor};
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::vector<bool> closed;
    size_t handed = 0;
    std::string logText;  // what each worker writes into its job's log
};

TEST(QueueMonitor, OneJobAtATimeRunsTwoJobsInSequence) {
    Queue q;
    HFJob* a = q.Add("a.ps", Work::UntilReleased);
    HFJob* b = q.Add("b.ps", Work::Done);
    q.Tick();
    q.Tick();
    EXPECT_EQ(q.manager.GetRunning(), a);
    EXPECT_EQ(q.manager.GetPending(), b);
    q.release = true;
    q.Finish(1);
    q.Tick();
    EXPECT_EQ(q.manager.GetRunning(), b);
    q.Finish(2);
    EXPECT_EQ(q.Count(q.manager.GetCompleted()), 2);
}

TEST(QueueMonitor, ABusyPrinterSendsTheJobToTheFrontUntilItIsResumedNotRestarted) {
    Queue q;
    HFJob* job = q.Add("a.ps", Work::BusyPrinter);
    HFJob* other = q.Add("b.ps", Work::Done);
    q.Tick();
    const std::time_t started = job->GetStartTime();
    q.UntilWaiting(job);
    EXPECT_EQ(q.manager.GetPending(), job);
    EXPECT_EQ(job->GetState(), kJobQueued | kJobArrivingExclusive);
    EXPECT_EQ(QueueMonitor::GetStateText(job->GetState()), "Arriving...");
    // A repeated row of the waiting job leaves both lists as they are.
    q.driver.OnProgressRow(job->GetPlugin());
    EXPECT_EQ(q.Count(q.manager.GetPending()), 2);
    EXPECT_EQ(q.manager.GetRunning(), nullptr);
    // Neither held nor moved while its worker waits, and a vanished input does not drop it.
    EXPECT_FALSE(QueueMonitor::ToggleHold(job));
    EXPECT_FALSE(QueueMonitor::MoveJob(q.manager, job, false));
    ::unlink(q.dir.file("in/a.ps").c_str());
    job->SetStartTime(started - 100);
    q.Tick();
    EXPECT_EQ(q.manager.GetRunning(), job);
    EXPECT_EQ(job->GetStartTime(), started - 100);
    q.Finish(1);
    EXPECT_EQ(q.manager.GetCompleted(), job);
    EXPECT_EQ(q.manager.GetPending(), other);
}

TEST(QueueMonitor, RunningJobsCannotBeHeldOrMovedAndDeleteCancelsThem) {
    Queue q;
    HFJob* running = q.Add("a.ps", Work::UntilReleased);
    HFJob* waiting = q.Add("b.ps", Work::Done);
    HFJob* last = q.Add("c.ps", Work::Done);
    q.Tick();
    EXPECT_FALSE(QueueMonitor::ToggleHold(running));
    EXPECT_FALSE(QueueMonitor::MoveJob(q.manager, running, true));
    EXPECT_FALSE(QueueMonitor::MoveJob(q.manager, waiting, true));  // the first pending job
    EXPECT_FALSE(QueueMonitor::MoveJob(q.manager, last, false));    // the last one
    EXPECT_TRUE(QueueMonitor::MoveJob(q.manager, last, true));
    EXPECT_EQ(q.manager.GetPending(), last);
    EXPECT_TRUE(QueueMonitor::MoveJob(q.manager, last, false));
    EXPECT_EQ(q.manager.GetPending(), waiting);
    EXPECT_TRUE(QueueMonitor::ToggleHold(waiting));
    EXPECT_EQ(QueueMonitor::GetStateText(waiting->GetState()), "On hold");

    // The worker's own start clears a cancel made before it: the cancel comes once it works.
    ASSERT_TRUE(q.monitor.PumpUntil([&] { return q.started == 1; }));
    EXPECT_TRUE(QueueMonitor::DeleteJob(q.manager, running));
    EXPECT_EQ(QueueMonitor::GetStateText(running->GetState()), "Canceling...");
    q.Finish(1);
    EXPECT_EQ(q.manager.GetRejected(), running);
    // The held job is passed by; deleting a waiting job takes it off the list.
    q.Tick();
    EXPECT_EQ(q.manager.GetRunning(), last);
    EXPECT_TRUE(QueueMonitor::DeleteJob(q.manager, waiting));
    EXPECT_EQ(q.manager.GetPending(), nullptr);
    EXPECT_FALSE(QueueMonitor::DeleteJob(q.manager, nullptr));
    q.Finish(2);
}

TEST(QueueMonitor, DeleteOrCloseOnAJobWaitingForItsPrinterEndsItThroughItsFinish) {
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "delete");
        Queue q;
        HFJob* job = q.Add("a.ps", Work::BusyPrinter);
        q.Tick();
        q.UntilWaiting(job);
        // The waiting job counts for the close question.
        EXPECT_EQ(q.driver.CountLive(), 1);
        if (byClose) EXPECT_FALSE(q.driver.RequestClose([] { return true; }));
        else EXPECT_TRUE(QueueMonitor::DeleteJob(q.manager, job));
        q.Tick();
        EXPECT_EQ(q.manager.GetRunning(), nullptr);  // never restarted
        q.Finish(1);
        EXPECT_EQ(q.manager.GetRejected(), job);
        EXPECT_EQ(q.manager.GetPending(), nullptr);
        EXPECT_EQ(q.closed, byClose ? std::vector<bool>{false} : std::vector<bool>{});
    }
}

TEST(QueueMonitor, ClosingWithAJobRunningWaitsForItsEnd) {
    struct Case {
        bool stop, exit;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "stop " << c.stop << " exit " << c.exit);
        Queue q;
        HFJob* running = q.Add("a.ps", Work::UntilReleased);
        HFJob* next = q.Add("b.ps", Work::Done);
        EXPECT_TRUE(Queue().driver.RequestClose(nullptr));  // nothing runs: closes at once
        q.Tick();
        q.driver.SetExitPending(c.exit);
        int asked = 0;
        EXPECT_FALSE(q.driver.RequestClose([&] { return ++asked, c.stop; }));
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(q.closed.empty());
        if (!c.stop) q.release = true;
        q.Finish(1);
        q.Tick();
        EXPECT_EQ(c.stop ? q.manager.GetRejected() : q.manager.GetCompleted(), running);
        EXPECT_EQ(q.manager.GetPending(), next);  // nothing new starts
        EXPECT_EQ(q.closed, std::vector<bool>{c.exit});
    }
}

// At its end a job's log goes into the RIP log line by line, a long line in pieces of 1000
// characters, then a blank line; a completed job keeps its text and loses its file, a rejected
// one keeps its file for "File's Log...".
TEST(QueueMonitor, AFinishedJobsLogGoesToTheRipLogInPiecesThenItsFileIsKeptOnlyWhenRejected) {
    for (const Work work : {Work::Done, Work::Fails}) {
        const bool rejected = work == Work::Fails;
        SCOPED_TRACE(rejected ? "rejected" : "completed");
        Queue q;
        std::vector<std::string> pieces;
        q.driver.appendToRipLog = [&](const char* text) { pieces.emplace_back(text); };
        const std::string longLine(2500, 'x');
        q.logText = "Ripping a.ps\n" + longLine + "\nPrinted";
        HFJob* job = q.Add("a.ps", work);
        q.Tick();
        const std::string file = job->GetLog().GetFileName();
        ASSERT_FALSE(file.empty());
        q.Finish(1);
        ASSERT_EQ(rejected ? q.manager.GetRejected() : q.manager.GetCompleted(), job);
        const std::vector<std::string> expected = {"Ripping a.ps\n",
                                                   std::string(1000, 'x'),
                                                   std::string(1000, 'x'),
                                                   std::string(500, 'x') + "\n",
                                                   "Printed",
                                                   "\n\n"};
        EXPECT_EQ(pieces, expected);
        VirtualLog& log = job->GetLog();
        EXPECT_FALSE(log.IsOpen());
        EXPECT_EQ(log.IsReadBack(), !rejected);
        EXPECT_EQ(log.GetReadBackText(), rejected ? "" : "Ripping a.ps\r\n" + longLine + "\r\nPrinted");
        if (!rejected) {
            EXPECT_EQ(::access(file.c_str(), F_OK), -1);
            EXPECT_EQ(log.GetFileName(), "");
            continue;
        }
        // The failed job's log went beside its outputs under the job's title, where it stays.
        EXPECT_EQ(log.GetFileName(), q.dir.file("out/") + job->GetTitle(nullptr) + ".log");
        EXPECT_EQ(::access(log.GetFileName().c_str(), F_OK), 0);
    }
}

TEST(QueueMonitor, StatusTextsElapsedPercentagesAndTitles) {
    const struct {
        int state;
        const char* text;
    } states[] = {
        {kJobHeld | kJobProcessing | kJobCanceling, "On hold"},
        {kJobFolderHeld | kJobCanceling, "hot folder hold..."},
        {kJobCanceling | kJobProcessing, "Canceling..."},
        {kJobProcessing | kJobArriving, "Processing..."},
        {kJobQueued | kJobArrivingExclusive, "Arriving..."},
        {kJobArriving, "Arriving..."},
        {kJobQueued, ""},
    };
    for (const auto& s : states) EXPECT_EQ(QueueMonitor::GetStateText(s.state), s.text) << s.state;
    EXPECT_EQ(QueueMonitor::FormatElapsed(25 * 3600), "1:00:00");
    EXPECT_EQ(QueueMonitor::FormatElapsed(3723), "1:02:03");
    EXPECT_EQ(QueueMonitor::FormatJobTime(3723), "01:02:03");
    EXPECT_EQ(QueueMonitor::FormatJobTime(25 * 3600 + 5), "01:00:05");
    const struct {
        long long done, total;
        int percent;
    } bars[] = {{1, 2, 50}, {0, 0, 0}, {5, 0, 0}, {-3, 10, 0}, {10, 10, 100}, {30, 10, 100}, {1LL << 40, 1, 100}};
    for (const auto& b : bars) EXPECT_EQ(QueueMonitor::ProgressPercent(b.done, b.total), b.percent) << b.done;
    EXPECT_TRUE(QueueMonitor::IsProgressRow(9));
    EXPECT_FALSE(QueueMonitor::IsProgressRow(10));
    EXPECT_FALSE(QueueMonitor::IsProgressRow(-1));
    EXPECT_EQ(QueueMonitor::TabTitle(0, 1), "Pending (1 file)");
    EXPECT_EQ(QueueMonitor::TabTitle(2, 0), "Rejected (0 files)");
}

TEST(QueueMonitor, EachHotFolderIsScannedAtItsOwnFrequency) {
    tess_test::TempDir dir;
    tess_test::ScopedEnv res{"QPMResDir", dir.file("res")};
    for (const char* d : {"res", "res/Resources", "fast", "slow", "out"}) ::mkdir(dir.file(d).c_str(), 0755);
    for (const char* name : {"fast", "slow"})
        std::ofstream(dir.file(std::string("res/Resources/") + name + ".hf"))
            << "Name=" << name << "\nRunning=true\nInputPath=" << dir.file(name)
            << "\nInputFilters=*.ps\nOutputPath=" << dir.file("out")
            << "\nInactiveTimeout=0\nScanFrequency=" << (name[0] == 'f' ? 0 : 3600) << "\n";
    for (const char* name : {"fast", "slow"})
        std::ofstream(dir.file(std::string("res/Resources/") + name + ".hfo")) << "processType=test\n";
    QBXOptsDb prefs;
    prefs.Create();
    prefs.SetLong("hfMinimumDiskSpace", 0L);
    PluginManager plugins;
    ErrStack errs;
    ASSERT_EQ(plugins.Add(new TestPlugin, &errs), 0);
    HotFolderMgr manager;
    manager.Init(nullptr, prefs, &plugins);
    ASSERT_EQ(manager.LoadHotFolders(&errs, dir.file("res/Resources").c_str()), 0) << errs.Format("|");
    jobs_test::TestMonitor monitor;
    QueueDriver driver(manager, prefs, monitor);
    ASSERT_EQ(driver.Tick(errs, true), 0) << errs.Format("|");  // every folder once
    std::ofstream(dir.file("fast/a.ps")) << "%!PS\n";
    std::ofstream(dir.file("slow/b.ps")) << "%!PS\n";
    ASSERT_EQ(driver.Tick(errs, true, true), 0) << errs.Format("|");
    ASSERT_NE(manager.GetPending(), nullptr);
    EXPECT_EQ(manager.GetPending()->Count(), 1);
    EXPECT_TRUE(manager.GetPending()->HasInputFile(dir.file("fast/a.ps").c_str()));
}

// A job limit that would let no job run (0, -1), or that is no number or beyond what a number of
// jobs can be, still lets a job run.
TEST(QueueMonitor, AJobLimitThatWouldStopAllWorkStillLetsAJobRun) {
    for (const char* limit : {"0", "-1", "abc", "2147483648", "1e20"}) {
        SCOPED_TRACE(limit);
        Queue q;
        q.prefs.SetString("maxHFJobs", limit);
        HFJob* a = q.Add("a.ps", Work::Done);
        q.Tick();
        EXPECT_EQ(q.manager.GetRunning(), a);
        if (q.manager.GetRunning()) q.Finish(1);
    }
}

}  // namespace
