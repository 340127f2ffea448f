// A RIP job's input chosen through the program's file dialog, and the job without a chooser.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/options/QBXOptsDb.h"
#include "jobs/rip/InputFileChooser.h"
#include "platform/mfc/DialogScript.h"
#include "platform/win32/win32_messagebox.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "widgets/InputFileDialog.h"

namespace {

using jobs_test::TestRIPPlugin;

class InputFileChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        job.GetPrefs().Create();
        job.SetPrefsDefaults();
        job.DefineOptions();
    }
    tess_test::TempDir temp;
    tess_test::ScopedEnv resources{"QPMResDir", temp.path()};
    TestRIPPlugin job;
};

TEST_F(InputFileChooserTest, ChoosingAFileInANewFolderRemembersTheFolder) {
    SetInputFileChooser(ChooseFileToOpen);
    const std::string folder = temp.file("art") + "/";
    std::filesystem::create_directories(QBXOptsDb::GetResDir());
    tess_mfc::DialogScript script;
    script.AnswerChooser({folder + "card.pdf"});
    ASSERT_EQ(job.ChooseInput(nullptr), 0);
    EXPECT_STREQ(job.GetInputFile(), (folder + "card.pdf").c_str());
    EXPECT_EQ(script.Choosers(), std::vector<std::string>{"Select a PostScript or PDF File"});
    EXPECT_STREQ(job.GetInitialDir(), folder.c_str());
    EXPECT_STREQ(job.GetJobOptions().GetString("inputDir", ""), folder.c_str());
    QBXOptsDb saved;
    saved.Create();
    ASSERT_EQ(saved.LoadRes("print.prf"), 0);
    EXPECT_STREQ(saved.GetString("initialdir_rip_input", ""), folder.c_str());

    // Cancelled: nothing changes but the input, which was emptied for the dialog.
    script.AnswerChooser({});
    EXPECT_EQ(job.ChooseInput(nullptr), IDCANCEL);
    EXPECT_FALSE(job.HasInput());
    EXPECT_STREQ(job.GetJobOptions().GetString("inputDir", ""), folder.c_str());
}

// Without a chooser installed the job cannot ask: a cancel that shows nothing and keeps the folders.
TEST_F(InputFileChooserTest, WithoutAChooserChoosingIsACancel) {
    SetInputFileChooser(nullptr);
    job.SetInputFile("/data/in/poster.ps");
    tess_mfc::DialogScript script;
    script.AnswerChooser({"/data/other/card.pdf"});
    EXPECT_EQ(job.ChooseInput(nullptr), IDCANCEL);
    EXPECT_FALSE(job.HasInput());
    EXPECT_TRUE(script.Choosers().empty());
    EXPECT_STREQ(job.GetJobOptions().GetString("inputDir", ""), "");
}

}  // namespace
