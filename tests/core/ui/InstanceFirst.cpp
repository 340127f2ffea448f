// The first instance for the hand-over tests: "serve" publishes its window and prints what a
// later instance hands over, "hang" publishes it and then never runs its event loop.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/ui/CInstanceChecker.h"
#include "platform/mfc/CWinApp.h"

namespace {
class FirstWnd : public CWnd {
  protected:
    BOOL OnCopyData(CWnd*, COPYDATASTRUCT* copy) {
        std::printf("got %lu %s\n", static_cast<unsigned long>(copy->dwData), static_cast<const char*>(copy->lpData));
        std::fflush(stdout);
        PostQuitMessage(0);
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FirstWnd, CWnd)
ON_WM_COPYDATA()
END_MESSAGE_MAP()
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    CWinApp app;
    FirstWnd wnd;
    wnd.AttachWidget(new QWidget, nullptr, 0);
    app.m_pMainWnd = &wnd;
    CInstanceChecker checker(argv[1]);
    if (checker.IsAnotherInstanceRunning() || !checker.MarkFirstInstance()) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    if (std::strcmp(argv[2], "hang") == 0) {
        sleep(30);
        return 0;
    }
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    return QApplication::exec();
}
