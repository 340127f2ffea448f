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
#include <cstdlib>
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

class UnattendedRun : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* d : {"runtime", "tmp", "out"}) ::mkdir(dir.file(d).c_str(), 0700);
        ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "file",
                                                 printFile),
                  0);
    }

    // Runs the program on input; its exit status (-1 when it had to be killed).
    int Run(const std::string& input) {
        std::vector<std::string> env = {"QPMResDir=" + dir.path(),
                                        "XDG_RUNTIME_DIR=" + dir.file("runtime"),
                                        "TESSALINE_REGISTRY_DB=" + dir.file("registry.sqlite"),
                                        "CUPS_SERVER=" + dir.file("no-cups.sock"),
                                        "QT_QPA_PLATFORM=offscreen",
                                        "TMPDIR=" + dir.file("tmp")};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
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
        if (spawned != 0) return -1;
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
    std::vector<std::string> OutFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("out")))
            names.push_back(entry.path().filename().string());
        return names;
    }

    tess_test::TempDir dir;
    const std::string printFile = dir.file("out/job.prn");
    std::vector<std::string> extraEnv;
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

}  // namespace
