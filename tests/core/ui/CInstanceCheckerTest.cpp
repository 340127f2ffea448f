#include "core/ui/CInstanceChecker.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

}  // namespace
