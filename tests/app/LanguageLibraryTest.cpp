// The language resource library at the program's start, in this process on X (a private Xvfb
// without a display): the library of the program's build (2.2) gives the program its texts and
// resources; another build is unloaded again, with a warning unless it reports 0.0; a missing
// library is no error. The status bar's idle text tells whose texts the program shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/CFernhallApp.h"
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/FrameworkIds.h"
#include "platform/mfc/ResourceTables.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/app/KeptStdErr.h"
#include "tests/app/ProgramSettings.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"

namespace {

// The program in a folder of its own, the RIP library beside it.
class LanguageLibrary : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        for (const char* d : {"runtime", "tmp", "out"}) ::mkdir(dir.file(d).c_str(), 0700);
        ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "file",
                                                 dir.file("out/job.prn")),
                  0);
    }
    static std::string IdleText() {
        CString idle;
        idle.LoadString(0xE001u);
        return idle.str();
    }
    static bool MenusFromALibrary() {
        const tess_mfc::ResMenu* menu = tess_mfc::FindMenu(IDR_MAINFRAME);
        return menu && menu != &TessalineResources().menus[0];
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.file("runtime")};
    tess_test::ScopedRegistry registry{dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    tess_mfc::DialogScript script;
    app_test::KeptStdErr keptStdErr;
};

// The library of the program's build speaks in the main window: its status bar's idle text is
// the library's (test-artefacts/language-library-main-window.png).
TEST_F(LanguageLibrary, TheProgramsBuildGivesTheWindowItsTexts) {
    tess_test::ScopedEnv language{"TESSALINE_LANGUAGE_LIBRARY", TEST_VERBAPACK_22};
    {
        CFernhallApp app;
        ASSERT_TRUE(app.InitApplication());
        ASSERT_TRUE(app.InitInstance());
        auto* status = dynamic_cast<CStatusBar*>(app.GetMainFrame()->GetControlBar(AFX_IDW_STATUS_BAR));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->GetPaneText(0).str(), "Ready, in the language library's words");
        tess_test::Shoot(app.GetMainFrame()->GetWidget())
            .save(QString::fromStdString(tess_test::ArtefactPath("language-library-main-window")));
        app.ExitInstance();
    }
    EXPECT_TRUE(script.Boxes().empty());
    EXPECT_EQ(IdleText(), "Ready") << "the program's own texts are back once the application has gone";
    tess_test::RunEventsUntil([] { return false; }, 20);
}

// Another build is unloaded again, with a warning unless it reports 0.0; a missing library is no
// error; the program's own library carries every resource of the program.
TEST_F(LanguageLibrary, AnotherBuildIsToldOfAndTheProgramsOwnTextsStay) {
    const std::string warning = "Executable (2.2) and Verbapack (1.0) build numbers do not match";
    const struct {
        const char* library;
        const char* box;  // the one box, or none
        bool menus;       // the menus come from the library
    } cases[] = {
        {TEST_VERBAPACK_10, warning.c_str(), false},
        {TEST_VERBAPACK_00, nullptr, false},
        {"no-such-library.so", nullptr, false},
        {VERBAPACK, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        tess_test::ScopedEnv language{"TESSALINE_LANGUAGE_LIBRARY", c.library};
        const size_t before = script.Boxes().size();
        {
            CFernhallApp app;
            ASSERT_TRUE(app.InitApplication());
            EXPECT_EQ(IdleText(), "Ready");
            EXPECT_EQ(MenusFromALibrary(), c.menus);
        }
        EXPECT_FALSE(MenusFromALibrary());
        ASSERT_EQ(script.Boxes().size() - before, c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(script.Boxes().back().text, c.box);
            EXPECT_EQ(script.Boxes().back().caption, "Build numbers do not match");
        }
    }
}

}  // namespace
