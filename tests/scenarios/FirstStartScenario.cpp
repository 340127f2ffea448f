// The program's first start on a machine that has never run it (no settings, no print spooler):
// the preferences open by themselves and no error box comes, the defaults are written, and the
// second start opens no dialog and finds the window where the first one left it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QWidget>

#include "core/options/QBXOptsDb.h"
#include "dialogs/CPagePrefsApp.h"
#include "platform/mfc/CWnd.h"
#include "tests/scenarios/Desktop.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/Program.h"
#include "tests/scenarios/Sight.h"

namespace scenario {
namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(FirstStart, OnAFreshMachineThePreferencesOpenNoErrorShowsAndTheDefaultsAreWritten) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program(Program::Settings::kNone);
    std::string caption;
    bool mainPrfBeforeOk = false;
    ASSERT_TRUE(program.Start([&](QWidget* dialog) {
        caption = dialog->windowTitle().toStdString();
        mainPrfBeforeOk = !program.Option("Main.prf", "dropRIP").empty();
        Shoot(dialog, "first-start-preferences");
        Click(Control(CWnd::FromWidget(dialog), IDOK));
    }));
    EXPECT_EQ(caption, "Preferences");
    EXPECT_TRUE(mainPrfBeforeOk) << "Main.prf was not written before the preferences opened";
    program.ExpectNoBoxes("the first start");
    Shoot(program.Window(), "first-start-main");
    EXPECT_TRUE(program.Window()->isVisible());
    EXPECT_EQ(program.Window()->windowTitle().left(9), "Tessaline");

    // The defaults a new Main.prf receives, and the print plug-in's output folder made.
    EXPECT_EQ(program.Option("Main.prf", "dropRIP"), "print");
    EXPECT_EQ(program.Option("Main.prf", "maxHFJobs"), "1");
    EXPECT_EQ(program.Option("Main.prf", "writeHFLog"), "true");
    EXPECT_EQ(program.Option("Main.prf", "temp"), program.TempFolder());
    EXPECT_FALSE(program.Option("Main.prf", "resunits").empty());
    EXPECT_TRUE(IsFolder(program.TempFolder() + "/Tessaline")) << "the output folder was not made";
    EXPECT_EQ(program.Option("print.prf", "outputDir"), program.TempFolder() + "/Tessaline");

    const QRect first = program.Window()->geometry();
    ASSERT_TRUE(program.Exit());
    const std::string placement = program.Option("Main.prf", "mainWindowState");
    EXPECT_EQ(placement.rfind("1,", 0), 0u) << "the window's placement was kept as " << placement;

    // The second start: no dialog, no box, the window as it was left.
    ASSERT_TRUE(program.Start());
    program.ExpectNoBoxes("the second start");
    EXPECT_EQ(program.Window()->geometry(), first);
    ASSERT_TRUE(program.Exit());
    EXPECT_EQ(program.Option("Main.prf", "mainWindowState"), placement) << "the window crept between starts";
}

// A Main.prf without a temporary folder: the start opens the preferences, which offer the
// system's temporary folder, and OK keeps it.
TEST(FirstStart, WithoutATemporaryFolderThePreferencesOpenWithTheSystemOne) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    QBXOptsDb prefs;
    ASSERT_EQ(prefs.Load((program.Resources() + "Main.prf").c_str()), 0);
    prefs.Remove("temp");
    ASSERT_EQ(prefs.Save((program.Resources() + "Main.prf").c_str()), 0);
    std::string offered;
    ASSERT_TRUE(program.Start([&](QWidget* dialog) {
        offered = Text(Shown(dialog, CPagePrefsApp::kTempFolder));
        Click(Control(CWnd::FromWidget(dialog), IDOK));
    }));
    EXPECT_EQ(offered.rfind(program.TempFolder(), 0), 0u) << offered;
    EXPECT_EQ(program.Option("Main.prf", "temp").rfind(program.TempFolder(), 0), 0u)
        << program.Option("Main.prf", "temp");
    program.ExpectNoBoxes("the start");
    EXPECT_TRUE(program.Exit());
}

// Without a print spooler the printer lists hold the cassette printers, and no box comes.
TEST(FirstStart, NoBoxComesWithoutAPrintSpooler) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program(Program::Settings::kNone);
    ASSERT_TRUE(program.Start([&](QWidget* dialog) { Click(Control(CWnd::FromWidget(dialog), IDOK)); }));
    program.ExpectNoBoxes("the first start");
}

}  // namespace
}  // namespace scenario
