// The unattended run of the real program (offscreen, the real libkelv3nt.so, a print file as the
// printer): a file on its command line is queued, ripped and printed, the program says where the
// ripped raster file and the print file are and quits with the job's result; a file that cannot
// be ripped gives a clear message, status 1 and leaves no file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app/RunOnce.h"
#include "printers/PrintFileValidator.h"
#include "tests/app/ProgramSettings.h"
#include "tests/printers/StreamDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"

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

class UnattendedRun : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* d : {"runtime", "tmp", "out"}) ::mkdir(dir.file(d).c_str(), 0700);
        ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "file",
                                                 printFile),
                  0);
    }

    // Runs the program on input; its exit status (-1 when it had to be killed).
    int Run(const std::string& input) { return Wait(Start(input)); }
    // Starts the program on input: its pid, -1 when it could not be started.
    pid_t Start(const std::string& input) {
        std::vector<std::string> env = {"QPMResDir=" + dir.path(),
                                        "XDG_RUNTIME_DIR=" + dir.file("runtime"),
                                        "TESSALINE_REGISTRY_DB=" + dir.file("registry.sqlite"),
                                        "CUPS_SERVER=" + dir.file("no-cups.sock"),
                                        "QT_QPA_PLATFORM=offscreen",
                                        "TMPDIR=" + dir.file("tmp")};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);  // the first of a name wins
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = TESS_PROGRAM, flag = "--run-once", file = input;
        char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? pid : -1;
    }
    // The started program's exit status (-1 when it had to be killed).
    int Wait(pid_t pid) {
        if (pid <= 0) return -1;
        // A job of a few seconds; the bound only guards against a hang.
        int status = 0;
        for (int waited = 0; waited < 600 * 10; ++waited) {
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

TEST_F(UnattendedRun, AFileThatCannotBeRippedFailsClearlyAndLeavesNothing) {
    const struct {
        const char* name;
        const char* content;
        const char* told;
    } cases[] = {
        {"notes.txt", "hello there\n", "Nothing was queued to rip."},
        {"broken.ps", "%!PS-Adobe-3.0\n%%Pages: 1\n72 72 moveto thisisnotdefined showpage\n",
         "Unrecoverable error: undefined in thisisnotdefined"},
    };
    for (const auto& c : cases) {
        const std::string input = dir.file(c.name);
        std::ofstream(input) << c.content;
        EXPECT_EQ(Run(input), 1) << c.name;
        EXPECT_NE(Output().find(c.told), std::string::npos) << Output();
        EXPECT_EQ(OutFolder(), std::vector<std::string>{}) << c.name;
    }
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
    const pid_t pid = Start(input);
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
