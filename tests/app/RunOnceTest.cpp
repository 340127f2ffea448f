// The unattended run of the real program (offscreen, the real libkelv3nt.so, a print file as the
// printer): a file on its command line is queued, ripped and printed, the program says where the
// ripped raster file and the print file are and quits with the job's result; a file that cannot
// be ripped gives a clear message, status 1 and leaves no file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/RunOnce.h"
#include "core/options/QBXOptsDb.h"
#include "core/ui/CInstanceChecker.h"
#include "printers/models/PrintFileValidator.h"
#include "tests/app/ProgramSettings.h"
#include "tests/printers/models/StreamDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"
#include "tests/tools/fakeprinter/FakePtyPrinter.h"

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text after "label: " on the first line that starts with it; empty when none does.
std::string LineValue(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(label + ": ", 0) == 0) return line.substr(label.size() + 2);
    return "";
}

// Whether a process of that name (as the kernel shortens it) has parent as its parent.
bool HasChildNamed(pid_t parent, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string number = entry.path().filename().string();
        if (number.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat;
        try {
            stat = ReadFile(entry.path().string() + "/stat");
        } catch (const std::ios_base::failure&) {
            continue;  // the process ended while it was being read
        }
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            stat.substr(open + 1, close - open - 1) == name)
            return true;
    }
    return false;
}

// A connection to the program's single-instance socket that says nothing.
int SilentPeer(const std::string& socketPath) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class UnattendedRun : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* d : {"runtime", "tmp", "out"}) ::mkdir(dir.file(d).c_str(), 0700);
        ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "file",
                                                 printFile),
                  0);
    }

    // Runs the program on input; its exit status (-1 when it had to be killed).
    int Run(const std::string& input) { return Wait(Start({"--run-once", input})); }
    // Starts the program with the arguments, its standard output into the test's folder.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& out = "stdout.txt") {
        std::vector<std::string> env = {"QPMResDir=" + dir.path(),           "XDG_RUNTIME_DIR=" + dir.file("runtime"),
                                        "TESSALINE_REGISTRY_DB=" + registry, "CUPS_SERVER=" + dir.file("no-cups.sock"),
                                        "QT_QPA_PLATFORM=offscreen",         "TMPDIR=" + dir.file("tmp")};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (char** e = environ; *e; ++e) env.emplace_back(*e);  // the first of a name wins
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {TESS_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (user != 0) {
            // The output is opened first, then the user changed: for another user's run.
            const int output = ::open(dir.file(out).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const pid_t pid = output < 0 ? -1 : fork();
            if (pid == 0) {
                if (dup2(output, 1) < 0 || setgid(user) != 0 || setuid(user) != 0) _exit(127);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            }
            if (output >= 0) close(output);
            return pid;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, dir.file(out).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }
    // Its exit status once it ends (-1 when it had to be killed after the bound).
    static int Wait(pid_t pid, int boundSeconds = 600) {
        if (pid <= 0) return -1;
        // A job of a few seconds; the bound only guards against a hang.
        int status = 0;
        for (int waited = 0; waited < boundSeconds * 10; ++waited) {
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    std::string Output() const { return ReadFile(dir.file("stdout.txt")); }
    std::vector<std::string> OutFolder() const { return Entries(dir.file("out")); }
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    tess_test::TempDir dir;
    const std::string printFile = dir.file("out/job.prn");
    std::string registry = dir.file("registry.sqlite");
    uid_t user = 0;                     // another user to run the program as, when not 0
    std::vector<std::string> extraEnv;  // more of the program's environment
};

TEST(RunOnceSwitch, IsTakenOutOfTheArguments) {
    const struct {
        std::vector<std::string> given, kept;
        bool found;
    } cases[] = {
        {{"tessaline", "--run-once", "a.ps"}, {"tessaline", "a.ps"}, true},
        {{"tessaline", "a.ps", "--run-once"}, {"tessaline", "a.ps"}, true},
        {{"tessaline", "a.ps"}, {"tessaline", "a.ps"}, false},
        {{"tessaline", "--run-once-not"}, {"tessaline", "--run-once-not"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.given;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        EXPECT_EQ(RunOnce::TakeSwitch(argc, argv.data()), c.found) << c.given.back();
        EXPECT_EQ(std::vector<std::string>(argv.begin(), argv.begin() + argc), c.kept);
        EXPECT_EQ(argv[argc], nullptr);
    }
}

TEST_F(UnattendedRun, ACorpusFileIsRippedPrintedAndItsFilesNamed) {
    const std::string eps = tess_test::CorpusFile("golfer.eps");
    if (!std::ifstream(eps)) GTEST_SKIP() << "no golfer.eps in the corpus";
    ASSERT_EQ(Run(eps), 0) << Output();
    const std::string output = Output();
    EXPECT_EQ(LineValue(output, "Print file"), printFile) << output;
    const std::string ripped = LineValue(output, "Ripped raster file");
    EXPECT_EQ(ripped.rfind(dir.file("out/"), 0), 0u) << output;
    EXPECT_EQ(ripped.substr(ripped.size() - 4), ".qpm");
    EXPECT_TRUE(std::ifstream(ripped)) << ripped;
    const PrintFileCheck check = CheckPrintFile(printFile);
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;
    const printers_test::DecodedStream stream = printers_test::DecodeStream(ReadFile(printFile));
    EXPECT_EQ(stream.error, "");
    EXPECT_FALSE(stream.tiles.empty());
}

// The printer on the first USB port, as a user sets it: the program finds the printer's USB
// library beside itself (nothing names its file), and the printer answers and takes the job.
TEST_F(UnattendedRun, AJobForTheFirstUSBPortReachesThePrinterThroughTheLibraryBesideTheProgram) {
    const std::string eps = tess_test::CorpusFile("golfer.eps");
    if (!std::ifstream(eps)) GTEST_SKIP() << "no golfer.eps in the corpus";
    ASSERT_EQ(::getenv("TESSALINE_USB_LIBRARY"), nullptr);
    tess_test::FakePtyPrinter printer;
    printer.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg0"},
                                                             {"RS_STATUS0", "1"},
                                                             {"RS_COLOR0", "1"},
                                                             {"RS_STATUS1", "1"},
                                                             {"RS_COLOR1", "2"},
                                                             {"RS_STATUS2", "1"},
                                                             {"RS_COLOR2", "3"},
                                                             {"RS_STATUS3", "1"},
                                                             {"RS_COLOR3", "4"}}));
    ::mkdir(dir.file("usb").c_str(), 0700);
    ASSERT_EQ(::symlink(printer.DevicePath().c_str(), dir.file("usb/lp0").c_str()), 0);
    extraEnv.push_back("VELTOEG1_DEVICE=" + dir.file("usb/lp%d"));
    ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "usb", "0"),
              0);
    ASSERT_EQ(Run(eps), 0) << Output() << ReadFile(dir.file("Resources/StdErr.txt"));
    EXPECT_GT(printer.Requests(), 0) << "the printer was asked for its status";
    const printers_test::DecodedStream stream = printers_test::DecodeStream(printer.ReceivedData());
    EXPECT_EQ(stream.error, "") << printer.ReceivedSize() << " bytes received";
    EXPECT_FALSE(stream.tiles.empty());
    EXPECT_EQ(ReadFile(dir.file("Resources/StdErr.txt")).find("VeltoEG1"), std::string::npos);
}

TEST_F(UnattendedRun, AFileThatCannotBeRippedFailsClearlyAndLeavesNothing) {
    const struct {
        const char* name;
        const char* content;  // null: a named pipe nobody writes
        std::string told;
    } cases[] = {
        {"notes.txt", "hello there\n", "Nothing was queued to rip."},
        {"broken.ps", "%!PS-Adobe-3.0\n%%Pages: 1\n72 72 moveto thisisnotdefined showpage\n",
         "Unrecoverable error: undefined in thisisnotdefined"},
        // Refused before any job: an empty file would have "generated" a blank page, and a pipe
        // went to the viewer, whose open waited for a writer for good.
        {"empty.ps", "",
         "Error analyzing input file(s).: Couldn't determine the type of the file\n" + dir.file("empty.ps") +
             "\nthe file is empty\nNothing was queued to rip."},
        {"pipe.ps", nullptr, "\"" + dir.file("pipe.ps") + "\" is not a regular file\nNothing was queued to rip."},
    };
    for (const auto& c : cases) {
        const std::string input = dir.file(c.name);
        if (c.content) std::ofstream(input) << c.content;
        else ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
        EXPECT_EQ(Run(input), 1) << c.name;
        EXPECT_NE(Output().find(c.told), std::string::npos) << Output();
        EXPECT_EQ(OutFolder(), std::vector<std::string>{}) << c.name;
    }
}

// While a job runs, a later start hands its file over at once though eight peers hold silent
// connections to the program's socket (served one after another on the window's thread, each
// held it for 2 s), and a quit request from another process ends the program as its user's exit
// does: the close question for the running job (answered with its default, Yes), the cancelled
// job's line in the job log, and no files left.
TEST_F(UnattendedRun, AHandOverPassesSilentPeersAndAQuitEndsTheProgramAsItsUserDoes) {
    {
        QBXOptsDb prefs;
        ASSERT_EQ(prefs.Load(dir.file("Resources/Main.prf").c_str()), 0);
        prefs.SetBool("writeHFLog", true);
        ASSERT_EQ(prefs.Save(dir.file("Resources/Main.prf").c_str()), 0);
    }
    const std::string slow = dir.file("slow.ps"), empty = dir.file("empty.ps");
    std::ofstream(slow) << "%!PS-Adobe-3.0\n%%Pages: 1\n0 1 2000000000 { pop } for showpage\n";
    std::ofstream(empty).flush();
    const pid_t program = Start({"--run-once", slow});
    ASSERT_GT(program, 0);
    // A failed check leaves no program behind.
    struct Ended {
        pid_t pid;
        ~Ended() {
            if (waitpid(pid, nullptr, WNOHANG) != 0) return;  // ended and collected
            kill(pid, SIGTERM);
            Wait(pid, 30);
        }
    } ended{program};
    // The job rips once the library's interpreter runs.
    bool ripping = false;
    for (int i = 0; i < 1200 && !ripping && waitpid(program, nullptr, WNOHANG) == 0; ++i) {
        ripping = HasChildNamed(program, "kelv3nt-gs");
        if (!ripping) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(ripping) << Output();

    std::vector<int> silent;
    for (int i = 0; i < 8; ++i)
        silent.push_back(SilentPeer(dir.file("runtime/Velto_Tessaline_CInstanceChecker_MMF.sock")));
    EXPECT_EQ(std::count(silent.begin(), silent.end(), -1), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Wait(Start({empty}, "second.txt"), 60), 0) << ReadFile(dir.file("second.txt"));
    const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The handed-over file takes the road of dropped files: refused, with the reason.
    bool refused = false;
    for (int i = 0; i < 600 && !refused; ++i) {
        refused = Output().find(dir.file("empty.ps") + "\nthe file is empty") != std::string::npos;
        if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("behind 8 silent peers: the second start answered after %.2f s, its file's message after %.2f s\n",
                answered, shown);
    EXPECT_TRUE(refused) << Output();
    EXPECT_LT(shown, 10.0) << "the silent peers held the hand-over";
    for (int fd : silent) close(fd);

    {
        tess_test::ScopedEnv runtime("XDG_RUNTIME_DIR", dir.file("runtime"));
        CInstanceChecker("Velto Tessaline").QuitOtherInstance(0);
    }
    EXPECT_GE(Wait(program, 300), 0) << Output();
    const std::string output = Output();
    EXPECT_NE(output.find("Close Queue: Stop job processing and reject the currently processed file(s)?"),
              std::string::npos)
        << output;
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("Resources")))
        if (entry.path().filename().string().rfind("HFJobs", 0) == 0) log += ReadFile(entry.path().string());
    EXPECT_NE(log.find("slow"), std::string::npos) << log;
    EXPECT_NE(log.find("\tError\r\n"), std::string::npos) << log;
    EXPECT_EQ(OutFolder(), std::vector<std::string>{}) << output;
}

// A settings folder that cannot be written lets the job run, but says so once at the start: the
// job log, the recent files and the counters it would have kept there are not saved.
TEST_F(UnattendedRun, AReadOnlySettingsFolderIsToldOnceAndTheJobStillRuns) {
    const std::string eps = tess_test::CorpusFile("golfer.eps");
    if (!std::ifstream(eps)) GTEST_SKIP() << "no golfer.eps in the corpus";
    // Root writes anywhere: the program then runs as another user, for whom the folder is
    // read-only; anybody else gets a folder without write permission.
    const std::string resources = dir.file("Resources");
    if (geteuid() == 0) {
        user = 65534;
        for (const std::string& folder : {dir.path(), resources}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        for (const char* d : {"runtime", "tmp", "out"}) ASSERT_EQ(::chown(dir.file(d).c_str(), user, user), 0);
        registry = dir.file("tmp/registry.sqlite");
    } else {
        ASSERT_EQ(::chmod(resources.c_str(), 0555), 0);
    }
    EXPECT_EQ(Wait(Start({"--run-once", eps})), 0) << Output();
    ::chmod(resources.c_str(), 0755);
    const std::string output = Output();
    const std::string warning =
        "Settings will not be saved: The settings folder \"" + resources + "/\" cannot be written";
    const size_t first = output.find(warning);
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(warning, first + 1), std::string::npos) << "told more than once: " << output;
    EXPECT_EQ(LineValue(output, "Print file"), printFile) << output;
}

// The program killed (kill -9) while it writes a large page's ripped file leaves no part of that
// file, and its interpreter's job folder goes with it (the spawner, which outlives it, removes
// it); what else it left (the job's configuration and cut-path files) goes when it starts again.
TEST_F(UnattendedRun, AKilledRunLeavesNoPartOfItsRipAndTheNextRunClearsTheRest) {
    const std::string input = dir.file("large.ps");
    {
        std::ofstream out(input);
        out << "%!PS\n<< /PageSize [4000 4000] >> setpagedevice\n";
        for (int i = 0; i < 300; ++i)
            out << (i % 4) * 0.25 << " 0.5 0.3 0.1 setcmykcolor " << (i * 7) % 1800 << " " << (i * 13) % 1800
                << " 2000 2000 rectfill\n";
        out << "showpage\n";
    }
    const pid_t pid = Start({"--run-once", input});
    ASSERT_GT(pid, 0);
    // Until the program has the ripped file open in the output folder (a hang bound).
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    bool writing = false;
    for (int waited = 0; waited < 120 * 20 && !writing; ++waited) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
            std::error_code unread;
            const std::string target = std::filesystem::read_symlink(it->path(), unread).string();
            writing = writing || target.rfind(dir.file("out/"), 0) == 0;
        }
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    Wait(pid);
    ASSERT_TRUE(writing) << Output();
    EXPECT_EQ(OutFolder(), std::vector<std::string>{}) << "a part of the ripped file stays";
    auto jobFolders = [&] {
        std::vector<std::string> found;
        for (const std::string& name : Entries(dir.file("tmp")))
            if (name.rfind("kelv3nt-", 0) == 0) found.push_back(name);
        return found;
    };
    for (int waited = 0; waited < 100 && !jobFolders().empty(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(jobFolders(), std::vector<std::string>{}) << "the interpreter's job folder stays";
    std::vector<std::string> left;
    for (const std::string& name : Entries(dir.file("tmp")))
        if (name.rfind("Vog", 0) == 0 || name.rfind("Cut", 0) == 0) left.push_back(name);
    EXPECT_FALSE(left.empty()) << "the killed run left no files for the next to clear";

    const std::string small = dir.file("small.ps");
    std::ofstream(small) << "%!PS\n0 0 1 0 setcmykcolor 0 0 72 72 rectfill showpage\n";
    ASSERT_EQ(Run(small), 0) << Output();
    for (const std::string& name : left) EXPECT_FALSE(std::filesystem::exists(dir.file("tmp/" + name))) << name;
}

}  // namespace
