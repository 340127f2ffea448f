// The hot-folder scan on a real folder tree: files become jobs once they stop changing, the
// separations of one picture become one job, and the jobs run through the queue.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/NameGrouper.h"
#include "app/queue/QueueDriver.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "printing/PluginManager.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

void Append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

struct Scan {
    explicit Scan(const char* filters, const char* grouper = "", bool exclusive = false, int timeout = 1) {
        for (const char* d : {"in", "out", "res", "res/Resources"}) ::mkdir(dir.file(d).c_str(), 0755);
        std::ofstream(dir.file("res/Resources/Proofs.hf"))
            << "Name=Proofs\nInputPath=" << dir.file("in") << "\nInputFilters=" << filters
            << "\nOutputPath=" << dir.file("out") << "\nInactiveTimeout=" << timeout
            << "\nWaitForExclusive=" << (exclusive ? "true" : "false")
            << "\nOutDeleteInput=true\nErrDeleteInput=true\n";
        std::ofstream(dir.file("res/Resources/Proofs.hfo"))
            << "processType=test\n"
            << (*grouper ? std::string("nameGrouper=") + grouper + "\n" : "");
        prefs.Create();
        prefs.SetBool("hfRecurseSubDirs", true);
        prefs.SetLong("hfMinimumDiskSpace", 0L);
        ErrStack errs;
        EXPECT_EQ(plugins.Add(new jobs_test::TestPlugin, &errs), 0) << errs.Format("|");
        manager.Init(nullptr, prefs, &plugins);
        EXPECT_EQ(manager.LoadHotFolders(&errs, dir.file("res/Resources").c_str()), 0) << errs.Format("|");
    }
    int Monitor() {
        ErrStack errs;
        const int r = manager.Monitor(&errs);
        EXPECT_EQ(r, 0) << errs.Format("|");
        return r;
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv res{"QPMResDir", dir.file("res")};
    QBXOptsDb prefs;
    PluginManager plugins;
    HotFolderMgr manager;
};

TEST(HotFolderScan, AFileCopiedInSlowlyIsQueuedOnlyOnceItIsStable) {
    Scan s("*.PS,*.ps;*.eps", "", false, 2);
    const std::string file = s.dir.file("in/page.ps");
    Append(file, "%!PS\n");
    Append(s.dir.file("in/notes.txt"), "not a page");
    s.Monitor();
    HFJob* job = s.manager.GetPending();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Next(), nullptr) << "only the pattern's files";
    EXPECT_EQ(job->GetKind(), kHotFolderJob);
    EXPECT_EQ(job->GetState(), kJobArriving);
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Append(file, "% more\n");
        s.Monitor();
        EXPECT_EQ(job->GetState(), kJobArriving) << "still growing after write " << i;
    }
    const auto stable = std::chrono::steady_clock::now();
    while (job->GetState() == kJobArriving && std::chrono::steady_clock::now() - stable < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.Monitor();
    }
    EXPECT_EQ(job->GetState(), kJobQueued);
    // Times are whole seconds: two seconds unchanged are more than one.
    EXPECT_GE(std::chrono::steady_clock::now() - stable, std::chrono::milliseconds(1000));

    // The queue runs it with a plug-in of the folder's process and deletes its input.
    jobs_test::TestMonitor monitor;
    QueueDriver driver(s.manager, s.prefs, monitor);
    ErrStack errs;
    driver.Tick(errs, false);
    ASSERT_EQ(s.manager.GetRunning(), job) << errs.Format("|");
    EXPECT_TRUE(job->GetPlugin()->IsHotFolderJob());
    ASSERT_TRUE(monitor.PumpUntilFinished(1));
    driver.OnFinished(monitor.finished[0].plugin, monitor.finished[0].result);
    EXPECT_EQ(s.manager.GetCompleted(), job);
    EXPECT_NE(::access(file.c_str(), F_OK), 0);
}

TEST(HotFolderScan, AFileStillGrowingTenMinutesAfterItsJobBeganDropsTheJobAndStaysAsItIs) {
    Scan s("*.ps");
    const std::string file = s.dir.file("in/endless.ps");
    auto grow = [&] {
        // Past the file system's clock step, so that the write time moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Append(file, "% more\n");
    };
    Append(file, "%!PS\n");
    s.Monitor();
    s.Monitor();  // the first look at the file's write time
    HFJob* job = s.manager.GetPending();
    ASSERT_NE(job, nullptr);
    const std::shared_ptr<HotFolder> folder = job->GetHotFolderPtr();
    const long holders = folder.use_count();

    // Nine minutes on, a change only restarts the wait.
    job->SetCreationTime(std::time(nullptr) - 9 * 60);
    grow();
    s.Monitor();
    ASSERT_EQ(s.manager.GetPending(), job);
    EXPECT_EQ(job->GetState(), kJobArriving);

    // Past ten minutes, the job goes; its file stays for its owner, as it was.
    job->SetCreationTime(std::time(nullptr) - 10 * 60 - 1);
    grow();
    const std::string bytes = tess_test::ReadFileBytes(file);
    s.Monitor();
    EXPECT_EQ(s.manager.GetPending(), nullptr);
    EXPECT_EQ(s.manager.GetRunning(), nullptr);
    EXPECT_EQ(s.manager.GetRejected(), nullptr);
    EXPECT_EQ(s.manager.GetCompleted(), nullptr);
    EXPECT_EQ(folder.use_count(), holders - 1) << "the job was destroyed";
    EXPECT_EQ(tess_test::ReadFileBytes(file), bytes);

    // The next scan meets the file as a new arrival.
    s.Monitor();
    ASSERT_NE(s.manager.GetPending(), nullptr);
    EXPECT_EQ(s.manager.GetPending()->GetState(), kJobArriving);
    EXPECT_STREQ(s.manager.GetPending()->GetInputPath(0), file.c_str());
}

TEST(HotFolderScan, TheSeparationsOfOnePictureBecomeOneJob) {
    Scan s("*.eps", "Common Basename");
    for (const char* sep : {"C", "M", "Y", "K"}) Append(s.dir.file(std::string("in/photo") + sep + ".eps"), "%!PS\n");
    s.Monitor();
    HFJob* job = s.manager.GetPending();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Next(), nullptr);
    ASSERT_NE(job->GetInputGroup(), nullptr);
    EXPECT_EQ(job->GetInputGroup()->GetCount(), 4);
    // The next scan finds the same group for the same job.
    s.Monitor();
    EXPECT_EQ(s.manager.GetPending(), job);
    EXPECT_EQ(job->GetInputGroup()->GetCount(), 4);
}

TEST(HotFolderScan, AFileHeldByAnotherProgramStaysArriving) {
    Scan s("*.ps", "", true);
    const std::string file = s.dir.file("in/held.ps");
    Append(file, "%!PS\n");
    const int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    s.Monitor();
    s.Monitor();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    s.Monitor();
    ASSERT_NE(s.manager.GetPending(), nullptr);
    EXPECT_EQ(s.manager.GetPending()->GetState(), kJobArrivingExclusive);
    ::close(fd);
    s.Monitor();
    EXPECT_EQ(s.manager.GetPending()->GetState(), kJobQueued);
}

// A writer of the ordinary kind (no lock, the file kept open while it pauses) is waited for.
TEST(HotFolderScan, AFileAnotherProcessKeepsOpenStaysArriving) {
    Scan s("*.ps", "", true);
    const std::string file = s.dir.file("in/open.ps");
    Append(file, "%!PS\n");
    std::string script = "exec 3>>\"$0\"; printf ready; read line";
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), script.data(), const_cast<char*>(file.c_str()),
                    nullptr};
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    pid_t writer;
    ASSERT_EQ(posix_spawn(&writer, "/bin/sh", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    char ready[5] = {};
    ASSERT_EQ(::read(fromChild[0], ready, 5), 5);  // the writer holds the file open now
    s.Monitor();
    for (int look = 0; look < 3; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        s.Monitor();
        ASSERT_NE(s.manager.GetPending(), nullptr);
        EXPECT_EQ(s.manager.GetPending()->GetState(), kJobArrivingExclusive) << "while the writer holds it";
    }
    ::close(toChild[1]);  // the writer reads its end and goes
    ::waitpid(writer, nullptr, 0);
    ::close(fromChild[0]);
    const auto closed = std::chrono::steady_clock::now();
    while (s.manager.GetPending()->GetState() != kJobQueued &&
           std::chrono::steady_clock::now() - closed < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.Monitor();
    }
    EXPECT_EQ(s.manager.GetPending()->GetState(), kJobQueued);
}

// The wait for a stable file is counted in real time: writes a fraction of a second apart keep
// a one-second wait from ending, however the seconds fall.
TEST(HotFolderScan, TheArrivalWaitIsRealTimeNotWholeSeconds) {
    Scan s("*.ps", "", false, 1);
    const std::string file = s.dir.file("in/pieces.ps");
    Append(file, "%!PS\n");
    s.Monitor();
    HFJob* job = s.manager.GetPending();
    ASSERT_NE(job, nullptr);
    for (int piece = 0; piece < 10; ++piece) {
        const auto written = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the file system's clock step
        Append(file, "% piece\n");
        for (int look = 0; look < 3; ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            s.Monitor();
            // Only while less than the wait has passed since the write can the answer be "arriving".
            if (std::chrono::steady_clock::now() - written < std::chrono::milliseconds(900)) {
                EXPECT_EQ(job->GetState(), kJobArriving) << "piece " << piece;
            }
        }
    }
}

// A link to a folder is not followed (a loop of links would repeat its files for ever), and only
// regular files are taken: a pipe would hold the job that opens it.
TEST(HotFolderScan, FolderLinksAreNotFollowedAndOnlyRegularFilesAreTaken) {
    Scan s("*.ps");
    ::mkdir(s.dir.file("in/sub").c_str(), 0755);
    Append(s.dir.file("in/sub/a.ps"), "%!PS\n");
    ASSERT_EQ(::symlink("..", s.dir.file("in/sub/loop").c_str()), 0);
    ASSERT_EQ(::symlink(s.dir.file("in/sub/a.ps").c_str(), s.dir.file("in/link.ps").c_str()), 0);
    ASSERT_EQ(::mkfifo(s.dir.file("in/pipe.ps").c_str(), 0600), 0);
    s.Monitor();
    std::vector<std::string> inputs;
    for (HFJob* job = s.manager.GetPending(); job; job = job->Next()) inputs.push_back(job->GetInputPath(0));
    std::sort(inputs.begin(), inputs.end());
    EXPECT_EQ(inputs, (std::vector<std::string>{s.dir.file("in/link.ps"), s.dir.file("in/sub/a.ps")}));
}

// An input folder that went away is said, and stops its own hot folder only.
TEST(HotFolderScan, AVanishedInputFolderIsReportedAndStopsOnlyItsFolder) {
    Scan s("*.ps");
    ::mkdir(s.dir.file("in2").c_str(), 0755);
    std::ofstream(s.dir.file("res/Resources/Second.hf"))
        << "Name=Second\nInputPath=" << s.dir.file("in2") << "\nInputFilters=*.ps\nOutputPath=" << s.dir.file("out")
        << "\nInactiveTimeout=1\n";
    std::ofstream(s.dir.file("res/Resources/Second.hfo")) << "processType=test\n";
    ErrStack errs;
    ASSERT_EQ(s.manager.LoadHotFolder(&errs, s.dir.file("res/Resources/Second.hf").c_str()), 0) << errs.Format("|");
    Append(s.dir.file("in2/page.ps"), "%!PS\n");
    ::rmdir(s.dir.file("in").c_str());
    EXPECT_NE(s.manager.Monitor(&errs), 0);
    EXPECT_NE(errs.Format("|").find("The input folder \"" + s.dir.file("in") + "\""), std::string::npos)
        << errs.Format("|");
    EXPECT_FALSE(s.manager.GetHotFolders()[0]->IsRunning());
    EXPECT_TRUE(s.manager.GetHotFolders()[1]->IsRunning());
    ASSERT_NE(s.manager.GetPending(), nullptr) << "the other folder was scanned";
    EXPECT_STREQ(s.manager.GetPending()->GetInputPath(0), s.dir.file("in2/page.ps").c_str());
}

TEST(HotFolderScan, SubfoldersAreScannedButNotTheMacintoshOnesAndPatternsRepeatNot) {
    Scan s("*.PS,*.ps;*.eps *.eps");
    EXPECT_EQ(s.manager.GetHotFolders()[0]->GetInputFilterList(), (std::vector<std::string>{"*.PS", "*.eps"}));
    for (const char* d : {"in/posters", "in/posters/big", "in/.appledouble"}) ::mkdir(s.dir.file(d).c_str(), 0755);
    Append(s.dir.file("in/posters/big/a.ps"), "%!PS\n");
    Append(s.dir.file("in/.appledouble/a.ps"), "resource fork");
    s.Monitor();
    HFJob* job = s.manager.GetPending();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Next(), nullptr) << "only the file of the ordinary subfolder";
    EXPECT_STREQ(job->GetInputPath(0), s.dir.file("in/posters/big/a.ps").c_str());
    EXPECT_EQ(job->GetSubfolder(), "posters/big");
}

TEST(HotFolderScan, TooLittleDiskSpaceStopsTheScanAndAFolderWithoutSaveFolderIsNotChecked) {
    Scan s("*.ps");
    HotFolder& folder = *s.manager.GetHotFolders()[0];
    std::ofstream(s.dir.file("in/page.ps")) << "%!PS\n";
    folder.GetSettings().SetBool("OutDeleteInput", false);
    folder.SetMinimumDiskSpace(0);
    ErrStack errs;
    EXPECT_EQ(s.manager.Monitor(&errs), 0) << errs.Format("|");
    ASSERT_NE(s.manager.GetPending(), nullptr) << "the inputs stay where they are, so no save folder is asked for";
    folder.SetMinimumDiskSpace(1 << 30);
    EXPECT_EQ(folder.Monitor(&errs, s.manager), -1001);
    EXPECT_NE(errs.Format("|").find("Insufficent disk space in directory " + s.dir.file("out") + ". Only "),
              std::string::npos)
        << errs.Format("|");
}

TEST(HotFolderScan, RootsAreRefusedAndAFileThatVanishedDropsItsJob) {
    for (const char* bad : {"", "/", "C:", "C:\\", "\\\\server\\share$\\", ".hidden"}) {
        ErrStack errs;
        EXPECT_EQ(HotFolder::SanityCheckPath(&errs, bad), -1) << bad;
        EXPECT_NE(errs.Format("|").find("An invalid path has been encountered"), std::string::npos);
    }
    EXPECT_EQ(HotFolder::SanityCheckPath(nullptr, "/work/hot"), 0);

    Scan s("*.ps");
    const std::string file = s.dir.file("in/gone.ps");
    Append(file, "%!PS\n");
    s.Monitor();
    ASSERT_NE(s.manager.GetPending(), nullptr);
    ::unlink(file.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    s.Monitor();
    EXPECT_EQ(s.manager.GetPending(), nullptr);

    // A job sent back to wait for its printer keeps its place while its worker lives, even when
    // its input is gone (a print job may delete it).
    auto* waiting = new HFJob(kHotFolderJob, s.manager.GetHotFolders()[0]);
    waiting->SetInputFile(s.dir.file("in/printed.ps").c_str());
    waiting->SetState(kJobQueued | kJobArrivingExclusive);
    waiting->SetLastChangeTime(0);
    auto plugin = std::make_shared<jobs_test::TestPlugin>();
    plugin->SetStatus(Plugin::kWaiting);
    waiting->SetPlugin(plugin);
    s.manager.AddPending(waiting, true);
    s.Monitor();
    EXPECT_EQ(s.manager.GetPending(), waiting);
    plugin->SetStatus(Plugin::kOk);
    s.Monitor();
    EXPECT_EQ(s.manager.GetPending(), nullptr);
}

// Settings read within their bounds: an arrival wait or scan frequency that would never take a
// file, or never scan, is the nearest bound; one that is no number the default of a new folder;
// each said once on the program's log. A frequency of -1 scans at once, and a huge one still
// scans a folder that was never scanned.
TEST(HotFolderScan, SecondsBeyondTheirBoundsAreTakenWithinThemAndSaidOnce) {
    Scan s("*.ps");
    HotFolder& folder = *s.manager.GetHotFolders()[0];
    const struct {
        const char* value;
        int timeout, frequency;
        bool said;
    } cases[] = {
        {"7", 7, 7, false},         {"-1", 0, 0, true},  {"abc", 30, 5, true}, {"99999999999", 3600, 3600, true},
        {"1e20", 3600, 3600, true}, {"2.5", 3, 3, true}, {"", 30, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        folder.GetSettings().SetString("InactiveTimeout", c.value);
        folder.GetSettings().SetString("ScanFrequency", c.value);
        testing::internal::CaptureStderr();
        EXPECT_EQ(folder.GetInactiveTimeout(), c.timeout);
        EXPECT_EQ(folder.GetScanFrequency(), c.frequency);
        EXPECT_EQ(folder.GetScanFrequency(), c.frequency);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line =
            "The setting \"ScanFrequency\" of the Proofs hot folder is \"" + std::string(c.value) + "\", which is ";
        EXPECT_EQ(said.find(line) != std::string::npos, c.said) << said;
        EXPECT_EQ(said.find(line), said.rfind(line)) << "said twice: " << said;
    }
    folder.GetSettings().SetString("InactiveTimeout", "0");
    for (const char* frequency : {"-1", "99999999999"}) {
        SCOPED_TRACE(frequency);
        folder.GetSettings().SetString("ScanFrequency", frequency);
        folder.SetLastScanTick(0);
        const std::string file = s.dir.file(std::string("in/due") + frequency + ".ps");
        Append(file, "%!PS\n");
        ErrStack errs;
        ASSERT_EQ(s.manager.Monitor(&errs, true), 0) << errs.Format("|");
        EXPECT_NE(s.manager.FindPendingJob(file.c_str(), ""), nullptr) << "the folder was not scanned";
    }
}

// A missing output, error or save folder is said to be missing (not short of space), and only
// its hot folder stops.
TEST(HotFolderScan, AMissingOutputErrorOrSaveFolderIsSaidToBeMissing) {
    const struct {
        const char* key;
        const char* kind;
    } cases[] = {{"OutputPath", "output"}, {"ErrSaveInputPath", "error"}, {"OutSaveInputPath", "save"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Scan s("*.ps");
        HotFolder& folder = *s.manager.GetHotFolders()[0];
        folder.GetSettings().SetBool("ErrDeleteInput", false);
        folder.GetSettings().SetBool("OutDeleteInput", false);
        folder.GetSettings().SetString("ErrSaveInputPath", s.dir.file("out"));
        folder.GetSettings().SetString("OutSaveInputPath", s.dir.file("out"));
        folder.GetSettings().SetString(c.key, s.dir.file("gone"));
        std::ofstream(s.dir.file("in/page.ps")) << "%!PS\n";
        ErrStack errs;
        EXPECT_EQ(folder.Monitor(&errs, s.manager), -1);
        const std::string text = errs.Format("|");
        EXPECT_NE(text.find(std::string("The ") + c.kind + " folder \"" + s.dir.file("gone") +
                            "\" of the Proofs hot folder is missing"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("Insufficent disk space"), std::string::npos) << text;
        EXPECT_FALSE(folder.IsRunning());
        EXPECT_EQ(s.manager.GetPending(), nullptr);
    }
}

}  // namespace
