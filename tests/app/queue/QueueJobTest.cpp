// Queue jobs run through the headless monitor step on a real folder tree: what becomes of
// their inputs, outputs and logs, the post-processing program, the monthly job log.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/QueueDriver.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

// A failed stat of whatever cause counts as absent; folders count as present.
bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The temporary stream is closed at the end of the statement, so the file is complete before the
// next step uses it.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A queue on a temporary folder tree, with real files but a test monitor in place of the window.
// Member order matters: res takes its path from dir, and driver is bound to manager, prefs and
// monitor, so each must be declared after what it uses. The constructor body runs once all of them
// exist.
struct Queue {
    Queue() {
        for (const char* d : {"in", "out", "save", "err", "res", "res/Resources"}) ::mkdir(dir.file(d).c_str(), 0755);
        prefs.Create();
        prefs.SetBool("writeHFLog", true);
        manager.Init(nullptr, prefs, nullptr);
        folder = std::make_shared<HotFolder>();
        folder->SetDefaults();
        QBXOptsDb& s = folder->GetSettings();
        s.SetString("Name", "Proofs");
        s.SetString("OutputPath", dir.file("out"));
        // With deletion off and a save folder set, a finished input is moved to that folder; the
        // two Err settings do the same for failed jobs.
        s.SetBool("OutDeleteInput", false);
        s.SetString("OutSaveInputPath", dir.file("save"));
        s.SetBool("ErrDeleteInput", false);
        s.SetString("ErrSaveInputPath", dir.file("err"));
        folder->GetProcessOptions().Create();
        // This process option decides where a failed job's log goes, separately from
        // ErrSaveInputPath, which places the input. Both point to err here, and one test below
        // changes only this one.
        folder->GetProcessOptions().SetString("outputDir", dir.file("err"));
    }
    // A job of the folder for the input, whose plug-in writes one output into the temporary
    // folder (or fails).
    HFJob* Add(const std::string& input, bool fails) {
        WriteFile(input, "%!PS\n");
        auto plugin = std::make_shared<jobs_test::TestPlugin>();
        // The quotes in the name are deliberate: they show whether the name survives being handed
        // to the post-processing program.
        const std::string output = dir.file("out \"q\".prn");
        // The path is captured by value because the plug-in runs after Add has returned.
        plugin->run = [output, fails](jobs_test::TestPlugin& p) {
            if (fails) return -1;
            WriteFile(output, "data");
            p.AddOutputFile(output.c_str());
            return 0;
        };
        auto* job = new HFJob(kQueueJob, folder);
        job->SetPlugin(plugin);
        job->SetInputFile(input.c_str());
        job->SetState(kJobQueued);
        manager.AddPending(job, false);
        return job;
    }
    // Takes the given number of jobs from start to end, one after another: Tick starts a job, the
    // pump waits for its finish message, and OnFinished files the job as completed or rejected.
    // Counting begins at the messages already received, so a second Run(1) starts at 1 and waits
    // for message 2. A failed ASSERT here leaves only this function, not the calling test.
    void Run(size_t jobs) {
        ErrStack errs;
        const size_t start = monitor.finished.size();
        for (size_t done = start; done < start + jobs; ++done) {
            driver.Tick(errs, false);
            ASSERT_TRUE(monitor.PumpUntilFinished(done + 1));
            driver.OnFinished(monitor.finished[done].plugin, monitor.finished[done].result);
        }
    }
    // Read as raw bytes, so the tests can check the "\r\n" line ends.
    std::string MonthlyLog() { return tess_test::ReadFileBytes(driver.GetJobLog().GetPath()); }

    tess_test::TempDir dir;
    tess_test::ScopedEnv res{"QPMResDir", dir.file("res")};
    QBXOptsDb prefs;
    HotFolderMgr manager;
    std::shared_ptr<HotFolder> folder;
    jobs_test::TestMonitor monitor;
    QueueDriver driver{manager, prefs, monitor};
};

TEST(QueueJob, ACompletedJobMovesItsFilesAndRunsThePostProcessingProgramWithItsOutput) {
    Queue q;
    // The program takes each output as one argument, whatever quotes its name holds.
    const std::string script = q.dir.file("post.sh"), args = q.dir.file("args.txt");
    // The list appears whole (written aside, then renamed): the program runs beside the test.
    WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args + ".part' && mv '" +
                          args + ".part' '" + args + "'\n");
    ::chmod(script.c_str(), 0700);
    q.folder->GetSettings().SetString("PostProcess", script);
    HFJob* job = q.Add(q.dir.file("in/page.ps"), false);
    q.Run(1);
    ASSERT_EQ(q.manager.GetCompleted(), job);
    EXPECT_EQ(job->GetState(), kJobComplete);
    EXPECT_FALSE(Exists(q.dir.file("in/page.ps")));
    EXPECT_TRUE(Exists(q.dir.file("save/page.ps")));
    // The job's own path follows the file to its new place.
    EXPECT_STREQ(job->GetInputPath(0), q.dir.file("save/page.ps").c_str());
    const std::string moved = q.dir.file("out/out \"q\".prn");
    EXPECT_TRUE(Exists(moved));
    // Waits up to 3000 times 20 ms, one minute, for the program to deliver its list.
    for (int wait = 0; wait < 3000 && !Exists(args); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A single line means the name arrived as one argument, with its quotes intact.
    EXPECT_EQ(tess_test::ReadFileBytes(args), moved + "\n");
    // One line: title, hot folder, queued and end time, verdict.
    const std::string line = q.MonthlyLog();
    EXPECT_EQ(line.rfind("(none)\tProofs\t", 0), 0u) << line;
    // The tab, the eight letters of "Complete" and the line end make 11 characters.
    EXPECT_EQ(line.substr(line.size() - 11), "\tComplete\r\n");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST(QueueJob, AFailedJobsInputAndLogGoToTheErrorFolder) {
    Queue q;
    HFJob* job = q.Add(q.dir.file("in/bad.ps"), true);
    q.Run(1);
    ASSERT_EQ(q.manager.GetRejected(), job);
    EXPECT_TRUE(Exists(q.dir.file("err/bad.ps")));
    // The log file is named after the job's title, which is "(none)" here.
    EXPECT_TRUE(Exists(q.dir.file("err/(none).log")));
    EXPECT_EQ(job->GetLog().GetFileName(), q.dir.file("err/(none).log"));
    const std::string line = q.MonthlyLog();
    EXPECT_EQ(line.substr(line.size() - 8), "\tError\r\n");
}

// What a failed job did produce goes with its log: nothing is left in the temporary folder.
TEST(QueueJob, AFailedJobsOutputGoesWithItsLog) {
    Queue q;
    q.folder->GetSettings().SetBool("WriteToTemp", true);
    const std::string output = q.dir.file("in/ripped.qpm");
    auto plugin = std::make_shared<jobs_test::TestPlugin>();
    // Built by hand because the failing plug-in of Add returns before it writes an output; this
    // one registers a file first and fails afterwards.
    plugin->run = [output](jobs_test::TestPlugin& p) {
        WriteFile(output, "a complete page");
        p.AddOutputFile(output.c_str());
        return -1;  // then the printing failed
    };
    WriteFile(q.dir.file("in/printed.ps"), "%!PS\n");
    auto* job = new HFJob(kQueueJob, q.folder);
    job->SetPlugin(plugin);
    job->SetInputFile(q.dir.file("in/printed.ps").c_str());
    job->SetState(kJobQueued);
    q.manager.AddPending(job, false);
    q.Run(1);
    ASSERT_EQ(q.manager.GetRejected(), job);
    EXPECT_FALSE(Exists(output));
    EXPECT_TRUE(Exists(q.dir.file("err/ripped.qpm")));
    EXPECT_TRUE(Exists(q.dir.file("err/(none).log")));
}

// Files of one name from different places are saved side by side, never one over the other.
TEST(QueueJob, SavedInputsOfOneNameNeverReplaceEachOther) {
    Queue q;
    // A backslash is an ordinary character in a POSIX file name, so these are two different files
    // in one folder. Saving takes the part after it as the name, which gives tiger.eps twice; the
    // second becomes tiger1.eps.
    HFJob* first = q.Add(q.dir.file("in/a\\tiger.eps"), false);
    HFJob* second = q.Add(q.dir.file("in/b\\tiger.eps"), false);
    q.Run(2);
    EXPECT_STREQ(first->GetInputPath(0), q.dir.file("save/tiger.eps").c_str());
    EXPECT_STREQ(second->GetInputPath(0), q.dir.file("save/tiger1.eps").c_str());
    EXPECT_TRUE(Exists(q.dir.file("save/tiger.eps")) && Exists(q.dir.file("save/tiger1.eps")));
}

// A name cannot break the monthly log's line or its fields.
TEST(QueueJob, TheMonthlyLogWritesLineBreaksAndTabsOfNamesAsEscapes) {
    Queue q;
    // Written as it stands, this name would end the line early and begin something that looks like
    // another entry.
    q.folder->GetSettings().SetString("Name", "Pro\r\n(none)\tX\tComplete");
    q.Add(q.dir.file("in/page.ps"), true);
    q.Run(1);
    const std::string line = q.MonthlyLog();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    // Five fields need four tabs; the two tabs inside the name would make six.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
    EXPECT_NE(line.find("\tPro\\r\\n(none)\\tX\\tComplete\t"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 8), "\tError\r\n");
}

TEST(QueueJob, ALogThatCannotBeMovedStaysWhereItIsWithItsText) {
    Queue q;
    // This folder is never created, so moving the log fails while the input still reaches err.
    q.folder->GetProcessOptions().SetString("outputDir", q.dir.file("err/missing"));
    HFJob* job = q.Add(q.dir.file("in/bad.ps"), true);
    q.Run(1);
    ASSERT_EQ(q.manager.GetRejected(), job);
    EXPECT_TRUE(Exists(q.dir.file("err/bad.ps")));
    const std::string log = job->GetLog().GetFileName();
    ASSERT_NE(log, "");
    EXPECT_TRUE(Exists(log));
    // The log's path lies outside err, so the job still names the place where the file really is.
    EXPECT_EQ(log.find(q.dir.file("err")), std::string::npos) << log;
    // Closed at the job's end with all the monitor wrote, the file kept under its name.
    EXPECT_FALSE(job->GetLog().IsOpen());
    const std::string text = tess_test::ReadFileBytes(log);
    // The failed move is reported in the log itself, so that text has to be written before the log
    // is closed.
    EXPECT_NE(text.find("couldn't be moved"), std::string::npos) << text;
}

TEST(QueueJob, WithoutSaveFoldersTheFilesStayAndDeletedInputsGo) {
    Queue q;
    // With neither a save folder nor deletion, a completed job's input is left alone and its path
    // stays the same.
    q.folder->GetSettings().Remove("OutSaveInputPath");
    HFJob* kept = q.Add(q.dir.file("in/kept.ps"), false);
    q.Run(1);
    EXPECT_TRUE(Exists(q.dir.file("in/kept.ps")));
    EXPECT_STREQ(kept->GetInputPath(0), q.dir.file("in/kept.ps").c_str());
    q.folder->GetSettings().SetBool("OutDeleteInput", true);
    HFJob* gone = q.Add(q.dir.file("in/gone.ps"), false);
    q.Run(1);
    EXPECT_FALSE(Exists(q.dir.file("in/gone.ps")));
    // After deletion the job can still tell where its input had been.
    EXPECT_STREQ(gone->GetPreviousInputPath(0), q.dir.file("in/gone.ps").c_str());
}

TEST(QueueJob, AMissingJobLimitStillLetsOneJobRun) {
    Queue q;
    q.prefs.Remove("maxHFJobs");
    q.Add(q.dir.file("in/a.ps"), false);
    q.Add(q.dir.file("in/b.ps"), false);
    ErrStack errs;
    // Ticked by hand instead of through Run, so the lists can be looked at while the first job
    // still counts as running.
    q.driver.Tick(errs, false);
    EXPECT_EQ(q.manager.CountRunning(), 1);
    EXPECT_EQ(q.manager.GetPending()->Count(), 1);
    ASSERT_TRUE(q.monitor.PumpUntilFinished(1));
    q.driver.OnFinished(q.monitor.finished[0].plugin, q.monitor.finished[0].result);
    // The first finish message is already counted, so this starts b.ps and waits for the second
    // message.
    q.Run(1);
    EXPECT_EQ(q.manager.GetCompleted()->Count(), 2);
}

TEST(QueueJob, APostProcessingCommandThatDoesNotFitIsRefused) {
    Queue q;
    HotFolder folder;
    folder.SetDefaults();
    folder.GetSettings().SetString("PostProcess", "/bin/true");
    // This job lives on the stack and is never given to the manager; it only carries the plug-in
    // and its output name.
    HFJob job(kQueueJob, q.folder);
    auto plugin = std::make_shared<jobs_test::TestPlugin>();
    // An output name of 10000 characters makes the command too long to build.
    plugin->AddOutputFile(std::string(10000, 'x').c_str());
    job.SetPlugin(plugin);
    ErrStack errs;
    EXPECT_NE(folder.PostProcess_Execute(&errs, job, true), 0);
    EXPECT_NE(errs.Format("|").find("post-processing application"), std::string::npos);
    // With the last argument false, the same job and the same oversized name give 0.
    EXPECT_EQ(folder.PostProcess_Execute(&errs, job, false), 0);
}

}  // namespace
