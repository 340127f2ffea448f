// Runs on an X server (a private Xvfb without a display): the real program shows its main
// frame, and the main frame and a dialog of the resources are photographed and checked; the
// screenshots are kept in the build tree's test-artefacts folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "app/CMainFrame.h"
#include "core/ui/CInstanceChecker.h"
#include "platform/mfc/CDialog.h"
#include "res/TessalineResources.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

extern char** environ;

namespace {

// Distinct colours in a rectangle of an image: 1 for an empty area.
int Colours(const QImage& image, const QRect& area) {
    std::set<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

class OnX : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        tess_mfc::RegisterResources(&TessalineResources());
    }
    static QImage Shoot(QWidget* widget) { return tess_test::Shoot(widget); }
};

TEST_F(OnX, TheMainFrameShowsItsMenuAndStatusBar) {
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.ShowWindow(SW_SHOW);
    QImage shot = Shoot(frame.GetWidget());
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), frame.GetWidget()->size() * frame.GetWidget()->devicePixelRatio());
    EXPECT_GT(Colours(shot, shot.rect()), 2);                                   // not blank
    EXPECT_GT(Colours(shot, QRect(0, 0, std::min(200, shot.width()), 20)), 2);  // the menu bar's texts
    // The status bar's idle message in its first pane, at the bottom.
    EXPECT_EQ(frame.StatusBar().GetPaneText(0), "Ready");
    QRect pane = frame.StatusBar().GetWidget()->geometry();
    pane.setWidth(std::min(100, pane.width()));
    EXPECT_GT(Colours(shot, pane), 2);
    shot.save(QString::fromStdString(tess_test::ArtefactPath("tessaline-main-frame")));
    frame.DestroyWindow();
}

TEST_F(OnX, TheAboutDialogDrawsItsButtonWhereTheTemplatePutsIt) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_ABOUTBOX));
    dialog.ShowWindow(SW_SHOW);
    QImage shot = Shoot(dialog.GetWidget());
    const tess_mfc::ResDialog* tpl = tess_mfc::FindDialog(IDD_ABOUTBOX);
    const auto& base = dialog.BaseUnits();
    EXPECT_EQ(shot.width(), tess_mfc::DialogUnitsToPixelsX(tpl->cx, base));
    EXPECT_EQ(shot.height(), tess_mfc::DialogUnitsToPixelsY(tpl->cy, base));
    for (int i = 0; i < tpl->controlCount; ++i) {
        const tess_mfc::ResControl& c = tpl->controls[i];
        if (c.id != IDOK) continue;
        QRect button(tess_mfc::DialogUnitsToPixelsX(c.x, base), tess_mfc::DialogUnitsToPixelsY(c.y, base),
                     tess_mfc::DialogUnitsToPixelsX(c.cx, base), tess_mfc::DialogUnitsToPixelsY(c.cy, base));
        EXPECT_GT(Colours(shot, button), 3);  // frame, face and the "OK" text
        // The same size just left of it is empty dialog background.
        EXPECT_EQ(Colours(shot, button.translated(-button.width() - 4, 0)), 1);
    }
    shot.save(QString::fromStdString(tess_test::ArtefactPath("tessaline-about")));
    dialog.DestroyWindow();
}

TEST_F(OnX, TheProgramStartsShowsItsFrameAndQuits) {
    tess_test::TempDir runtime;
    tess_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    tess_test::ScopedEnv resources("QPMResDir", runtime.path() + "/");
    std::string path = TESS_PROGRAM;
    char* argv[] = {path.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    CInstanceChecker other("Velto Tessaline");
    // Running and first: its main window answers an activation.
    bool running = tess_test::RunEventsUntil(
        [&] {
            CInstanceChecker probe("Velto Tessaline");
            return probe.IsAnotherInstanceRunning() && probe.ActivateOtherInstance(nullptr, 0, 200) != nullptr;
        },
        10000);
    EXPECT_TRUE(running);
    // The root window: the program's frame is on the screen (drawn a little after it answers).
    QImage screen;
    bool drawn = tess_test::RunEventsUntil(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return !screen.isNull() && Colours(screen, QRect(0, 0, screen.width() / 2, screen.height() / 2)) > 2;
        },
        10000);
    EXPECT_TRUE(drawn);
    other.QuitOtherInstance(0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A second start hands its file over with the path made absolute; the shell does not take files
// handed over yet, so the second start says so and fails instead of ending as if it had.
TEST_F(OnX, ASecondStartSaysItsFileWasNotTaken) {
    tess_test::TempDir runtime, work;
    tess_test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
    tess_test::ScopedEnv resources("QPMResDir", runtime.path() + "/");
    std::string path = TESS_PROGRAM;
    char* first[] = {path.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, first, environ), 0);
    CInstanceChecker other("Velto Tessaline");
    EXPECT_TRUE(tess_test::RunEventsUntil(
        [&] {
            CInstanceChecker probe("Velto Tessaline");
            return probe.IsAnotherInstanceRunning() && probe.ActivateOtherInstance(nullptr, 0, 200) != nullptr;
        },
        10000));

    std::string file = "sub/a.ps";
    char* second[] = {path.data(), file.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, work.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, work.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t late;
    ASSERT_EQ(posix_spawn(&late, path.c_str(), &actions, nullptr, second, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    bool ended = tess_test::RunEventsUntil([&] { return waitpid(late, &status, WNOHANG) == late; }, 60000);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    std::string said;
    if (FILE* err = std::fopen(work.file("stderr.txt").c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, err)) said += line;
        std::fclose(err);
    }
    EXPECT_NE(said.find("did not take \"" + work.file("sub/a.ps") + "\""), std::string::npos) << said;

    other.QuitOtherInstance(0);
    waitpid(pid, &status, 0);
}

}  // namespace
