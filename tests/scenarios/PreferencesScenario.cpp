// The preferences as the operator works them: every category of the tree visited, a folder
// picked with the browse button, an edit typed, a check box clicked, a unit chosen, the RIP
// memory raised with the spin's button; OK writes them, Cancel forgets the
// next change, and the values are there after a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include "dialogs/CPagePrefsApp.h"
#include "dialogs/CPagePrefsProcess.h"
#include "dialogs/CPagePrefsRIP.h"
#include "platform/mfc/CWnd.h"
#include "tests/scenarios/Desktop.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/Program.h"
#include "tests/scenarios/Sight.h"
#include "widgets/CGetFolderControl.h"

namespace scenario {
namespace {

constexpr int kCategoryTree = 1561, kCategoryTitle = 1614;

// The category's row in the tree, clicked; its title shows above the page.
bool ChooseCategory(QWidget* dialog, const std::string& category) {
    QPoint at;
    QWidget* viewport = RowAt(Shown(dialog, kCategoryTree), category, &at);
    if (!viewport) {
        ADD_FAILURE() << "no category " << category;
        return false;
    }
    if (!Click(viewport, at)) return false;
    Settle();
    return true;
}

std::vector<std::string> Categories(QWidget* dialog) {
    std::vector<std::string> names;
    for (const std::string& row : Rows(Shown(dialog, kCategoryTree))) names.push_back(row.substr(0, row.find('|')));
    return names;
}

// View > Preferences..., with handler working the dialog.
void WithPreferences(Program& program, const std::function<void(QWidget*)>& handler) {
    WithModal([&] { ChooseMenu(program.Window(), {"View", "Preferences..."}); }, handler);
}

// The browse button beside a folder edit.
QWidget* BrowseButton(QWidget* dialog) { return Shown(dialog, CDDXFolderModifyButton::kId); }

TEST(Preferences, EveryPageIsReachedOkKeepsCancelForgetsAndARestartShowsTheValues) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    const std::string folder = program.Folder() + "/temp2";
    ::mkdir(folder.c_str(), 0700);
    const std::string byKeys = program.Folder() + "/temp3";
    ::mkdir(byKeys.c_str(), 0700);
    std::string memoryBefore, memoryAfter, units;
    std::vector<std::string> categories;
    WithPreferences(program, [&](QWidget* dialog) {
        categories = Categories(dialog);
        for (const std::string& category : categories) {
            if (!ChooseCategory(dialog, category)) continue;
            EXPECT_NE(Text(Shown(dialog, kCategoryTitle)).find(category), std::string::npos)
                << "the title reads " << Text(Shown(dialog, kCategoryTitle)) << " for " << category;
            Shoot(dialog, "preferences-" + category);
        }
        for (const std::string& category : categories) {
            ChooseCategory(dialog, category);
            if (QWidget* temp = Shown(dialog, CPagePrefsApp::kTempFolder)) {
                // The folder picked with the browse button: reached from the edit with Tab and
                // pressed with Space, then clicked.
                program.Script().AnswerChooser({byKeys});
                EXPECT_TRUE(Click(temp));
                Key(Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), BrowseButton(dialog));
                Key(Qt::Key_Space);
                EXPECT_EQ(Text(temp), byKeys) << "Space on the browse button";
                program.Script().AnswerChooser({folder});
                EXPECT_TRUE(Click(BrowseButton(dialog)));
                EXPECT_EQ(Text(temp), folder);
            }
            if (QWidget* jobs = Shown(dialog, CPagePrefsProcess::kMaxJobs)) {
                EXPECT_TRUE(TypeInto(jobs, "2"));
                // Keep log starts cleared here: a click at its middle (right of its text) sets
                // it, the next clears it.
                QWidget* log = Shown(dialog, CPagePrefsProcess::kWriteLog);
                ASSERT_FALSE(Checked(log));
                EXPECT_TRUE(Click(log));
                EXPECT_TRUE(Checked(log)) << "the click did not set Keep log";
                EXPECT_TRUE(Click(log));
                EXPECT_FALSE(Checked(log)) << "the click did not clear Keep log";
                QWidget* length = Shown(dialog, CPagePrefsProcess::kLengthUnit);
                // The other of the first two units offered.
                auto* list = qobject_cast<QComboBox*>(length);
                ASSERT_TRUE(list && list->count() >= 2);
                units = list->itemText(list->currentIndex() == 0 ? 1 : 0).toStdString();
                EXPECT_TRUE(ChooseInCombo(length, QString::fromStdString(units)));
            }
            if (QWidget* memory = Shown(dialog, CPagePrefsRIP::kMemory)) {
                memoryBefore = Text(memory);
                QWidget* spin = Shown(dialog, CPagePrefsRIP::kSpin);
                EXPECT_TRUE(Click(spin, QPoint(spin->width() / 2, spin->height() / 4)));
                EXPECT_TRUE(Click(spin, QPoint(spin->width() / 2, spin->height() / 4)));
                EXPECT_EQ(std::atoi(Text(memory).c_str()), std::atoi(memoryBefore.c_str()) + 2) << "the spin's button";
                memoryAfter = Text(memory);
            }
        }
        program.ExpectNoBoxes("the preferences");
        EXPECT_TRUE(Click(Shown(dialog, IDOK)));
    });
    EXPECT_GE(categories.size(), 4u);
    EXPECT_EQ(program.Option("Main.prf", "temp"), folder);
    EXPECT_EQ(program.Option("Main.prf", "maxHFJobs"), "2");
    EXPECT_EQ(program.Option("Main.prf", "writeHFLog"), "false");
    EXPECT_EQ(program.Option("Main.prf", "units").substr(0, 1), units.substr(0, 1)) << units;
    EXPECT_EQ(std::atol(program.Option("RIP.prf", "totalsize").c_str()), std::atol(memoryAfter.c_str()) << 20);

    // Cancel forgets what was typed.
    WithPreferences(program, [&](QWidget* dialog) {
        for (const std::string& category : categories) {
            ChooseCategory(dialog, category);
            if (QWidget* jobs = Shown(dialog, CPagePrefsProcess::kMaxJobs)) {
                EXPECT_TRUE(TypeInto(jobs, "3"));
            }
        }
        EXPECT_TRUE(Click(Shown(dialog, IDCANCEL)));
    });
    EXPECT_EQ(program.Option("Main.prf", "maxHFJobs"), "2");

    // After a restart the dialog shows what OK kept.
    ASSERT_TRUE(program.Exit());
    ASSERT_TRUE(program.Start());
    WithPreferences(program, [&](QWidget* dialog) {
        for (const std::string& category : categories) {
            ChooseCategory(dialog, category);
            if (QWidget* temp = Shown(dialog, CPagePrefsApp::kTempFolder)) {
                EXPECT_EQ(Text(temp), folder);
            }
            if (QWidget* jobs = Shown(dialog, CPagePrefsProcess::kMaxJobs)) {
                EXPECT_EQ(Text(jobs), "2");
                EXPECT_FALSE(Checked(Shown(dialog, CPagePrefsProcess::kWriteLog)));
                EXPECT_EQ(Text(Shown(dialog, CPagePrefsProcess::kLengthUnit)), units);
            }
            if (QWidget* memory = Shown(dialog, CPagePrefsRIP::kMemory)) {
                EXPECT_EQ(Text(memory), memoryAfter);
            }
        }
        EXPECT_TRUE(Click(Shown(dialog, IDCANCEL)));
    });
    program.ExpectNoBoxes("the preferences after the restart");
    EXPECT_TRUE(program.Exit());
}

// The Up and Down keys in the RIP memory edit step its spin (it has arrow keys).
TEST(Preferences, TheArrowKeysStepTheRipMemory) {
    ASSERT_TRUE(OnScreen()) << "needs Xvfb";
    Program program;
    ASSERT_TRUE(program.Start());
    WithPreferences(program, [&](QWidget* dialog) {
        for (const std::string& category : Categories(dialog)) {
            ChooseCategory(dialog, category);
            if (QWidget* memory = Shown(dialog, CPagePrefsRIP::kMemory)) {
                const int before = std::atoi(Text(memory).c_str());
                EXPECT_TRUE(Click(memory));
                Key(Qt::Key_Up);
                Key(Qt::Key_Up);
                Key(Qt::Key_Down);
                EXPECT_EQ(std::atoi(Text(memory).c_str()), before + 1);
            }
        }
        EXPECT_TRUE(Click(Shown(dialog, IDCANCEL)));
    });
}

}  // namespace
}  // namespace scenario
