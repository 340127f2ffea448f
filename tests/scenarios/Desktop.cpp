#include "tests/scenarios/Desktop.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>
#include <cstdlib>

#include "tests/scenarios/Operator.h"
#include "tests/support/XDisplay.h"

namespace scenario {
namespace {

// Ends the window manager with the binary: at exit, or when the binary dies (the X server ends
// once its last client has gone).
struct WindowManager {
    pid_t pid = -1;
    ~WindowManager() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

WindowManager& Manager() {
    static WindowManager manager;
    return manager;
}

// A window shown once the manager runs gets a frame wider than its client area; the manager
// takes a moment to come up.
bool Framed() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        QWidget probe;
        probe.setGeometry(100, 100, 120, 80);
        probe.show();
        if (WaitFor([&] { return probe.frameGeometry().width() > probe.geometry().width(); }, 500)) return true;
    }
    return false;
}

}  // namespace

bool OnScreen() { return tess_test::EnsureXApp(); }

bool WithWindowManager() {
    if (!OnScreen()) return false;
    static const bool running = [] {
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid < 0) return false;
        Manager().pid = pid;
        return Framed();
    }();
    return running;
}

}  // namespace scenario
