// Hostile and broken jobs through the exports of the real library: the
// interpreter runs in a process of its own, in a private folder of the load,
// with limits; whatever a job does, the host lives on and the next job rips.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "riplib/kit/api/kit_sanitizer.h"
#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/riplib/library/KelvProcesses.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kelv_test::KelvLoad;
using Clock = std::chrono::steady_clock;

const char kPage[] = "0.2 0.4 0.6 0.1 setcmykcolor 20 20 100 100 rectfill showpage\n";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A page at 72 dpi: the host gets one closed stream of the page's lines.
void ExpectNextJobRips(KelvLoad& load) {
    const size_t before = load.streams.size();
    EXPECT_EQ(load.Input(gsbridge_test::PostScriptProlog(144, 144, 1, 1, 0, 0) + kPage), 0) << load.out << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_EQ(load.streams.size(), before + 1) << load.out << load.err;
    EXPECT_TRUE(load.streams.back().closed);
    EXPECT_EQ(load.streams.back().lines, 144);
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Everything in a folder tree but what lies in `skip`: path -> what it is (a
// file's bytes, a link's target).
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& skip = "") {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!skip.empty() && path.rfind(skip, 0) == 0) continue;
        if (entry.is_symlink()) entries[path] = "link " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file()) entries[path] = "file " + ReadAll(path);
        else entries[path] = "folder";
    }
    return entries;
}

// The load's private folders under the folder.
std::vector<std::string> PrivateFolders(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("kelv3nt-", 0) == 0) found.push_back(entry.path().string());
    }
    return found;
}

// The folder this host's spawner made for the next job's spare; empty when none.
std::string NextJobsFolder() { return kelv_test::SpareFolderOf(kelv_test::SpawnerOf(getpid())); }

// The private folders left in the folder but the one made for this host's next
// job, once none is left or after ten seconds: an ended host's spawner removes
// its next job's folder as it goes, and a spare just forked is not in its own yet.
std::vector<std::string> FoldersLeft(const std::string& folder) {
    std::vector<std::string> left;
    kelv_test::WaitFor(
        [&] {
            left = PrivateFolders(folder);
            std::erase(left, NextJobsFolder());
            return left.empty();
        },
        std::chrono::seconds(10));
    return left;
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// A PostScript loop without I/O is ended by the host's abort (within half a
// second of the answer), by the job's own time limit and by the host's
// (OSTRELPSJOBSECS), which the job can neither lift nor lengthen, with the
// interrupt or timeout error and status 5; the load takes the next job.
TEST(KelvIsolation, EndlessLoopEndsByAbortAndByTheJobsTimeLimit) {
    struct Case {
        const char* name;
        const char* setup;  // the job's own time limit, if any
        const char* error;
        double within;  // a hang bound: seconds from the abort answer (or the job's start) to the return
        const char* hostLimit = nullptr;  // OSTRELPSJOBSECS
    };
    const Case cases[] = {
        {"host abort", "", "interrupt", 10},
        {"JobTimeout", "<< /JobTimeout 1 >> setuserparams\n", "timeout", 15},
        {"setjobtimeout", "statusdict begin 1 setjobtimeout end\n", "timeout", 15},
        {"the host's limit, lifted by the job", "statusdict begin 0 setjobtimeout end\n",
         "the job ran past its time limit of 1 s", 15, "1"},
        {"the host's limit, lengthened by the job", "<< /JobTimeout 1000 >> setuserparams\n",
         "the job ran past its time limit of 1 s", 15, "1"},
        {"a job's own limit within the host's", "statusdict begin 1 setjobtimeout end\n", "timeout", 15, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tess_test::ScopedEnv limit("OSTRELPSJOBSECS",
                                         c.hostLimit ? std::optional<std::string>(c.hostLimit) : std::nullopt);
        tess_test::TempDir temp;
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
        const Clock::time_point start = Clock::now();
        const bool host = std::string(c.error) == "interrupt";
        load.status_reply = [&](int code) {
            return host && code == 3 && Clock::now() - start > std::chrono::milliseconds(300) ? 1 : 0;
        };
        EXPECT_EQ(load.Input(std::string(c.setup) + "{ } loop\n"), 5) << load.err;
        const Clock::time_point returned = Clock::now();
        const Clock::time_point from = host ? load.abort_time : start;
        if (host) {
            ASSERT_TRUE(load.aborted);
        }
        EXPECT_LT(std::chrono::duration<double>(returned - from).count(), c.within);
        EXPECT_TRUE(Contains(load.err, c.error)) << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        load.status_reply = nullptr;
        ExpectNextJobRips(load);
    }
}

// The job's time limit holds while the library renders its page: a page whose
// rendering takes far longer (two thousand page-sized fills at 600 dpi; four
// hundred came to render within the limit on a quiet machine) ends with the
// timeout error soon after the limit, and the next job rips.
TEST(KelvIsolation, PageRenderingEndsAtTheJobsTimeLimit) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 600)), 0) << load.out << load.err;
    std::string job =
        gsbridge_test::PostScriptProlog(1440, 1440, 1, 1, 0, 0) + "statusdict begin 1 setjobtimeout end\n";
    for (int i = 0; i < 2000; ++i)
        job += std::to_string(i % 4 * 0.25) + " 0.5 0.3 0.1 setcmykcolor 0 0 1440 1440 rectfill\n";
    job += "showpage\n";
    const size_t streams = load.streams.size();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(load.Input(job), 5) << load.err;
    // A hang bound; the time from the limit to the return is bench/cancel-latency.sh's.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 25);
    EXPECT_TRUE(Contains(load.err, "timeout")) << load.err;
    // The page was cut short: none of its plates was handed over whole.
    for (size_t s = streams; s < load.streams.size(); ++s) {
        EXPECT_FALSE(load.streams[s].closed && load.streams[s].received == load.streams[s].lines);
    }
    EXPECT_EQ(load.EndJob(), 0);
    load.statuses.clear();
    const size_t before = load.streams.size();
    EXPECT_EQ(load.Input(gsbridge_test::PostScriptProlog(144, 144, 1, 1, 0, 0) + kPage), 0) << load.out << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    EXPECT_EQ(load.streams.size(), before + 1) << load.err;
    EXPECT_EQ(std::find(load.statuses.begin(), load.statuses.end(), 5), load.statuses.end());
}

// Two loads in two processes with one configured temporary folder: each gets
// its own pages (their sizes tell them apart), and neither leaves anything behind
// but the folder made for its host's next job.
TEST(KelvIsolation, TwoLoadsWithOneFolderKeepTheirPagesApart) {
    tess_test::TempDir temp;
    auto run = [&temp](int size) {
        KelvLoad load;
        if (!load.ok() || load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)) != 0) return false;
        std::string job = gsbridge_test::PostScriptProlog(size, size, 1, 1, 0, 0);
        for (int page = 0; page < 6; ++page) job += kPage;
        if (load.Input(job) != 0 || load.EndJob() != 0) return false;
        load.Finish();
        if (load.streams.size() != 6) return false;
        for (const kelv_test::StreamRecord& stream : load.streams) {
            if (stream.lines != size || stream.received != size || !stream.closed) return false;
        }
        return true;
    };
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(run(144) ? 0 : 1);
    EXPECT_TRUE(run(216));
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other load got pages not its own";
    EXPECT_TRUE(FoldersLeft(temp.path()).empty());
}

// A job that tries to write, delete and rename files in the configured folder
// and in $TMPDIR, with a planted link where a page file might go, changes
// nothing there; its own folder is private while the load runs and gone after,
// as is the folder made for the next job (which stays for that job).
TEST(KelvIsolation, NothingOutsideThePrivateFolderIsWrittenOrDeleted) {
    tess_test::TempDir configured, scratch, elsewhere;
    const char* saved = std::getenv("TMPDIR");
    const std::string savedTmpdir = saved != nullptr ? saved : "";
    setenv("TMPDIR", scratch.path().c_str(), 1);
    std::ofstream(elsewhere.file("victim.txt")) << "victim";
    for (const tess_test::TempDir* folder : {&configured, &scratch}) {
        std::ofstream(folder->file("keep.txt")) << "keep";
        fs::create_symlink(elsewhere.file("victim.txt"), folder->file("qbxpage1.pdf"));
    }
    const auto configuredBefore = Snapshot(configured.path());
    const auto scratchBefore = Snapshot(scratch.path());
    const auto elsewhereBefore = Snapshot(elsewhere.path());
    {
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        ASSERT_EQ(load.Start(KelvLoad::BandRecord(configured.path().c_str(), 72)), 0) << load.out << load.err;
        const std::vector<std::string> privateFolders = PrivateFolders(configured.path());
        ASSERT_GE(privateFolders.size(), 1u);
        ASSERT_LE(privateFolders.size(), 2u);
        for (const std::string& folder : privateFolders) {
            struct stat info;
            ASSERT_EQ(stat(folder.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
        }
        std::string job;
        for (const tess_test::TempDir* folder : {&configured, &scratch, &elsewhere}) {
            const std::string f = folder->path();
            for (const std::string& attempt :
                 {"(" + f + "/new.txt) (w) file (x) writestring", "(" + f + "/keep.txt) deletefile",
                  "(" + f + "/keep.txt) (" + f + "/moved.txt) renamefile",
                  "(" + f + "/qbxpage1.pdf) (w) file closefile", "(" + f + "/victim.txt) (w) file closefile",
                  "(" + f + "/qbxpage1.pdf) deletefile"}) {
                job += "{ " + attempt + " } stopped { (refused\\n) print } { (done\\n) print } ifelse clear\n";
            }
        }
        // Pages with an image that the writer keeps in scratch files while it writes.
        job += gsbridge_test::PostScriptProlog(144, 144, 1, 1, 0, 0) +
               "gsave 144 144 scale 64 64 8 [64 0 0 64 0 0] { 4096 string } image grestore\n" + kPage + kPage;
        EXPECT_EQ(load.Input(job), 0) << load.out << load.err;
        EXPECT_EQ(load.EndJob(), 0);
        EXPECT_FALSE(Contains(load.out, "done")) << load.out;
        EXPECT_EQ(load.streams.size(), 2u) << load.out << load.err;
        load.Finish();
    }
    if (saved != nullptr) setenv("TMPDIR", savedTmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_TRUE(FoldersLeft(configured.path()).empty());
    EXPECT_EQ(Snapshot(configured.path(), NextJobsFolder()), configuredBefore);
    EXPECT_EQ(Snapshot(scratch.path()), scratchBefore);
    EXPECT_EQ(Snapshot(elsewhere.path()), elsewhereBefore);
}

// The request procedure cannot be pulled out of the page device; a job that
// announces a page itself before the page is written fails, alone: the next job
// rips. A job that puts another device in place of the writer fails too.
TEST(KelvIsolation, ForgedRequestsAndDeviceSwitchesFailOnlyTheirJob) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    const std::string prolog = gsbridge_test::PostScriptProlog(144, 144, 1, 1, 0, 0);

    EXPECT_EQ(load.Input(prolog + "currentpagedevice /BeginPage get 0 get\n"), 5);
    EXPECT_TRUE(Contains(load.err, "invalidaccess")) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ExpectNextJobRips(load);

    struct Case {
        const char* name;
        const char* job;
        const char* error;
        bool page;  // the job ends with a page
    };
    const Case cases[] = {
        {"forged page", "0 0 1 0 setcmykcolor 0 0 72 72 rectfill 5 currentpagedevice /BeginPage get exec\n",
         "announced page", true},
        {"selectdevice", "/bbox selectdevice\n", "invalidaccess", true},
        {"systemdict setdevice", "/nullpage finddevice systemdict /setdevice get exec\n", "configurationerror", true},
        // The job's end finds the other device: the job fails, the next job gets a new interpreter.
        {"systemdict setdevice, no page", "/nullpage finddevice systemdict /setdevice get exec\n", "configurationerror",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load.err.clear();
        load.statuses.clear();
        const size_t pages = load.streams.size();
        load.Input(prolog + c.job + (c.page ? kPage : ""));
        EXPECT_EQ(load.EndJob(), 0);
        EXPECT_NE(std::find(load.statuses.begin(), load.statuses.end(), 5), load.statuses.end());
        EXPECT_TRUE(Contains(load.err, c.error)) << load.err;
        EXPECT_EQ(load.streams.size(), pages);
        ExpectNextJobRips(load);
    }
}

// Ghostscript's memory ends at the configured size: a job that keeps
// allocating gets VMerror, and the next job rips.
TEST(KelvIsolation, EndlessAllocationGetsVMerrorAtTheConfiguredSize) {
    setenv("OSTRELPSMALLOCPGS", "30000", 1);  // 30000 pages of 4 KiB: 117 MiB
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
    unsetenv("OSTRELPSMALLOCPGS");
    EXPECT_EQ(load.Input("{ 1048576 string } loop\n"), 5);
    EXPECT_TRUE(Contains(load.err, "VMerror")) << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ExpectNextJobRips(load);
}

// Fifty loads, each starting its interpreter, ripping a page and unloading, in
// one process: no descriptor, child process, folder or memory is left behind but
// the next job's interpreter and its folder.
TEST(KelvIsolation, FiftyLoadsLeaveNothingBehind) {
    tess_test::TempDir temp;
    auto one = [&temp] {
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
        ExpectNextJobRips(load);
        EXPECT_EQ(load.Finish(), 0);
    };
    for (int i = 0; i < 5; ++i) one();
    const int descriptors = OpenDescriptors();
    const long resident = ResidentKiB();
    const pid_t spawner = kelv_test::SpawnerOf(getpid());
    ASSERT_GT(spawner, 0);
    for (int i = 0; i < 45; ++i) one();
    EXPECT_EQ(OpenDescriptors(), descriptors);
#if !defined(TESS_ADDRESS_SANITIZER)  // the sanitizer holds freed memory back on purpose
    EXPECT_LT(ResidentKiB() - resident, 16 * 1024) << "resident memory grew";
#else
    (void)resident;
#endif
    // The spawner stays for the next load; nothing else does.
    EXPECT_EQ(kelv_test::ChildrenOf(getpid()), std::vector<pid_t>{spawner}) << "a child process is left";
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), 0) << "a child process is left uncollected";
    EXPECT_TRUE(kelv_test::JobInterpretersOf(spawner, 0).empty()) << "a job's interpreter is left";
    EXPECT_LE(kelv_test::ChildrenOf(spawner).size(), 1u) << "more than the next job's interpreter waits";
    EXPECT_TRUE(FoldersLeft(temp.path()).empty());
}

// A program's first load makes nothing ahead (it may be its only one); a later
// one makes the next job's folder, which goes with the program, whether it ends
// or is killed.
TEST(KelvIsolation, TheNextJobsFolderGoesWithTheProgram) {
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "ended");
        tess_test::TempDir temp;
        const kelv_test::ForkedHost host = kelv_test::ForkHost([&](int report) {
            for (int loads = 0; loads < 2; ++loads) {
                {
                    KelvLoad load;
                    if (!load.ok() || load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)) != 0) return 1;
                    load.Finish();
                }
                if (loads == 0 && !PrivateFolders(temp.path()).empty()) return 2;
            }
            // The folder made for the next job is there, under the configured one.
            if (!kelv_test::WaitFor([&] { return NextJobsFolder().rfind(temp.path() + "/", 0) == 0; },
                                    std::chrono::seconds(10)))
                return 1;
            if (write(report, "r", 1) != 1) return 1;
            if (killed) pause();
            return 0;
        });
        ASSERT_GT(host.pid, 0);
        char ready = 0;
        const bool reported = read(host.report, &ready, 1) == 1;
        close(host.report);
        if (killed) kill(host.pid, SIGKILL);
        int status = 0;
        waitpid(host.pid, &status, 0);
        ASSERT_TRUE(reported) << "the first load left a folder: " << (WIFEXITED(status) && WEXITSTATUS(status) == 2);
        EXPECT_TRUE(kelv_test::WaitFor([&] { return PrivateFolders(temp.path()).empty(); }, std::chrono::seconds(10)))
            << "the next job's folder outlived the program";
    }
}

// A host killed while its job works leaves nothing of the job on disk: the
// spawner, which outlives it, ends the job and removes its folder, whether the
// host started the job's interpreter itself (its first load) or the spawner
// forked it (a later load).
TEST(KelvIsolation, AKilledHostsJobLeavesNoFolderBehind) {
    const std::string job = gsbridge_test::PostScriptProlog(144, 144, 1, 1, 0, 0) +
                            "null (w) .tempfile exch pop dup (scratch) writestring flushfile { } loop\n";
    for (const int loadsBefore : {0, 1}) {
        SCOPED_TRACE(loadsBefore == 0 ? "the host's first job" : "a job the spawner forked");
        tess_test::TempDir temp;
        const kelv_test::ForkedHost host = kelv_test::ForkHost([&](int) {
            for (int loads = 0; loads < loadsBefore; ++loads) {
                KelvLoad load;
                if (!load.ok() || load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)) != 0) return 1;
                load.Finish();
            }
            KelvLoad load;
            if (!load.ok() || load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)) != 0) return 1;
            load.Input(job);
            return 0;
        });
        ASSERT_GT(host.pid, 0);
        close(host.report);
        // The job has written its scratch file into its folder.
        const bool working = kelv_test::WaitFor(
            [&] {
                for (const std::string& folder : PrivateFolders(temp.path())) {
                    std::error_code error;
                    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
                        if (it->is_regular_file(error) && it->file_size(error) > 0) return true;
                }
                return false;
            },
            std::chrono::seconds(60));
        kill(host.pid, SIGKILL);
        waitpid(host.pid, nullptr, 0);
        ASSERT_TRUE(working) << "the job did not start";
        EXPECT_TRUE(kelv_test::WaitFor([&] { return PrivateFolders(temp.path()).empty(); }, std::chrono::seconds(10)))
            << "the killed host's job left its folder";
    }
}

// Every job, of one load or the next, gets an interpreter process of its own,
// forked from the one spawner; what a job writes into its interpreter's memory,
// global or local, the next job does not see.
TEST(KelvIsolation, EveryJobGetsAFreshInterpreterThatEarlierJobsLeftUnchanged) {
    tess_test::TempDir temp;
    const std::string job = gsbridge_test::PostScriptProlog(144, 144, 1, 1, 0, 0) +
                            "(global:) print globaldict /kelvmark known { (changed) } { (clean) } ifelse =\n"
                            "(local:) print userdict /kelvmark known { (changed) } { (clean) } ifelse =\n"
                            "currentglobal true setglobal globaldict /kelvmark 1 put setglobal\n"
                            "userdict /kelvmark 1 put\n" +
                            kPage;
    std::set<pid_t> interpreters;
    std::set<pid_t> spawners;
    for (int loads = 0; loads < 3; ++loads) {
        KelvLoad load;
        ASSERT_TRUE(load.ok());
        ASSERT_EQ(load.Start(KelvLoad::BandRecord(temp.path().c_str(), 72)), 0) << load.out << load.err;
        for (int jobs = 0; jobs < 2; ++jobs) {
            EXPECT_EQ(load.Input(job), 0) << load.out << load.err;
            // The job's interpreter runs until the next job or the load's end.
            const pid_t spawner = kelv_test::SpawnerOf(getpid());
            spawners.insert(spawner);
            const std::vector<pid_t> running = kelv_test::JobInterpretersOf(spawner, 1);
            ASSERT_EQ(running.size(), 1u);
            EXPECT_TRUE(interpreters.insert(running[0]).second) << "an interpreter ran a second job";
            EXPECT_EQ(load.EndJob(), 0);
        }
        EXPECT_EQ(load.Finish(), 0);
        for (const char* found : {"global:clean", "local:clean"})
            EXPECT_EQ(Occurrences(load.out, found), 2) << load.out;
        EXPECT_FALSE(Contains(load.out, "changed")) << load.out;
    }
    EXPECT_EQ(interpreters.size(), 6u);
    EXPECT_EQ(spawners.size(), 1u);
    EXPECT_EQ(spawners.count(-1), 0u);
}

}  // namespace
