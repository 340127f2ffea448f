#include "core/ui/CInstanceChecker.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// A first instance in a process of its own, with its standard output read here.
class FirstInstance {
  public:
    FirstInstance(const std::string& name, const char* mode) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string path = TESS_INSTANCE_FIRST;
        char* argv[] = {path.data(), const_cast<char*>(name.c_str()), const_cast<char*>(mode), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_out = fdopen(fds[0], "r");
    }
    ~FirstInstance() {
        Kill();
        if (m_out) fclose(m_out);
    }
    std::string ReadLine() {
        char line[512];
        return m_out && fgets(line, sizeof line, m_out) ? std::string(line) : std::string();
    }
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        Wait();
    }
    int Wait() {
        int status = 0;
        if (m_pid > 0) waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

  private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

class InstanceChecker : public testing::Test {
  protected:
    void SetUp() override { tess_test::EnsureQtApp(); }
    tess_test::TempDir runtime;
    tess_test::ScopedEnv env{"XDG_RUNTIME_DIR", runtime.path()};
};

TEST_F(InstanceChecker, TwoProcessesHandOverAFileAndANullTextOnlyActivates) {
    FirstInstance first("Velto Tessaline", "serve");
    ASSERT_EQ(first.ReadLine(), "ready\n");
    CInstanceChecker second("Velto Tessaline");
    EXPECT_TRUE(second.IsAnotherInstanceRunning());
    EXPECT_EQ(second.MarkFirstInstance(), 0);
    EXPECT_NE(second.ActivateOtherInstance(nullptr, 0, 5000), nullptr);  // no WM_COPYDATA: still running
    EXPECT_NE(second.ActivateOtherInstance("/data/tiger.eps", 7, 5000), nullptr);
    EXPECT_EQ(first.ReadLine(), "got 7 /data/tiger.eps\n");
    EXPECT_EQ(WEXITSTATUS(first.Wait()), 0);
}

TEST_F(InstanceChecker, AHungFirstInstanceGivesNullAfterTheTimeOut) {
    FirstInstance first("hang", "hang");
    ASSERT_EQ(first.ReadLine(), "ready\n");
    CInstanceChecker second("hang");
    ASSERT_TRUE(second.IsAnotherInstanceRunning());
    EXPECT_EQ(second.ActivateOtherInstance("/data/a.ps", 0, 300), nullptr);
}

TEST_F(InstanceChecker, ACrashedFirstInstanceNeverBlocksTheNextStart) {
    {
        FirstInstance first("crash", "hang");
        ASSERT_EQ(first.ReadLine(), "ready\n");
        first.Kill();  // no clean-up runs: its socket file stays behind
    }
    CInstanceChecker next("crash");
    EXPECT_FALSE(next.IsAnotherInstanceRunning());
    EXPECT_EQ(next.MarkFirstInstance(), 1);
    CInstanceChecker third("crash");
    EXPECT_TRUE(third.IsAnotherInstanceRunning());  // the claim is taken at the first look
}

TEST_F(InstanceChecker, NoOtherInstanceOrAnOversizedTextGivesNull) {
    CInstanceChecker alone("alone");
    EXPECT_EQ(alone.ActivateOtherInstance("/data/a.ps", 0, 100), nullptr);
    std::string huge(CInstanceChecker::kMaxText + 1, 'x');
    EXPECT_EQ(alone.ActivateOtherInstance(huge.c_str(), 0, 100), nullptr);
    EXPECT_EQ(alone.GetMappingName(), "alone_CInstanceChecker_MMF");
}

// The first instance in this process, its window writing down what it is handed and how often
// it was asked to close (it stays open).
class CopyWnd : public CWnd {
  public:
    std::vector<std::string> copies;
    int closes = 0;

  protected:
    BOOL OnCopyData(CWnd*, COPYDATASTRUCT* copy) {
        copies.emplace_back(static_cast<const char*>(copy->lpData), copy->cbData);
        return TRUE;
    }
    void OnClose() override { ++closes; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CopyWnd, CWnd)
ON_WM_COPYDATA()
ON_WM_CLOSE()
END_MESSAGE_MAP()

class ListeningInstance : public CInstanceChecker {
  public:
    explicit ListeningInstance(CWnd* wnd) : CInstanceChecker("raw"), m_wnd(wnd) {}
    CWnd* GetWindowToActivate() const override { return m_wnd; }

  private:
    CWnd* m_wnd;
};

// A request as a later instance writes it: kind (2 hand-over, 3 quit), data word, text length,
// exit code, text.
std::string RequestBytes(std::uint32_t kind, std::uint32_t length, const std::string& text) {
    const std::uint32_t head[4] = {kind, 5, length, 0};
    return std::string(reinterpret_cast<const char*>(head), sizeof head) + text;
}
std::string HandOver(std::uint32_t length, const std::string& text) { return RequestBytes(2, length, text); }

// A connection to the socket that says nothing.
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

// Writes the bytes to the first instance's socket from a child process, as the given user when
// not 0, while this process runs the listener; true when the child was answered with a window.
bool SendFromChild(const std::string& socketPath, const std::string& bytes, uid_t uid) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    pid_t pid = fork();
    if (pid == 0) {
        if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(2);
        for (std::size_t sent = 0; sent < bytes.size();) {  // the listener may stop reading: fine
            ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        std::uint32_t answer = 0;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 30000) == 1 && recv(fd, &answer, sizeof answer, MSG_WAITALL) != sizeof answer) answer = 0;
        _exit(answer != 0 ? 1 : 0);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    int status = -1;
    if (!tess_test::RunEventsUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
        ADD_FAILURE() << "the child hangs";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the child could not connect: " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// The listening side hears a same-user peer only, takes a text no longer than the bound and
// ending in its NUL, and hands nothing else on.
TEST_F(InstanceChecker, TheFirstInstanceTakesOnlyABoundedTextEndedByNulFromItsOwnUser) {
    CopyWnd wnd;
    ASSERT_TRUE(wnd.AttachWidget(new QWidget, nullptr, 0));
    ListeningInstance first(&wnd);
    ASSERT_FALSE(first.IsAnotherInstanceRunning());
    ASSERT_EQ(first.MarkFirstInstance(), 1);
    const std::string socket = runtime.file("raw_CInstanceChecker_MMF.sock");
    const std::size_t max = CInstanceChecker::kMaxText;
    struct Case {
        const char* what;
        std::uint32_t length;  // as the request says
        std::string text;      // as sent
        bool otherUser;
        bool taken;
    };
    const std::string name("/data/a.eps\0", 12);
    const Case cases[] = {
        {"a file name", 12, name, false, true},
        {"the longest text", static_cast<std::uint32_t>(max + 1), std::string(max, 'x') + '\0', false, true},
        {"a text over the bound", static_cast<std::uint32_t>(max + 2), std::string(max + 1, 'x') + '\0', false, false},
        {"a text without its NUL", 11, "/data/a.eps", false, false},
        {"another user's file name", 12, name, true, false},
    };
    for (const Case& c : cases) {
        if (c.otherUser && getuid() != 0) {
            std::printf("skipped, it needs root: %s\n", c.what);
            continue;
        }
        if (c.otherUser) {  // the other user may reach the socket here: only the peer check keeps it out
            chmod(runtime.path().c_str(), 0711);
            chmod(socket.c_str(), 0777);
        }
        wnd.copies.clear();
        EXPECT_EQ(SendFromChild(socket, HandOver(c.length, c.text), c.otherUser ? 65534 : 0), c.taken) << c.what;
        EXPECT_EQ(wnd.copies, c.taken ? std::vector<std::string>{c.text} : std::vector<std::string>{}) << c.what;
    }
    wnd.DestroyWindow();
}

// Peers that connect and stay silent are read beside the others, off the window's thread: a
// hand-over behind eight of them is taken at once (served one after another on the window's
// thread, each held it for the time a peer is given: 16 s), and a quit request closes the window
// as its user does instead of ending the event loop.
TEST_F(InstanceChecker, SilentPeersDelayNoHandOverAndAQuitClosesTheWindow) {
    CopyWnd wnd;
    ASSERT_TRUE(wnd.AttachWidget(new QWidget, nullptr, 0));
    ListeningInstance first(&wnd);
    ASSERT_EQ(first.MarkFirstInstance(), 1);
    const std::string socket = runtime.file("raw_CInstanceChecker_MMF.sock");
    std::vector<int> silent;
    for (int i = 0; i < 8; ++i) silent.push_back(SilentPeer(socket));
    ASSERT_EQ(std::count(silent.begin(), silent.end(), -1), 0);
    const std::string name("/data/a.eps\0", 12);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(SendFromChild(socket, HandOver(12, name), 0));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("a hand-over behind 8 silent peers took %.3f s\n", seconds);
    EXPECT_LT(seconds, CInstanceChecker::kPeerMs / 1000.0) << "a silent peer held the hand-over";
    EXPECT_EQ(wnd.copies, std::vector<std::string>{name});

    // The quit request reaches the window as WM_CLOSE; the loop goes on.
    SendFromChild(socket, RequestBytes(3, 0, ""), 0);
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return wnd.closes == 1; }, 10000));
    for (int fd : silent) close(fd);
    wnd.DestroyWindow();
}

}  // namespace
