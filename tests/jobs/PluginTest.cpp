/*
 * Drives a job through its whole life: Process starts a worker thread that prepares and runs the
 * plugin, and the outcome reaches the monitor as posted messages. TestPlugin lets each test supply
 * the steps as functions, and TestMonitor collects rows, row counts and finished messages only
 * while the test pumps them. The worker and the test thread therefore meet through atomics, the
 * plugin's status and the finished message, and results are checked after that message has
 * arrived. Other tests cover layered preferences, elapsed time texts, row progress without a
 * worker, and output files.
 */
#include "jobs/Plugin.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <stdexcept>

#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/win32_sync.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using jobs_test::TestMonitor;
using jobs_test::TestPlugin;

// On Linux the nice value belongs to the thread, so passing the thread id reads the caller's own
// priority, not that of the whole process.
int OwnNice() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Closes the log in order to read it back, so call it once the worker has finished writing.
std::string ReadLog(VirtualLog& log) {
    log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    return log.GetReadBackText();
}

TEST(Plugin, RunsOnItsOwnWorkerBelowNormalAndPostsRowsAndFinished) {
    TestMonitor monitor;
    TestPlugin plugin;
    ASSERT_EQ(plugin.Initialize(nullptr), 0);
    const DWORD ui = GetCurrentThreadId();
    const int uiNice = OwnNice();
    // Written on the worker and read here. Failures are carried out in flags and checked after the
    // finished message.
    std::atomic<bool> onWorker{false}, found{false}, lower{false};
    plugin.run = [&](TestPlugin& p) {
        onWorker = GetCurrentThreadId() != ui && p.GetWorkerThreadId() == GetCurrentThreadId();
        found = Plugin::FromCurrentThread() == &p;
        // 19 is the weakest nice value Linux has; a test process already running there cannot be
        // lowered further, so that counts as well.
        lower = OwnNice() > uiNice || OwnNice() == 19;
        // Setting the caption posts nothing by itself; it travels with the progress call on the
        // next line.
        p.GetRow(0).caption = "Page 1";
        Plugin::OnRowProgress(p.GetRowContext(0), 0, 50, "Ripping");
        Plugin::OnRowProgress(p.GetRowContext(1), 1, 10, "Plate");
        return 0;
    };
    // Returns once the worker is started, not when it is done, so the captured variables must live
    // until the finished message has come.
    ASSERT_EQ(plugin.Process(nullptr, &monitor), 0);
    ASSERT_TRUE(monitor.PumpUntilFinished());
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(found);
    EXPECT_TRUE(lower);
    EXPECT_EQ(Plugin::FromCurrentThread(), nullptr);
    ASSERT_EQ(monitor.rows.size(), 2u);
    EXPECT_EQ(monitor.rows[0].caption, "Page 1");
    EXPECT_EQ(monitor.rows[0].done, 50);
    EXPECT_EQ(monitor.rows[0].plugin, &plugin);
    EXPECT_EQ(monitor.rows[1].text, "Plate");
    // A count is posted when progress reaches a new row: row 0 makes it 1, row 1 makes it 2.
    EXPECT_EQ(monitor.rowCounts, (std::vector<int>{1, 2}));
    EXPECT_EQ(monitor.finished[0].plugin, &plugin);
    EXPECT_EQ(monitor.finished[0].result, 0);
    EXPECT_EQ(plugin.GetStatus(), Plugin::kOk);
    EXPECT_EQ(plugin.GetWorkerThreadId(), 0u);
    EXPECT_NE(plugin.GetFinishTime(), 0);
    // The monitor redraws a job from its state.
    monitor.rows.clear();
    monitor.rowCounts.clear();
    // Sends the stored rows again even though nothing changed, with the count posted once as 2
    // instead of growing from 1.
    plugin.PostProgressRows();
    ASSERT_TRUE(monitor.PumpUntil([&] { return monitor.rows.size() == 2; }));
    EXPECT_EQ(monitor.rowCounts, (std::vector<int>{2}));
}

struct JobResource : PluginResources::Resource {};

// Holds the test's exclusive resource while it runs, as the RIP job holds the RIP.
class HoldingPlugin : public TestPlugin {
  public:
    // Both 0, for busy, and 1, for an unknown kind, become a refusal.
    bool AcquireLock() override { return Acquire(typeid(JobResource)) == 2; }
};

TEST(Plugin, FailuresEndTheJobWithStatusThreeTheFinishedMessageAndTheResourceBack) {
    // The static makes the registration happen once per process. If the test were repeated, a
    // second JobResource would let the other plugin acquire one and break the check that it is
    // refused.
    static bool registered = [] {
        PluginResources::AddResource(PluginResources::ResourcePtr(new JobResource));
        return true;
    }();
    ASSERT_TRUE(registered);
    struct Case {
        const char* what;
        std::function<int(TestPlugin&)> prepare, run;
        int result;
        const char* logged;
    };
    const Case cases[] = {
        {"failed prepare", [](TestPlugin&) { return 5; }, nullptr, 5, nullptr},
        {"failed run", nullptr, [](TestPlugin&) { return 7; }, 7, nullptr},
        {"throwing run", nullptr, [](TestPlugin&) -> int { throw std::runtime_error("broken"); }, -1,
         "Error in the job's processing: broken"},
    };
    tess_test::TempDir temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMonitor monitor;
        HoldingPlugin plugin, other;
        VirtualLog log;
        ASSERT_EQ(log.Create(nullptr, temp.path().c_str()), 0);
        plugin.SetJobLog(&log);
        bool ran = false;
        plugin.prepare = c.prepare;
        plugin.run = c.run ? c.run : [&](TestPlugin&) {
            ran = true;
            return 0;
        };
        ASSERT_TRUE(plugin.TryAcquireResources());
        EXPECT_FALSE(other.TryAcquireResources());  // a second holder gets nothing
        ASSERT_EQ(plugin.Process(nullptr, &monitor), 0);
        ASSERT_TRUE(monitor.PumpUntilFinished());
        EXPECT_FALSE(ran);
        EXPECT_EQ(plugin.GetStatus(), Plugin::kFailed);
        EXPECT_EQ(monitor.finished[0].result, c.result);
        // The job's end gives the resource back without a call from the test; otherwise a failed
        // job would block the later ones.
        EXPECT_TRUE(plugin.GetHeld().empty());
        EXPECT_TRUE(other.TryAcquireResources());  // a later job still gets it
        other.ReleaseAll();
        if (c.logged) {
            // Reading closes the log, which is all right only because the finished message has
            // already arrived.
            EXPECT_NE(ReadLog(log).find(c.logged), std::string::npos);
        }
    }
}

TEST(Plugin, PausedChannelHoldsTheWorkerUntilItRunsOrIsCancelled) {
    TestMonitor monitor;
    TestPlugin plugin;
    std::atomic<int> passes{0};
    plugin.run = [&](TestPlugin& p) {
        while (p.CheckContinue()) ++passes, Sleep(5);
        return 0;
    };
    ASSERT_EQ(plugin.Process(nullptr, &monitor), 0);
    while (passes == 0) Sleep(5);
    // The loop above has seen at least one pass, so the pause meets a running worker and not one
    // that has yet to start.
    monitor.SetStatus(PIProgress::kPaused);
    Sleep(300);  // a pass under way ends; then the worker sleeps in the channel
    const int paused = passes;
    // With 5 ms between passes, a worker that ignored the pause could add up to 120 passes in this
    // time, so an unchanged count is telling.
    Sleep(600);
    EXPECT_EQ(passes, paused);
    monitor.SetStatus(PIProgress::kRun);
    while (passes == paused) Sleep(5);
    monitor.SetStatus(PIProgress::kPaused);
    Sleep(300);
    monitor.SetStatus(PIProgress::kCancel);  // a cancel while paused ends the wait with "stop"
    ASSERT_TRUE(monitor.PumpUntilFinished());
    EXPECT_EQ(plugin.GetStatus(), Plugin::kCancelled);
    // The run function returned 0 after CheckContinue said stop, so a cancel shows in the status
    // and not in the result.
    EXPECT_EQ(monitor.finished[0].result, 0);
}

TEST(Plugin, WaitForResumeWaitsForResumeAndWakesOnACancel) {
    // "plugin, resume": the window cancels and then wakes the worker at once; the cancel wins.
    for (const char* cancel : {"none", "plugin", "channel", "plugin, resume"}) {
        SCOPED_TRACE(cancel);
        TestMonitor monitor;
        TestPlugin plugin;
        std::atomic<int> waited{-1};
        plugin.run = [&](TestPlugin& p) {
            PIProgressRow row = p.GetRow(0);
            row.caption = "Waiting for printer...";
            waited = p.WaitForResume(row) ? 1 : 0;
            return 0;
        };
        ASSERT_EQ(plugin.Process(nullptr, &monitor), 0);
        // WaitForResume itself posts the row with its waiting caption; the run function makes no
        // progress call.
        ASSERT_TRUE(monitor.PumpUntil([&] { return !monitor.rows.empty(); }));
        EXPECT_EQ(monitor.rows[0].caption, "Waiting for printer...");
        while (plugin.GetStatus() != Plugin::kWaiting) Sleep(5);
        // The "plugin" and "channel" cases never call Resume, so a cancel alone must end the wait.
        // All four act only after kWaiting has been seen, when the worker is known to have entered
        // it.
        if (std::string(cancel) == "plugin") plugin.SetStatus(Plugin::kCancelled);
        else if (std::string(cancel) == "channel") monitor.SetStatus(PIProgress::kCancel);
        else if (std::string(cancel) == "plugin, resume") plugin.SetStatus(Plugin::kCancelled), plugin.Resume();
        else plugin.Resume();
        ASSERT_TRUE(monitor.PumpUntilFinished());
        EXPECT_EQ(waited, std::string(cancel) == "none" ? 1 : 0);
        EXPECT_EQ(plugin.GetStatus(), std::string(cancel) == "none" ? Plugin::kOk : Plugin::kCancelled);
    }
}

// A worker held before its preparation: the test decides when it goes on.
class GatedPlugin : public TestPlugin {
  public:
    // A promise hands out its future once, so a GatedPlugin can be started a single time. The gate
    // must be opened after the start, or the worker never gets past Prepare.
    std::promise<void> open;
    int Prepare() override {
        open.get_future().wait();
        return TestPlugin::Prepare();
    }
};

TEST(Plugin, CancelBeforeTheWorkerPreparesIsKeptAndTheWorkNeverRuns) {
    TestMonitor monitor;
    GatedPlugin plugin;
    plugin.SetStatus(Plugin::kFailed);  // left from an earlier run: the start clears it
    std::atomic<bool> ran{false};
    plugin.run = [&](TestPlugin&) {
        ran = true;
        return 0;
    };
    ASSERT_EQ(plugin.Process(nullptr, &monitor), 0);
    EXPECT_EQ(plugin.GetStatus(), Plugin::kOk);
    // The gate makes this moment certain: the start has already reset the status, and the
    // preparation has not begun. Without it the cancel would race with the worker.
    plugin.SetStatus(Plugin::kCancelled);
    plugin.open.set_value();
    ASSERT_TRUE(monitor.PumpUntilFinished());
    EXPECT_EQ(plugin.GetStatus(), Plugin::kCancelled);
    EXPECT_FALSE(ran);
    EXPECT_EQ(monitor.finished[0].result, 0);
}

// Counts two refused calls in the log: the Resume before any semaphore exists, and the last of the
// two made while nobody waits. The one between them is kept for the next wait.
TEST(Plugin, ResumeRaisesThePauseSemaphoreToOneAtMost) {
    tess_test::TempDir temp;
    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, temp.path().c_str()), 0);
    TestMonitor monitor;
    TestPlugin plugin;
    plugin.SetJobLog(&log);
    plugin.Resume();  // no semaphore yet
    std::atomic<int> step{0};
    std::atomic<bool> second{false};
    plugin.run = [&](TestPlugin& p) {
        PIProgressRow row = p.GetRow(0);
        p.WaitForResume(row);
        // Parks the worker outside WaitForResume until step is 2, so both Resume calls below find
        // nobody waiting.
        step = 1;
        while (step != 2) Sleep(5);
        // No Resume follows, so this returns true only because the earlier one was remembered; if
        // it had been lost, the worker would stay here.
        second = p.WaitForResume(row);  // raised meanwhile: passes at once
        return 0;
    };
    ASSERT_EQ(plugin.Process(nullptr, &monitor), 0);
    while (plugin.GetStatus() != Plugin::kWaiting) Sleep(5);
    plugin.Resume();
    while (step != 1) Sleep(5);
    plugin.Resume();  // nobody waits: raised to one
    plugin.Resume();  // past its maximum: refused
    step = 2;
    ASSERT_TRUE(monitor.PumpUntilFinished());
    EXPECT_TRUE(second);
    const std::string text = ReadLog(log);
    size_t count = 0;
    for (size_t at = text.find("Error releasing semaphore"); at != std::string::npos;
         at = text.find("Error releasing semaphore", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

class LoadPrefsTest : public ::testing::Test {
  protected:
    void Write(const std::string& name, const std::string& text) { std::ofstream(resources + name) << text; }
    tess_test::TempDir temp;
    // The order of the members matters: the environment variable and the resources path are both
    // built from temp, which must exist first and be destroyed last.
    tess_test::ScopedEnv env{"QPMResDir", temp.path()};
    std::string resources = temp.path() + "/Resources/";
    TestPlugin plugin;
    ErrStack errors;

    void SetUp() override {
        // Write does not check its stream, so without this directory the files would silently not
        // be written.
        ASSERT_EQ(::mkdir(resources.c_str(), 0700), 0);
        // The parts of the path name the .prf files, loaded from left to right: Main.prf comes
        // first and print.prf last, so a later layer can override an earlier one.
        plugin.prefsPath = "Main\\plugins\\process\\RIP\\print";
        // Defaults that follow the length units of an earlier layer.
        plugin.defaults = [](TestPlugin& p) {
            const bool metric = std::string(p.GetPrefs().GetString("units", "inches")) == "millimeters";
            p.GetPrefs().SetString("defPageWidth", metric ? "210mm" : "8.5in");
        };
    }
};

TEST_F(LoadPrefsTest, MissingLastLayerAppliesTheDefaultsAgainInTheLoadedUnits) {
    Write("Main.prf", "units = millimeters\n");
    Write("RIP.prf", "psLevel = 3\n");
    ASSERT_EQ(plugin.LoadPrefs(&errors), 0);
    // Applied a second time because print.prf is missing. The other layers without a file add
    // neither an error nor a further pass.
    EXPECT_EQ(plugin.defaultsApplied, 2);
    EXPECT_STREQ(plugin.GetPrefs().GetString("defPageWidth", ""), "210mm");
    EXPECT_STREQ(plugin.GetPrefs().GetString("psLevel", ""), "3");
    EXPECT_TRUE(errors.IsEmpty());
}

TEST_F(LoadPrefsTest, ExistingLastLayerKeepsItsValues) {
    Write("Main.prf", "units = millimeters\n");
    Write("print.prf", "defPageWidth = 100mm\n");
    ASSERT_EQ(plugin.LoadPrefs(&errors), 0);
    // No second pass here: it would replace the 100mm that print.prf has just set.
    EXPECT_EQ(plugin.defaultsApplied, 1);
    EXPECT_STREQ(plugin.GetPrefs().GetString("defPageWidth", ""), "100mm");
}

TEST_F(LoadPrefsTest, UnparsableMiddleLayerStopsTheChainWithItsMessage) {
    Write("Main.prf", "units = millimeters\n");
    // The first line is valid and the second is not. Unlike a missing layer, a broken one ends the
    // loading, so print.prf is never reached.
    Write("plugins.prf", "psLevel = 2\nthis is no option line\n");
    Write("print.prf", "fromLastLayer = 1\n");
    const int result = plugin.LoadPrefs(&errors);
    ASSERT_GT(result, 0);
    EXPECT_FALSE(plugin.GetPrefs().Exists("fromLastLayer"));
    ASSERT_EQ(errors.GetCount(), 1);
    // The caller gets the same code twice, as the return value and in the single entry on the
    // error stack.
    EXPECT_EQ(errors.GetEntry(0).GetCode(), result);
    EXPECT_EQ(std::string(errors.GetEntry(0).GetText()),
              "[Plugin::LoadPrefs] " + std::to_string(result) + " error loading preferences from plugins.prf.");
}

TEST_F(LoadPrefsTest, JobDefaultsComeFromTheFileOfThePluginsName) {
    ASSERT_EQ(plugin.LoadJobDefaults(&errors), 0);  // missing: success
    // Job defaults use the plugin's name without an extension and land in the job options, not in
    // the preferences.
    Write("test", "copies = 3\n");
    ASSERT_EQ(plugin.LoadJobDefaults(&errors), 0);
    EXPECT_EQ(plugin.GetJobOptions().GetInt("copies", 0), 3);
}

TEST(Plugin, FormatElapsedChoosesTheFormByHoursMinutesAndSeconds) {
    // Only the two largest units are shown, each with its own singular: 3661 is 1 hour, 1 minute
    // and 1 second, and the second is dropped.
    const std::pair<long, const char*> cases[] = {
        {3661, "1 hour, 1 minute"},
        {3720, "1 hour, 2 minutes"},
        {7260, "2 hours, 1 minute"},
        {7320, "2 hours, 2 minutes"},
        {61, "1 minute, 1 second"},
        {62, "1 minute, 2 seconds"},
        {121, "2 minutes, 1 second"},
        {125, "2 minutes, 5 seconds"},
        {59, "59 seconds"},
        {1, "1 second"},
        {0, "0 seconds"},
    };
    TestPlugin plugin;
    for (const auto& [seconds, text] : cases) {
        // The time is measured from the start of row 0 to the finish time, so both are set and
        // only their difference counts.
        plugin.GetRow(0).start = 1000000;
        plugin.SetFinishTime(1000000 + seconds);
        EXPECT_EQ(plugin.FormatElapsed(), text) << seconds;
    }
    plugin.SetFinishTime(1000000 + 125);
    // Eight bytes hold seven characters and the terminator, so "2 minutes, 5 seconds" is cut after
    // "2 minut".
    char small[8];
    plugin.FormatElapsed(small, sizeof small);
    EXPECT_STREQ(small, "2 minut");
}

TEST(Plugin, RowProgressPostsOnlyChangesAndGrowsTheRowCount) {
    TestMonitor monitor;
    TestPlugin plugin;
    // The base's start only (no worker): the test itself plays the worker's part.
    plugin.Plugin::Process(nullptr, nullptr);  // no channel: the answer is CheckContinue's
    plugin.Prepare();
    // Zero tells the caller to go on and any other value to stop, which is how a cancel reaches
    // code that only reports progress.
    EXPECT_EQ(Plugin::OnRowProgress(plugin.GetRowContext(0), 0, 1, "x"), 0);
    plugin.SetStatus(Plugin::kCancelled);
    EXPECT_NE(Plugin::OnRowProgress(plugin.GetRowContext(0), 0, 2, "x"), 0);

    // Starting again clears the cancel set above; otherwise the progress calls below would answer
    // "stop".
    plugin.Plugin::Process(nullptr, &monitor);
    plugin.Prepare();
    plugin.SetRowCount(3);
    // The index -1 marks a context without a row of its own, so the row comes from the call's
    // argument.
    PIProgressContext byArgument{&plugin, -1};
    EXPECT_EQ(Plugin::OnRowProgress(&byArgument, 5, 10, "Plate 5"), 0);              // the argument names the row
    EXPECT_EQ(Plugin::OnRowProgress(plugin.GetRowContext(5), 5, 10, "Plate 5"), 0);  // nothing changed
    EXPECT_EQ(Plugin::OnRowProgress(plugin.GetRowContext(5), 5, 20, ""), 0);         // an empty text is kept
    ASSERT_TRUE(monitor.PumpUntil([&] { return monitor.rows.size() == 2; }));
    // The condition never holds, so this simply pumps for another 50 ms to give an unwanted third
    // row time to show up.
    monitor.PumpUntil([] { return false; }, 50);
    EXPECT_EQ(monitor.rows.size(), 2u);
    EXPECT_EQ(monitor.rows[0].index, 5);
    EXPECT_EQ(monitor.rows[1].done, 20);
    EXPECT_EQ(monitor.rows[1].text, "Plate 5");
    // Row 5 needs 5 + 1 = 6 rows, so the count of 3 grows once. Setting the 3 posted nothing, and
    // neither do later calls for the same row.
    EXPECT_EQ(monitor.rowCounts, (std::vector<int>{6}));
    EXPECT_EQ(plugin.GetRowCount(), 6);
}

TEST(Plugin, OutputFilesInOrderAndResetForgetsThem) {
    TestPlugin plugin;
    ASSERT_EQ(plugin.AddOutputFile("/tmp/a.qpm"), 0);
    ASSERT_EQ(plugin.AddOutputFile("/tmp/b.qpm"), 0);
    // An empty list is a null pointer, as after Reset below, so callers have to check before they
    // walk it.
    ASSERT_NE(plugin.GetOutputFiles(), nullptr);
    EXPECT_EQ(plugin.GetOutputFiles()->GetPath(), "/tmp/a.qpm");
    EXPECT_EQ(static_cast<Plugin::PIFile*>(plugin.GetOutputFiles()->GetNext())->GetPath(), "/tmp/b.qpm");
    plugin.SetStatus(Plugin::kFailed);
    plugin.Reset();
    EXPECT_EQ(plugin.GetOutputFiles(), nullptr);
    EXPECT_EQ(plugin.GetStatus(), Plugin::kOk);
}

TEST(PIProgress, FailedPostDeletesTheRowItCarried) {
    struct GoneWindow : PIProgress {
        // A handle that belongs to no window, so that every post fails.
        HWND GetWindow() override { return reinterpret_cast<HWND>(uintptr_t(0x7ffffff0)); }
    } gone;
    PIProgressRow row;
    // The message carries a row of its own on the heap, normally freed by whoever receives it.
    // When the post fails there is no receiver, so the sender has to delete it.
    EXPECT_FALSE(gone.PostRowUpdate(row));  // under ASan a leaked row fails the test
    EXPECT_FALSE(gone.PostRowCount(1));
    EXPECT_FALSE(gone.PostFinished(nullptr, 0));
}

}  // namespace
