// The interpreter's start-up taken ahead: job interpreters forked from one
// spawner, each a process of its own that goes with the host.
#include "riplib/kit/gsbridge/GsSpawner.h"

#include <ghostscript/iapi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/riplib/kit/gsbridge/GsTestHost.h"
#include "tests/riplib/library/KelvProcesses.h"
#include "tests/support/TempDir.h"

namespace {

using gsbridge::GsFrameType;
using gsbridge::GsJobRights;
using gsbridge::GsProcess;
using gsbridge::GsSpawner;

// Ghostscript's start-up on the null device, each argument ended by NUL.
const std::string kInitArgs = [] {
    std::string payload;
    for (const char* arg : {"kelv3nt", "-q", "-dSAFER", "-dNOPAUSE", "-sDEVICE=nullpage"})
        payload += arg + std::string(1, '\0');
    return payload;
}();

// The library's own start-up files.
const gsbridge::GsPreparation kPreparation = gsbridge::PreparationFor({{"%lib%", TESS_RIPLIB_DIR "/lib/"}});

// A wait that ends long after the few milliseconds a process takes to go.
bool GoneWithin(pid_t pid, std::chrono::seconds limit) {
    return kelv_test::WaitFor([pid] { return !kelv_test::Alive(pid); }, limit);
}

TEST(GsSpawner, OutlivesTheThreadThatStartedItAndForksAFreshInterpreterPerJob) {
    std::string error;
    GsSpawner* spawner = nullptr;
    // A host's jobs run on threads that end: the spawner stays.
    std::thread([&] { spawner = GsSpawner::For(TESS_GS_INTERPRETER, kInitArgs, kPreparation, error); }).join();
    ASSERT_NE(spawner, nullptr) << error;
    const pid_t first = spawner->pid();
    tess_test::TempDir temp;
    const GsJobRights rights{temp.path(), 0, 0};
    std::set<pid_t> jobs;
    for (int i = 0; i < 3; ++i) {
        GsProcess job;
        ASSERT_TRUE(spawner->Spawn(rights, job, error)) << error;
        jobs.insert(job.pid());
        // Ghostscript has started in it, the kit's procedures are made and the
        // resident fonts loaded: it runs PostScript at once.
        std::string out;
        GsProcess::Events events;
        events.out = [&out](std::string_view text) { out += text; };
        int code = -1;
        ASSERT_EQ(job.Call(GsFrameType::RunString, "userdict /qbxjob known = FontDirectory /Helvetica known = flush",
                           events, code),
                  GsProcess::Outcome::Done);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, "true\ntrue\n");
        const pid_t pid = job.pid();
        job.Kill();
        EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10)));
    }
    EXPECT_EQ(jobs.size(), 3u);
    EXPECT_TRUE(kelv_test::JobInterpretersOf(first, 0).empty()) << "a job's interpreter was left";
    // The next job's interpreter waits, forked ahead; it is none of the jobs'.
    const std::vector<pid_t> spare = kelv_test::ChildrenOf(first);
    ASSERT_EQ(spare.size(), 1u);
    EXPECT_EQ(jobs.count(spare[0]), 0u);
    ASSERT_EQ(GsSpawner::For(TESS_GS_INTERPRETER, kInitArgs, kPreparation, error), spawner);
    EXPECT_EQ(spawner->pid(), first);
}

// A copy of the library's start-up files in `folder`, its kit's procedures
// replaced by `procedures` where given, and the preparation that reads them.
gsbridge::GsPreparation LibraryCopy(const std::string& folder, const char* procedures) {
    std::filesystem::create_directories(folder);
    for (const char* name : {"init.ps", "kitprocs.ps"})
        std::filesystem::copy_file(TESS_RIPLIB_DIR "/lib/" + std::string(name), folder + "/" + name);
    if (procedures != nullptr) std::ofstream(folder + "/kitprocs.ps", std::ios::trunc) << procedures;
    return gsbridge::PreparationFor({{"%lib%", folder + "/"}});
}

// Ghostscript's resource folders as an interpreter started on its own reports them.
std::vector<std::string> ResourcesOfAStartedInterpreter(const std::string& folder) {
    std::string error;
    GsProcess interpreter;
    int code = -1;
    if (!interpreter.Start({TESS_GS_INTERPRETER, {folder, 0, 0}}, error) ||
        interpreter.Call(GsFrameType::InitArgs, kInitArgs, GsProcess::Events(), code) != GsProcess::Outcome::Done ||
        code < 0)
        return {};
    return gsbridge::ResourceFolders([&](GsFrameType type, std::string_view payload, std::string* out) {
        GsProcess::Events events;
        if (out != nullptr) events.out = [out](std::string_view text) { out->append(text); };
        int result = 0;
        return interpreter.Call(type, payload, events, result) == GsProcess::Outcome::Done ? result
                                                                                           : gsbridge::kCommandLost;
    });
}

// A spawner started without its start-up makes it on its own once given it; a
// job waits for it meanwhile, and the host's cancel ends that wait, and the
// spawner with it. A spawner whose start-up failed, or that never got one,
// forks nothing: it ends when asked for a job.
TEST(GsSpawner, MakesItsStartUpOnItsOwnOnceGivenIt) {
    struct Case {
        const char* name;
        const char* procedures;  // the kit's procedures; null: the library's
        bool startUp;            // given its start-up
        bool cancel;             // the host cancels the wait
        const char* error;       // why no job came; null: one did
    };
    const Case cases[] = {
        {"its start-up", nullptr, true, false, nullptr},
        {"a start-up that does not end, the wait cancelled", "{} loop\n", true, true, "cancelled"},
        {"a start-up that fails", "nosuchoperator\n", true, false, "exited with code 5"},
        {"no start-up", nullptr, false, false, "exited with code 5"},
    };
    tess_test::TempDir temp;
    const std::vector<std::string> resources = ResourcesOfAStartedInterpreter(temp.path());
    ASSERT_FALSE(resources.empty());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's own copy of the library: a spawner of its own.
        const gsbridge::GsPreparation preparation = LibraryCopy(temp.file("lib" + std::to_string(++n)), c.procedures);
        std::string error;
        GsSpawner* spawner = GsSpawner::Start(TESS_GS_INTERPRETER, kInitArgs, preparation, error);
        ASSERT_NE(spawner, nullptr) << error;
        const pid_t pid = spawner->pid();
        if (c.startUp) {
            ASSERT_TRUE(spawner->StartUp(kInitArgs, preparation, resources, error)) << error;
        }
        GsProcess job;
        int polls = 0;
        const bool spawned =
            spawner->Spawn({temp.path(), 0, 0}, job, error, {}, [&] { return c.cancel && ++polls > 3; });
        if (c.error != nullptr) {
            EXPECT_FALSE(spawned);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10))) << "the spawner was left";
            continue;
        }
        ASSERT_TRUE(spawned) << error;
        std::string out;
        GsProcess::Events events;
        events.out = [&out](std::string_view text) { out += text; };
        int code = -1;
        ASSERT_EQ(job.Call(GsFrameType::RunString, "userdict /qbxjob known = FontDirectory /Helvetica known = flush",
                           events, code),
                  GsProcess::Outcome::Done);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, "true\ntrue\n");
        spawner->Stop();
        EXPECT_TRUE(GoneWithin(pid, std::chrono::seconds(10)));
    }
}

// A host that ends while its spawner makes its start-up ends the spawner at
// once, not after a start-up made for no one (here one that would never end).
TEST(GsSpawner, EndsWithTheHostWhileItMakesItsStartUp) {
    tess_test::TempDir temp;
    const std::vector<std::string> resources = ResourcesOfAStartedInterpreter(temp.path());
    ASSERT_FALSE(resources.empty());
    const gsbridge::GsPreparation preparation = LibraryCopy(temp.file("lib"), "{} loop\n");
    const kelv_test::ForkedHost host = kelv_test::ForkHost([&](int report) {
        std::string error;
        GsSpawner* spawner = GsSpawner::Start(TESS_GS_INTERPRETER, kInitArgs, preparation, error);
        if (spawner == nullptr || !spawner->StartUp(kInitArgs, preparation, resources, error)) return 1;
        const pid_t pid = spawner->pid();
        return write(report, &pid, sizeof pid) == sizeof pid ? 0 : 1;
    });
    ASSERT_GT(host.pid, 0);
    pid_t spawner = -1;
    const bool reported = read(host.report, &spawner, sizeof spawner) == sizeof spawner;
    close(host.report);
    int status = -1;
    waitpid(host.pid, &status, 0);
    ASSERT_TRUE(reported);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(GoneWithin(spawner, std::chrono::seconds(10))) << "the spawner outlived its host";
    if (spawner > 0 && kelv_test::Alive(spawner)) kill(spawner, SIGKILL);  // it would loop for ever
}

// A host's first job goes to an interpreter the host starts itself, beside a
// spawner that waits for its start-up until that job is done (a host of one
// job never waits for it, nor shares a processor with it); the next job is
// forked from that spawner.
TEST(GsSpawner, AHostsFirstJobHasAnInterpreterOfItsOwnAndTheNextIsForked) {
    const char* const failures[] = {
        "",
        "the first load did not start",
        "not the job's interpreter and a waiting spawner beside it",
        "the first job did not rip",
        "the first job's interpreter outlived its load",
        "the second job did not come from the spawner",
        "the second job did not rip",
    };
    const std::string page = "0 0 1 0 setcmykcolor 72 72 144 144 rectfill showpage\n";
    const kelv_test::ForkedHost host = kelv_test::ForkHost([&](int) {
        pid_t first = -1, spawner = -1;
        {
            gsbridge_test::GsTestHost load;
            if (load.Start() != gsbridge::GsResult::Ok) return 1;
            std::vector<pid_t> interpreters = kelv_test::ChildrenOf(::getpid());
            std::erase_if(interpreters, [](pid_t pid) { return kelv_test::ProgramOf(pid) != "kelv3nt-gs"; });
            for (pid_t pid : interpreters) (kelv_test::WorkingFolderOf(pid) == "/" ? spawner : first) = pid;
            if (interpreters.size() != 2 || first < 0 || spawner < 0 || !kelv_test::ChildrenOf(spawner).empty())
                return 2;
            if (load.Feed(page) != gsbridge::GsResult::Ok || load.bridge.EndJob() != gsbridge::GsResult::Ok ||
                load.pages.size() != 1)
                return 3;
            load.bridge.Shutdown();
        }
        if (kelv_test::Alive(first)) return 4;
        gsbridge_test::GsTestHost load;
        if (load.Start() != gsbridge::GsResult::Ok) return 5;
        const std::vector<pid_t> jobs = kelv_test::JobInterpretersOf(spawner, 1);
        if (jobs.size() != 1 || jobs[0] == first) return 5;
        if (load.Feed(page) != gsbridge::GsResult::Ok || load.bridge.EndJob() != gsbridge::GsResult::Ok ||
            load.pages.size() != 1)
            return 6;
        return 0;
    });
    ASSERT_GT(host.pid, 0);
    close(host.report);
    int status = -1;
    waitpid(host.pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code, 0) << (code > 0 && code < 7 ? failures[code] : "the host failed");
}

// The control paths of a job's folder, then the set-up's last command.
gsbridge::GsJobSetup SetupIn(const std::string& folder, const std::string& key, const std::string& last) {
    gsbridge::GsJobSetup setup{folder, key, {}};
    for (int type : {GS_PERMIT_FILE_READING, GS_PERMIT_FILE_WRITING, GS_PERMIT_FILE_CONTROL})
        setup.commands.push_back({GsFrameType::AddPath, gsbridge::EncodeInt(type) + folder + "/*"});
    setup.commands.push_back({GsFrameType::RunString, last});
    return setup;
}

// A line of a process's limits.
std::string Limit(pid_t pid, const std::string& name) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    for (std::string line; std::getline(limits, line);) {
        if (line.rfind(name, 0) == 0) return line;
    }
    return {};
}

// The next job's spare makes the set-up it was given in a folder made for it
// (0700), where it waits; it takes a job only for the key its set-up was made
// with, and then that folder is the job's, with the job's limits. A spare made
// for another set-up, or whose set-up failed, is ended and its folder removed.
TEST(GsSpawner, TheNextJobsSpareMakesItsSetUpAheadInAFolderOfItsOwn) {
    struct Case {
        const char* name;
        const char* last;  // what the set-up's last command does after writing its file
        const char* key;   // the key the job is taken with
        bool fails;        // the set-up fails
    };
    const Case cases[] = {
        {"its own set-up", "", "k1", false},
        {"another set-up", "", "k2", false},
        {"a set-up that fails", " nosuchoperator", "k1", true},
    };
    std::string error;
    GsSpawner* spawner = GsSpawner::For(TESS_GS_INTERPRETER, kInitArgs, kPreparation, error);
    ASSERT_NE(spawner, nullptr) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tess_test::TempDir temp;
        const std::string folder = temp.file("kelv3nt-next");
        const std::string made = folder + "/made";
        {
            GsProcess job;
            const std::string last = "(" + made + ") (w) file dup (set up) writestring closefile" + c.last;
            ASSERT_TRUE(spawner->Spawn({temp.path(), 0, 0}, job, error, SetupIn(folder, "k1", last))) << error;
        }
        // The spare is at its set-up's end once its file is there.
        kelv_test::WaitFor([&] { return std::filesystem::exists(made); }, std::chrono::seconds(10));
        struct stat info;
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // The spare of this set-up is the child in its folder: the last case's spare, killed, may
        // still run for a moment under the spare's name.
        pid_t spare = -1;
        for (pid_t child : kelv_test::ChildrenOf(spawner->pid()))
            if (kelv_test::WorkingFolderOf(child) == folder) spare = child;
        if (c.fails) {
            EXPECT_TRUE(spare <= 0 || GoneWithin(spare, std::chrono::seconds(10)));
        }
        GsProcess job;
        std::string taken;
        const GsJobRights rights{temp.path() + "/stand-in", 0, 1 << 20};
        ASSERT_NE(spawner->Take(c.key, rights, {}, job, taken, error), GsSpawner::Taken::Failed) << error;
        if (c.fails || c.key != std::string("k1")) {
            EXPECT_TRUE(taken.empty());
            EXPECT_FALSE(job.running());
            EXPECT_FALSE(std::filesystem::exists(folder)) << "the spare's folder was left";
            continue;
        }
        ASSERT_TRUE(job.running());
        EXPECT_EQ(taken, folder);
        EXPECT_EQ(job.pid(), spare);
        std::string out;
        GsProcess::Events events;
        events.out = [&out](std::string_view text) { out += text; };
        int code = -1;
        ASSERT_EQ(
            job.Call(GsFrameType::RunString, "(" + made + ") (r) file 16 string readstring pop = flush", events, code),
            GsProcess::Outcome::Done);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, "set up\n");
        // The job's rights were entered before its first command was read.
        EXPECT_EQ(kelv_test::WorkingFolderOf(job.pid()), folder);
        EXPECT_NE(Limit(job.pid(), "Max file size").find("1048576"), std::string::npos) << Limit(job.pid(), "Max file");
    }
}

// Ghostscript reads its standard input a byte per call; the interpreter asks
// the library for a piece at a time, whatever Ghostscript takes of it, so a
// reply line costs one exchange. Lines longer than a piece come whole, and the
// end of what the library has is the end of the file, for a started
// interpreter as for a forked one.
TEST(GsInterpreter, ReadsItsStandardInputInPiecesNotByteByByte) {
    tess_test::TempDir temp;
    const GsJobRights rights{temp.path(), 0, 0};
    const std::string longLine(150000, 'x');
    struct Case {
        const char* name;
        std::string given;  // what the library has for the interpreter
        const char* read;   // the PostScript that reads it, printing what it got
        std::string printed;
        size_t mostExchanges;
    };
    const Case cases[] = {
        {"a reply line", "0 true\n", "f 64 string readline pop print (|) print f read =", "0 true|false\n", 2},
        {"a line longer than a piece", longLine + "\n", "f 200000 string readline pop length =", "150000\n", 4},
        {"nothing", "", "f read =", "false\n", 1},
    };
    for (bool forked : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (forked ? ", forked" : ", started"));
            std::string error;
            GsProcess job;
            if (forked) {
                GsSpawner* spawner = GsSpawner::For(TESS_GS_INTERPRETER, kInitArgs, kPreparation, error);
                ASSERT_NE(spawner, nullptr) << error;
                ASSERT_TRUE(spawner->Spawn(rights, job, error)) << error;
            } else {
                ASSERT_TRUE(job.Start({TESS_GS_INTERPRETER, rights}, error)) << error;
                int code = -1;
                ASSERT_EQ(job.Call(GsFrameType::InitArgs, kInitArgs, GsProcess::Events(), code),
                          GsProcess::Outcome::Done);
                ASSERT_EQ(code, 0);
            }
            std::string given = c.given, out;
            size_t exchanges = 0;
            GsProcess::Events events;
            events.out = [&out](std::string_view text) { out += text; };
            events.stdinWanted = [&](size_t max) {
                ++exchanges;
                std::string piece = given.substr(0, max);
                given.erase(0, piece.size());
                return piece;
            };
            int code = -1;
            ASSERT_EQ(job.Call(GsFrameType::RunString, std::string("/f (%stdin) (r) file def ") + c.read + " flush",
                               events, code),
                      GsProcess::Outcome::Done);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(out, c.printed);
            EXPECT_LE(exchanges, c.mostExchanges);
        }
    }
}

// A killed host leaves neither its spawner nor a job's interpreter busy in a
// loop without I/O, nor the spare made for the next job, nor its folder.
TEST(GsSpawner, EndsWithTheHostAndTakesABusyJobWithIt) {
    tess_test::TempDir temp;
    const std::string folder = temp.file("kelv3nt-next");
    const kelv_test::ForkedHost host = kelv_test::ForkHost([&](int report) {
        std::string error;
        GsSpawner* spawner = GsSpawner::For(TESS_GS_INTERPRETER, kInitArgs, {}, error);
        GsProcess job;
        if (spawner == nullptr || !spawner->Spawn({temp.path(), 0, 0}, job, error, SetupIn(folder, "k", ""))) return 1;
        if (!kelv_test::WaitFor([&] { return kelv_test::SpareFolderOf(spawner->pid()) == folder; },
                                std::chrono::seconds(10)))
            return 1;
        const pid_t pids[2] = {spawner->pid(), job.pid()};
        if (write(report, pids, sizeof pids) != sizeof pids) return 1;
        int code = 0;
        job.Call(GsFrameType::RunString, "{} loop", GsProcess::Events(), code);
        return 1;
    });
    ASSERT_GT(host.pid, 0);
    pid_t pids[2] = {-1, -1};
    const bool reported = read(host.report, pids, sizeof pids) == sizeof pids;
    close(host.report);
    kill(host.pid, SIGKILL);
    waitpid(host.pid, nullptr, 0);
    ASSERT_TRUE(reported);
    EXPECT_TRUE(GoneWithin(pids[0], std::chrono::seconds(10))) << "the spawner outlived its host";
    EXPECT_TRUE(GoneWithin(pids[1], std::chrono::seconds(10))) << "the job's interpreter outlived its host";
    EXPECT_FALSE(std::filesystem::exists(folder)) << "the next job's folder outlived the host";
}

// A call whose channel was closed under it (the host's own objects ending at its
// exit) ends as a lost process, rather than waiting on a descriptor that is never
// ready again. The alarm ends a test that would wait for ever.
TEST(GsProcess, ACallOnAClosedChannelEndsAsALostProcess) {
    int channel[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
    const kelv_test::ForkedHost child = kelv_test::ForkHost([](int) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::pause();
        return 0;
    });
    ASSERT_GT(child.pid, 0);
    ::close(child.report);
    GsProcess process;
    process.Adopt(child.pid, channel[0], channel[0]);
    ::close(channel[0]);
    ::alarm(60);
    int code = 0;
    EXPECT_EQ(process.Call(GsFrameType::Quit, {}, {}, code), GsProcess::Outcome::Died);
    ::alarm(0);
    EXPECT_FALSE(process.running());
    EXPECT_FALSE(kelv_test::Alive(child.pid));
    ::close(channel[1]);
}

// A command to an interpreter that has gone ends as a lost process, and a
// start-up sent to a spawner that has gone fails: the write to the closed
// channel does not end the host (SIGPIPE).
TEST(GsProcess, ACommandToAProcessThatHasGoneEndsAsALostOne) {
    const std::string large(1 << 20, ' ');
    const kelv_test::ForkedHost host = kelv_test::ForkHost([&](int) {
        tess_test::TempDir temp;
        std::string error;
        GsProcess process;
        // A program that ends at once, reading nothing.
        if (!process.Start({"/bin/true", {temp.path(), 0, 0}}, error)) return 1;
        if (!kelv_test::WaitFor([&] { return !kelv_test::Alive(process.pid()); }, std::chrono::seconds(10))) return 1;
        int code = 0;
        if (process.Call(GsFrameType::RunString, large, GsProcess::Events(), code) != GsProcess::Outcome::Died)
            return 2;
        GsSpawner* spawner = GsSpawner::Start("/bin/true", kInitArgs, kPreparation, error);
        if (spawner == nullptr) return 3;
        const pid_t pid = spawner->pid();
        if (!kelv_test::WaitFor([&] { return !kelv_test::Alive(pid); }, std::chrono::seconds(10))) return 3;
        if (spawner->StartUp(kInitArgs, kPreparation, {"/"}, error)) return 4;
        return 0;
    });
    ASSERT_GT(host.pid, 0);
    close(host.report);
    int status = -1;
    waitpid(host.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the host was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

}  // namespace
