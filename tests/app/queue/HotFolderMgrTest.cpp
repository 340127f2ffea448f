// The hot folders of the resource folder and the queue's job lists.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "printing/PluginManager.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

namespace {

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(HotFolderMgr, LoadsTheHotFoldersAndStopsAtOneWithoutItsOptions) {
    tess_test::TempDir res;
    HotFolderMgr empty;
    ErrStack errs;
    // An empty folder and one that does not exist both count as a successful load of no hot
    // folders, without a message.
    EXPECT_EQ(empty.LoadHotFolders(&errs, res.path().c_str()), 0);
    EXPECT_EQ(empty.LoadHotFolders(&errs, res.file("missing").c_str()), 0);
    EXPECT_TRUE(empty.GetHotFolders().empty());
    EXPECT_TRUE(errs.IsEmpty());

    WriteFile(res.file("a.hf"), "Name=Proofs\nInputPath=/in\nRunning=false\n");
    WriteFile(res.file("a.hfo"), "processType=print\nnameGrouper=None\n");
    WriteFile(res.file("b.hf"), "Name=Plates\n");
    WriteFile(res.file("c.hf"), "Name=Later\n");
    WriteFile(res.file("c.hfo"), "processType=print\nnameGrouper=PSGrouper\n");
    HotFolderMgr manager;
    // The files are taken in the order a, b, c, and a failure does not undo what came before it:
    // a.hf stays loaded although the call returns an error.
    EXPECT_NE(manager.LoadHotFolders(&errs, res.path().c_str()), 0);
    ASSERT_EQ(manager.GetHotFolders().size(), 1u) << "b.hf has no options, and c.hf comes after it";
    const std::string messages = errs.Format("|");
    EXPECT_NE(messages.find("[HotFolderMgr::LoadHotFolder] An error occurred while loading the " + res.file("b.hf") +
                            " hot folder configuration."),
              std::string::npos)
        << messages;
    EXPECT_NE(messages.find("The file processing options of the " + res.file("b.hfo")), std::string::npos);

    // The lookup ignores case, since the settings file spells the name "Proofs".
    std::shared_ptr<HotFolder> proofs = manager.FindHotFolder("PROOFS");
    ASSERT_TRUE(proofs);
    EXPECT_FALSE(proofs->IsRunning());
    // "None" is itself the name of a grouper, so it counts here, unlike the unknown name PSGrouper
    // further down.
    EXPECT_TRUE(proofs->HasGrouper());
    EXPECT_STREQ(proofs->GetProcessOptions().GetString("processType", ""), "print");
    // Init has not run on this manager, so this is the built-in default of 20.
    EXPECT_EQ(proofs->GetMinimumDiskSpace(), 20);

    // A folder whose settings do not say runs.
    std::remove(res.file("b.hf").c_str());
    HotFolderMgr again;
    ErrStack none;
    EXPECT_EQ(again.LoadHotFolders(&none, res.path().c_str()), 0) << none.Format("|");
    ASSERT_TRUE(again.FindHotFolder("later"));
    EXPECT_TRUE(again.FindHotFolder("later")->IsRunning());
    // The print options' own grouper name is none of the groupers: every file is a job.
    EXPECT_FALSE(again.FindHotFolder("later")->HasGrouper());
}

// A pipe named like a hot-folder file is none: the load passes it by instead of waiting on it.
TEST(HotFolderMgr, APipeNamedLikeAHotFolderFileIsPassedBy) {
    tess_test::TempDir res;
    // Opening a pipe for reading blocks until a writer opens it, and none ever does here, so a
    // load that opened it would hang the test.
    ASSERT_EQ(::mkfifo(res.file("pipe.hf").c_str(), 0600), 0);
    WriteFile(res.file("real.hf"), "Name=Real\n");
    WriteFile(res.file("real.hfo"), "processType=print\n");
    ASSERT_EQ(::mkfifo(res.file("options.hf").c_str(), 0600), 0);
    HotFolderMgr manager;
    ErrStack errs;
    // Neither pipe has an .hfo file, so treating one as a hot folder would fail the load, as b.hf
    // does in the test above. A result of 0 shows that both were skipped.
    EXPECT_EQ(manager.LoadHotFolders(&errs, res.path().c_str()), 0) << errs.Format("|");
    ASSERT_EQ(manager.GetHotFolders().size(), 1u);
    EXPECT_EQ(manager.GetHotFolders()[0]->GetName(), "Real");
    // Loaded by name, a pipe is refused with the load's message.
    HotFolder folder;
    EXPECT_NE(folder.Load(&errs, res.file("pipe.hf").c_str()), 0);
}

TEST(HotFolderMgr, InitReadsTheQueueKeysWithTheirDefaults) {
    QBXOptsDb prefs;
    ASSERT_EQ(prefs.Create(), 0);
    HotFolderMgr manager;
    // The database exists but holds no keys yet, so the manager's own fallbacks apply: a cap of
    // 500 and no recursion. The second Init on the same manager reads the keys again and replaces
    // them with the application defaults.
    EXPECT_EQ(manager.Init(nullptr, prefs, nullptr), 0);
    EXPECT_EQ(manager.GetLogCap(), 500);
    EXPECT_FALSE(manager.GetRecurseSubfolders());
    ASSERT_TRUE(prefs.SetAppDefaults());
    EXPECT_EQ(manager.Init(nullptr, prefs, nullptr), 0);
    EXPECT_EQ(manager.GetLogCap(), 1);
    EXPECT_TRUE(manager.GetRecurseSubfolders());
    EXPECT_FALSE(manager.GetPreserveSubfolders());
}

TEST(HotFolderMgr, TheMinimumDiskSpaceIsReadWithinItsBounds) {
    struct Case {
        const char* value;
        int megabytes;
    };
    // Numbers are clamped to 0 and 1 << 30, so -5 becomes 0 and 99999999999 becomes 1073741824.
    // Text that is no number gives the default of 20 instead of a bound.
    const Case cases[] = {{"50", 50}, {"-5", 0}, {"99999999999", 1 << 30}, {"plenty", 20}};
    for (const Case& c : cases) {
        tess_test::TempDir res;
        WriteFile(res.file("a.hf"), "Name=Proofs\nInputPath=/in\n");
        WriteFile(res.file("a.hfo"), "processType=print\n");
        QBXOptsDb prefs;
        ASSERT_EQ(prefs.Create(), 0);
        prefs.SetString("hfMinimumDiskSpace", c.value);
        HotFolderMgr manager;
        manager.Init(nullptr, prefs, nullptr);
        ErrStack errs;
        // The result is not asserted, because a failed load shows just below as a missing folder,
        // with its messages printed.
        manager.LoadHotFolders(&errs, res.path().c_str());
        std::shared_ptr<HotFolder> proofs = manager.FindHotFolder("Proofs");
        ASSERT_TRUE(proofs) << errs.Format("|");
        EXPECT_EQ(proofs->GetMinimumDiskSpace(), c.megabytes) << c.value;
    }
}

// A cap beyond the int's range wrapped (4294967296 read as 0, 4294967295 as -1).
TEST(HotFolderMgr, TheLogCapIsReadWithinItsBounds) {
    struct Case {
        const char* value;
        int cap;
    };
    // The cap is held between 0 and 5000. Text without a number, the empty string included, falls
    // back to 500, the same value as for an absent key.
    const Case cases[] = {
        {"2", 2},         {"5000", 5000}, {"-5", 0}, {"99999", 5000}, {"4294967296", 5000}, {"4294967295", 5000},
        {"several", 500}, {"", 500}};
    for (const Case& c : cases) {
        QBXOptsDb prefs;
        ASSERT_EQ(prefs.Create(), 0);
        prefs.SetString("maxHFJobsInLog", c.value);
        HotFolderMgr manager;
        manager.Init(nullptr, prefs, nullptr);
        EXPECT_EQ(manager.GetLogCap(), c.cap) << c.value;
    }
}

// Each call makes a separate plug-in, so that a job can be found by its plug-in's address.
std::shared_ptr<jobs_test::TestPlugin> Plugin() { return std::make_shared<jobs_test::TestPlugin>(); }

TEST(HotFolderMgr, TheEndedListsKeepTheirCapAndTheReadyJobSkipsAHeldOne) {
    QBXOptsDb prefs;
    ASSERT_EQ(prefs.Create(), 0);
    prefs.SetLong("maxHFJobsInLog", 2L);
    HotFolderMgr manager;
    manager.Init(nullptr, prefs, nullptr);
    auto folder = std::make_shared<HotFolder>();
    std::vector<HFJob*> jobs;
    // With a cap of 2, trimming happens before the new job is added, so the list can hold three.
    // Adding job 3 finds three jobs and drops job 0, adding job 4 drops job 1, and jobs 2, 3 and 4
    // remain with the oldest at the head.
    for (int i = 0; i < 5; ++i) {
        jobs.push_back(new HFJob(kQueueJob, folder));
        manager.AddCompleted(jobs.back());
    }
    // More than the cap before a job is added: the oldest goes first.
    ASSERT_EQ(manager.GetCompleted()->Count(), 3);
    EXPECT_EQ(manager.GetCompleted(), jobs[2]);

    auto* held = new HFJob(kQueueJob, folder);
    held->SetPlugin(Plugin());
    // States are bit flags. A job that is queued can still be kept back by kJobHeld or
    // kJobFolderHeld, while kJobArrivingExclusive beside kJobQueued does not stop it from being
    // ready.
    held->SetState(kJobQueued | kJobHeld);
    auto* ready = new HFJob(kQueueJob, folder);
    ready->SetPlugin(Plugin());
    ready->SetState(kJobQueued | kJobArrivingExclusive);
    auto* waiting = new HFJob(kQueueJob, folder);
    waiting->SetPlugin(Plugin());
    waiting->SetState(kJobQueued | kJobFolderHeld);
    manager.AddPending(ready, false);
    manager.AddPending(waiting, false);
    // Passing true puts the job at the front, so the search for a ready job has to step over a
    // held head.
    manager.AddPending(held, true);
    EXPECT_EQ(manager.GetPending(), held);
    EXPECT_EQ(manager.NextReadyJob(), ready);
    EXPECT_EQ(manager.FindJobByPlugin(waiting->GetPlugin()), waiting);
    manager.RemovePending(ready);
    // Two queued jobs are still pending, so null proves that each of the two hold flags blocks a
    // job.
    EXPECT_EQ(manager.NextReadyJob(), nullptr);
    // Removing a job only takes it off the list, and the caller has to delete it.
    delete ready;
}

TEST(HFJob, StatesStampTheirTimesOnce) {
    HFJob job(kQueueJob, std::make_shared<HotFolder>());
    EXPECT_EQ(job.GetQueuedTime(), 0);
    job.SetState(kJobQueued);
    const std::time_t queued = job.GetQueuedTime();
    EXPECT_NE(queued, 0);
    // Setting the queued bit again with another flag keeps the first time, and an error after
    // completion likewise keeps the first end time.
    job.SetState(kJobQueued | kJobArrivingExclusive);
    EXPECT_EQ(job.GetQueuedTime(), queued);
    job.SetState(kJobComplete);
    const std::time_t ended = job.GetEndTime();
    EXPECT_NE(ended, 0);
    job.SetState(kJobError);
    EXPECT_EQ(job.GetEndTime(), ended);
    EXPECT_EQ(job.GetTitle(nullptr), "(none)");
}

TEST(HotFolderMgr, QueueJobsForAFolderByNameAndTheFolderFilesDeleted) {
    tess_test::TempDir res;
    WriteFile(res.file("a.hf"), "Name=Proofs\n");
    WriteFile(res.file("a.hfo"), "processType=test\n");
    QBXOptsDb prefs;
    prefs.Create();
    prefs.SetBool("hfPreserveSubDirs", true);
    PluginManager plugins;
    ErrStack errs;
    ASSERT_EQ(plugins.Add(new jobs_test::TestPlugin, &errs), 0);
    HotFolderMgr manager;
    manager.Init(nullptr, prefs, &plugins);
    ASSERT_EQ(manager.LoadHotFolders(&errs, res.path().c_str()), 0) << errs.Format("|");
    // Plug-ins are matched to a process type without regard to case, among those handed to Init.
    // No "print" plug-in was added, so that lookup gives null.
    EXPECT_EQ(manager.FindPlugin("TEST"), plugins.GetFirst());
    EXPECT_EQ(manager.FindPlugin("print"), nullptr);

    auto plugin = std::make_shared<jobs_test::TestPlugin>();
    EXPECT_EQ(manager.CreateQueueJob(&errs, "proofs", plugin), 0);
    HFJob* job = manager.GetPending();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetKind(), kQueueJob);
    EXPECT_EQ(job->GetState(), kJobQueued);
    EXPECT_EQ(job->GetPlugin(), plugin.get());
    // The job takes this from the hfPreserveSubDirs preference set above.
    EXPECT_TRUE(job->GetPreserveSubfolders());
    EXPECT_EQ(manager.CreateQueueJob(&errs, "Plates", plugin), -1);
    EXPECT_NE(
        errs.Format("|").find("[HotFolderMgr::CreateQueueJob] The Plates hot folder configuration couldn't be found."),
        std::string::npos)
        << errs.Format("|");

    // The subfolder filter: null takes every job.
    ASSERT_EQ(manager.CreateQueueJob(&errs, "Proofs", plugin), 0);
    // Queue jobs are appended, so the new one follows the first directly. This also shows that the
    // refused request for Plates left no job between them.
    HFJob* second = job->Next();
    second->SetSubfolder("Posters\\Big");
    EXPECT_EQ(manager.FindPendingBySubfolder(nullptr), job);
    EXPECT_EQ(manager.FindPendingBySubfolder("posters\\big"), second);
    EXPECT_EQ(job->NextWithSubfolder(nullptr), second);
    // The search starts after the job it is called on, and nothing follows the second one.
    EXPECT_EQ(second->NextWithSubfolder(""), nullptr);
    EXPECT_EQ(manager.FindRunningBySubfolder(nullptr), nullptr);

    ErrStack quiet;
    // Deleting removes the .hf and .hfo files from disk but leaves the folder in the manager,
    // which is why it can be found again for the second attempt.
    EXPECT_EQ(manager.FindHotFolder("Proofs")->DeleteFiles(&quiet), 0);
    EXPECT_TRUE(quiet.IsEmpty()) << quiet.Format("|");
    EXPECT_NE(::access(res.file("a.hf").c_str(), F_OK), 0);
    EXPECT_NE(::access(res.file("a.hfo").c_str(), F_OK), 0);
    EXPECT_EQ(manager.FindHotFolder("Proofs")->DeleteFiles(&quiet), 0) << "a failure is only reported";
    EXPECT_NE(quiet.Format("|").find("trying to delete the " + res.file("a.hf") + " hot folder"), std::string::npos)
        << quiet.Format("|");
}

}  // namespace
