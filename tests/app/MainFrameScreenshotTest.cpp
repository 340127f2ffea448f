// Runs on an X server (a private Xvfb without a display): the real program shows its main
// frame, keeps its placement and recent jobs across starts and hands a second start's file
// over; the main frame and a dialog of the resources are photographed and checked. The
// screenshots are kept in the build tree's test-artefacts folder (test-artefacts/*.png).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "app/CAboutDlg.h"
#include "app/CFernhallApp.h"
#include "app/CMainFrame.h"
#include "app/riplog/CRipLogDoc.h"
#include "app/riplog/CRipLogView.h"
#include "core/options/QBXOptsDb.h"
#include "core/ui/CInstanceChecker.h"
#include "jobs/rip/KelvDLL.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "res/TessalineResources.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"
#include "viewer/window/CInfoPaletteWnd.h"

extern char** environ;

namespace {

// Distinct colours in a rectangle of an image: 1 for an empty area.
int Colours(const QImage& image, const QRect& area) {
    std::set<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// A first instance's main window that keeps what later instances hand over.
class HandOverWindow : public CFrameWnd {
  public:
    std::vector<std::string> received;

  protected:
    BOOL OnCopyData(CWnd*, COPYDATASTRUCT* data) {
        received.emplace_back(static_cast<const char*>(data->lpData));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HandOverWindow, CFrameWnd)
ON_WM_COPYDATA()
END_MESSAGE_MAP()

class OnX : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        tess_mfc::RegisterResources(&TessalineResources());
    }
    static QImage Shoot(QWidget* widget) { return tess_test::Shoot(widget); }
};

TEST_F(OnX, TheMainFrameShowsItsMenuAndStatusBar) {
    // Its first paint finishes the start-up: in folders of the test's own, on the real library.
    tess_test::TempDir res, rip;
    tess_test::ScopedEnv resources("QPMResDir", res.path() + "/");
    std::filesystem::create_symlink(KELV3NT_PATH, rip.file("libkelv3nt.so"));
    KelvDLL::SetProgramFolder(rip.path());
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
    KelvDLL::SetProgramFolder("");
}

// At the first start the three info palettes stand stacked down the client area's left edge,
// image info on top, each below the one before, and stay so as they size themselves to their
// contents and as the main window moves (test-artefacts/palettes-first-start.png).
TEST_F(OnX, AtTheFirstStartThePalettesStandStackedAndFollowTheMainWindow) {
    tess_test::TempDir res, rip;
    tess_test::ScopedEnv resources("QPMResDir", res.path() + "/");
    std::filesystem::create_symlink(KELV3NT_PATH, rip.file("libkelv3nt.so"));
    KelvDLL::SetProgramFolder(rip.path());
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    frame.MoveWindow(60, 40, 800, 600);
    frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(frame.EnsureStarted());
    frame.ShowInfoPalettes(true);  // as a viewer frame does when it becomes active
    std::vector<CInfoPaletteWnd*> stack;
    for (char kind : {'I', 'C', 'R'}) {
        stack.push_back(frame.GetPalette(kind));
        ASSERT_NE(stack.back(), nullptr) << kind;
    }
    auto place = [](CWnd* w) {
        CRect r;
        w->GetWindowRect(r);
        return r;
    };
    auto stacked = [&] {
        CRect client;
        frame.GetMDIClient().GetClientRect(client);
        frame.GetMDIClient().ClientToScreen(client);
        bool all = place(stack[0]).TopLeft() == CPoint(client.left + 1, client.top + 1);
        for (size_t i = 1; i < stack.size(); ++i)
            all =
                all && place(stack[i]).left == client.left + 1 && place(stack[i]).top == place(stack[i - 1]).bottom + 1;
        return all;
    };
    auto expectStacked = [&](const char* when) {
        CRect client;
        frame.GetMDIClient().GetClientRect(client);
        frame.GetMDIClient().ClientToScreen(client);
        EXPECT_EQ(place(stack[0]).TopLeft(), CPoint(client.left + 1, client.top + 1)) << when;
        for (size_t i = 1; i < stack.size(); ++i) {
            EXPECT_EQ(place(stack[i]).left, client.left + 1) << when << " " << i;
            EXPECT_EQ(place(stack[i]).top, place(stack[i - 1]).bottom + 1) << when << " " << i;
        }
    };
    expectStacked("opened");
    // The contents size their palettes as a viewer fills them; those below close up.
    stack[0]->SetClientSize(180, 140);
    stack[1]->SetClientSize(150, 90);
    expectStacked("filled");
    frame.MoveWindow(140, 70, 800, 600);
    // Under a window manager the moves arrive as it makes them, later under load.
    tess_test::RunEventsUntil(stacked, 5000);
    expectStacked("moved");
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    screen.save(QString::fromStdString(tess_test::ArtefactPath("palettes-first-start")));
    frame.DestroyWindow();
    KelvDLL::SetProgramFolder("");
}

// The frame with the RIP log open (test-artefacts/tessaline-rip-log.png): the jobs' text shows in
// the log's window over the client area, and the frame shows the log's menu.
TEST_F(OnX, TheRipLogWindowShowsTheJobsTextInTheFrame) {
    tess_test::TempDir res, rip;
    tess_test::ScopedEnv resources("QPMResDir", res.path() + "/");
    std::filesystem::create_symlink(KELV3NT_PATH, rip.file("libkelv3nt.so"));
    KelvDLL::SetProgramFolder(rip.path());
    CWinApp app{"RipLogShot"};
    app.AddDocTemplate(CRipLogDoc::NewTemplate());
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    app.m_pMainWnd = &frame;
    frame.MoveWindow(0, 0, 800, 600);
    frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(frame.EnsureStarted());  // the plug-in buttons, as at the program's start
    for (int job = 1; job <= 12; ++job)
        CMainFrame::AppendToRipLog(("Job " + std::to_string(job) + ": %%[ Page: 1 ]%% printed on eg3\n").c_str(), true);
    frame.SendMessage(WM_COMMAND, ID_LOG_WINDOW);
    CRipLogDoc* log = CRipLogDoc::Get(&app, false, false);
    ASSERT_NE(log, nullptr);
    QWidget* view = log->GetLogView()->GetWidget();
    ASSERT_TRUE(view->isVisible());
    QImage shot = Shoot(frame.GetWidget());
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(tess_test::ArtefactPath("tessaline-rip-log")));
    const qreal scale = frame.GetWidget()->devicePixelRatio();
    const QRect area(view->mapTo(frame.GetWidget(), QPoint(0, 0)) * scale, view->size() * scale);
    ASSERT_TRUE(shot.rect().contains(area)) << area.x() << "," << area.y();
    EXPECT_GT(Colours(shot, area), 2);                                                       // the page and its text
    EXPECT_NE(QColor(shot.pixel(area.right() - 4, area.bottom() - 4)), QColor(32, 32, 32));  // not the client
    CMenu* file = frame.GetMenu()->GetSubMenu(0);
    bool saveLog = false;
    for (int i = 0; i < file->GetMenuItemCount(); ++i) saveLog = saveLog || file->GetMenuItemID(i) == ID_FILE_SAVE;
    EXPECT_TRUE(saveLog);
    // With the log's window active the main frame's View > Status Bar stays offered and ticked,
    // and choosing it hides the bar.
    QAction* statusBar = nullptr;
    QMenu* viewMenu = nullptr;
    for (int i = 0; i < frame.GetMenu()->GetMenuItemCount() && !statusBar; ++i)
        if (CMenu* popup = frame.GetMenu()->GetSubMenu(i))
            for (int j = 0; j < popup->GetMenuItemCount(); ++j)
                if (popup->GetMenuItemID(j) == ID_VIEW_STATUS_BAR) {
                    viewMenu = qobject_cast<QMenu*>(tess_mfc::MenuWidget(popup->m_hMenu));
                    statusBar = viewMenu ? viewMenu->actions().value(j) : nullptr;
                }
    ASSERT_NE(statusBar, nullptr);
    viewMenu->popup(QPoint(0, 0));
    EXPECT_TRUE(statusBar->isEnabled());
    EXPECT_TRUE(statusBar->isChecked());
    statusBar->trigger();
    viewMenu->hide();
    EXPECT_FALSE(frame.StatusBar().IsWindowVisible());
    app.CloseAllDocuments(FALSE);
    app.m_pMainWnd = nullptr;
    frame.DestroyWindow();
    KelvDLL::SetProgramFolder("");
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

// The program's about box with its text, the version line of a library that reports no
// version and an empty plug-in list: everything shows inside the box.
TEST_F(OnX, TheAboutBoxIsSizedToItsContent) {
    CAboutDlg about("Tessaline", CFernhallApp::AboutText(), nullptr);
    ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
    about.ShowWindow(SW_SHOW);
    const QImage shot = Shoot(about.GetWidget());
    shot.save(QString::fromStdString(tess_test::ArtefactPath("tessaline-about-box")));
    const QRect box(QPoint(0, 0), about.GetWidget()->size());
    for (int id : {IDC_ABOUT_VERSION, IDC_ABOUT_PLUGINS, IDOK, IDC_ABOUT_IMAGE}) {
        QWidget* control = about.GetDlgItem(id)->GetWidget();
        EXPECT_TRUE(box.contains(control->geometry())) << id;
    }
    auto* version = qobject_cast<QLabel*>(about.GetDlgItem(IDC_ABOUT_VERSION)->GetWidget());
    ASSERT_NE(version, nullptr);
    EXPECT_GE(version->width(), version->fontMetrics().horizontalAdvance(version->text())) << "the line is cut";
    about.DestroyWindow();
}

// The real program on this X server, with a resource folder and runtime folder of the test's own.
class Program {
  public:
    Program() : m_runtime(), m_env("XDG_RUNTIME_DIR", m_runtime.path()), m_res("QPMResDir", m_runtime.path() + "/") {
        ::chmod(m_runtime.path().c_str(), 0700);
        std::filesystem::create_directories(ResDir());
    }
    std::string ResDir() const { return m_runtime.path() + "/Resources/"; }
    // Starts it in folder (the test's own when empty) with one argument when given; its
    // standard error into stderrPath when given.
    pid_t Start(const std::string& argument = "", const std::string& folder = "", const std::string& stderrPath = "") {
        std::string path = TESS_PROGRAM, arg = argument;
        char* argv[] = {path.data(), arg.empty() ? nullptr : arg.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (!stderrPath.empty())
            posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // True once a first instance answers with its main window.
    static bool WaitUntilRunning() {
        return tess_test::RunEventsUntil(
            [] {
                CInstanceChecker probe("Velto Tessaline");
                return probe.IsAnotherInstanceRunning() && probe.ActivateOtherInstance(nullptr, 0, 200) != nullptr;
            },
            60000);
    }
    static int Wait(pid_t pid) {
        int status = -1;
        const bool ended = tess_test::RunEventsUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120000);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    tess_test::TempDir m_runtime;
    tess_test::ScopedEnv m_env, m_res;
};

// The real program starts where it was left, shows its menus, plug-in buttons and client area;
// quitting keeps its placement and recent jobs, which the next start takes up again.
TEST_F(OnX, TheProgramShowsItsFrameAndKeepsItsPlacementAndRecentJobsAcrossStarts) {
    Program program;
    {
        QBXOptsDb prefs;
        prefs.SetAppDefaults();
        prefs.SetString("temp", program.ResDir());
        prefs.SetString("mainWindowState", "1,10,20,810,620");
        ASSERT_EQ(prefs.Save((program.ResDir() + "Main.prf").c_str()), 0);
        QBXOptsDb recent;
        recent.Create();
        recent.SetString("mru0", "/jobs/poster.ps");
        ASSERT_EQ(recent.Save((program.ResDir() + "MRU3").c_str()), 0);
    }
    for (int run = 0; run < 2; ++run) {
        pid_t pid = program.Start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(Program::WaitUntilRunning());
        QImage screen;
        // The client area's colour (string 75) shows below the logo once the frame has painted.
        const bool drawn = tess_test::RunEventsUntil(
            [&] {
                screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                return !screen.isNull() && QColor(screen.pixel(400, 580)) == QColor(32, 32, 32);
            },
            60000);
        EXPECT_TRUE(drawn) << "run " << run;
        screen.save(QString::fromStdString(tess_test::ArtefactPath("tessaline-program-" + std::to_string(run))));
        // Menu bar and plug-in buttons along the top of the frame, the logo in the middle.
        EXPECT_GT(Colours(screen, QRect(12, 22, 300, 20)), 2);
        EXPECT_GT(Colours(screen, QRect(12, 40, 300, 90)), 4);
        EXPECT_GT(Colours(screen, QRect(280, 250, 260, 160)), 4);
        EXPECT_EQ(Colours(screen, QRect(850, 100, 100, 100)), 1);  // nothing right of the frame
        CInstanceChecker("Velto Tessaline").QuitOtherInstance(0);
        EXPECT_EQ(Program::Wait(pid), 0);

        QBXOptsDb prefs, recent;
        ASSERT_EQ(prefs.Load((program.ResDir() + "Main.prf").c_str()), 0);
        EXPECT_STREQ(prefs.GetString("mainWindowState", ""), "1,10,20,810,620") << "run " << run;
        // The recent job, first in the list, is kept as the list's first set.
        ASSERT_EQ(recent.Load((program.ResDir() + "MRU1").c_str()), 0) << "run " << run;
        EXPECT_STREQ(recent.GetString("mru0", ""), "/jobs/poster.ps");
    }
}

// The real program under a window manager keeps the placement it was given across starts,
// and one saved larger than the screen (at a scale of 1.5 the screen holds 683 x 512) comes
// back fitted to it.
TEST_F(OnX, UnderAWindowManagerTheMainWindowKeepsItsPlacementAndFitsItsScreen) {
    tess_test::ManagedDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "needs Xvfb and openbox";
    tess_test::ScopedEnv onIt("DISPLAY", display.Name());
    struct Case {
        const char* scale;
        const char* saved;
        const char* kept;
    };
    for (const Case& c : {Case{"1", "1,10,40,810,640", "1,10,40,810,640"}, Case{"1.5", "1,10,40,1010,740", nullptr}}) {
        SCOPED_TRACE(c.scale);
        tess_test::ScopedEnv scale("QT_SCALE_FACTOR", c.scale);
        Program program;
        QBXOptsDb prefs;
        prefs.SetAppDefaults();
        prefs.SetString("temp", program.ResDir());
        prefs.SetString("mainWindowState", c.saved);
        ASSERT_EQ(prefs.Save((program.ResDir() + "Main.prf").c_str()), 0);
        for (int run = 0; run < 2; ++run) {
            const pid_t pid = program.Start();
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(Program::WaitUntilRunning());
            QThread::msleep(500);  // the window manager has framed and placed it
            CInstanceChecker("Velto Tessaline").QuitOtherInstance(0);
            EXPECT_EQ(Program::Wait(pid), 0);
            QBXOptsDb after;
            ASSERT_EQ(after.Load((program.ResDir() + "Main.prf").c_str()), 0);
            const std::string kept = after.GetString("mainWindowState", "");
            if (c.kept) {
                EXPECT_EQ(kept, c.kept) << "run " << run;
                continue;
            }
            int show = 0, left = 0, top = 0, right = 0, bottom = 0;
            ASSERT_EQ(std::sscanf(kept.c_str(), "%d,%d,%d,%d,%d", &show, &left, &top, &right, &bottom), 5) << kept;
            EXPECT_GE(left, 0) << kept;
            EXPECT_GE(top, 0) << kept;
            EXPECT_LE(right, 683) << kept;
            EXPECT_LE(bottom, 512) << kept;
        }
    }
}

// A second start hands its file, made absolute, to the first instance's window and ends.
TEST_F(OnX, ASecondStartHandsItsFileOverMadeAbsoluteAndEnds) {
    Program program;
    tess_test::TempDir work;
    CWinApp app{"HandOverTest"};
    HandOverWindow first;
    ASSERT_TRUE(first.LoadFrame(IDR_MAINFRAME));
    app.m_pMainWnd = &first;
    CInstanceChecker checker("Velto Tessaline");
    ASSERT_FALSE(checker.IsAnotherInstanceRunning());
    ASSERT_EQ(checker.MarkFirstInstance(), 1);
    const std::string cwd = std::filesystem::canonical(work.path()).string();
    struct Case {
        std::string given, handed;
    } cases[] = {{"sub/a.ps", cwd + "/sub/a.ps"}, {"/data/b.pdf", "/data/b.pdf"}};
    for (const Case& c : cases) {
        first.received.clear();
        pid_t pid = program.Start(c.given, work.path(), work.file("stderr.txt"));
        ASSERT_GT(pid, 0);
        EXPECT_EQ(Program::Wait(pid), 0) << c.given;
        EXPECT_EQ(first.received, std::vector<std::string>{c.handed});
    }
    app.m_pMainWnd = nullptr;
    first.DestroyWindow();
}
}  // namespace
