// A definition that cannot enter the database is reported in a box; under a debugger the box
// offers to stop there. The debugger is the test itself: the child process asks to be traced.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/options/QBXOptsDb.h"
#include "jobs/PluginOpts.h"
#include "platform/win32/win32_messagebox.h"

namespace {

// One choice option without valid values: the database refuses it.
class Faulty : public PluginOpts {
  public:
    Faulty() {
        def.id = 7;
        def.entry.name = "mode";
        def.entry.type = qbxopt_single_choice;
        def.entry.value = "fast";
        m_defs = &def;
        m_defCount = 1;
    }
    PluginOptDef def = {};
};

enum class Debugger { kNone, kTracing };
constexpr int kNoTrace = 99;

// In a child: the box's style and text go down the pipe, the box answers answer, and the child
// ends with what InitializeDB returned (unless it stopped in the debugger).
pid_t RunChild(Debugger debugger, int answer, int pipeOut) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (debugger == Debugger::kTracing && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kNoTrace);
    Win32SetMessageBoxSink([answer, pipeOut](HWND, const char* text, const char*, unsigned type) {
        const std::string line = std::to_string(type) + "|" + text;
        if (write(pipeOut, line.data(), line.size()) < 0) _exit(98);
        return answer;
    });
    Faulty options;
    QBXOptsDb db;
    _exit(options.InitializeDB(&db));
}

TEST(PluginOptsDebugger, UnderADebuggerTheBoxOffersToBreakAndCancelDoes) {
    const std::string error =
        "[PluginOpts::InitializeDB] Error adding entry for \"mode\":\n\ttag 'mode' is a single- or multi-choice and "
        "must have a set of valid values";
    struct Case {
        const char* name;
        Debugger debugger;
        int answer;
        unsigned style;
        std::string text;
        bool breaks;
    } cases[] = {
        {"no debugger", Debugger::kNone, IDCANCEL, MB_OK, error, false},
        {"debugger, OK", Debugger::kTracing, IDOK, MB_OKCANCEL, error + "\n(Press \"Cancel\" to break)", false},
        {"debugger, Cancel", Debugger::kTracing, IDCANCEL, MB_OKCANCEL, error + "\n(Press \"Cancel\" to break)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = RunChild(c.debugger, c.answer, fds[1]);
        ASSERT_GT(pid, 0);
        close(fds[1]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status) && WEXITSTATUS(status) == kNoTrace) {
            close(fds[0]);
            GTEST_SKIP() << "this machine does not let a process be traced";
        }
        const bool stopped = WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP;
        if (WIFSTOPPED(status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else {
            EXPECT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);  // the database's error, returned
        }
        EXPECT_EQ(stopped, c.breaks);
        std::string box;
        char buffer[512];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) box.append(buffer, size_t(n));
        close(fds[0]);
        EXPECT_EQ(box, std::to_string(c.style) + "|" + c.text);
    }
}

}  // namespace
