// A RIP job's input and output names and the input chooser.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/options/QBXOptsDb.h"
#include "jobs/NGroup.h"
#include "jobs/NameGrouperName.h"
#include "jobs/rip/InputFileChooser.h"
#include "platform/mfc/DialogScript.h"
#include "platform/win32/win32_messagebox.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "widgets/InputFileDialog.h"

namespace {

using jobs_test::TestRIPPlugin;

class PluginRIPNamesTest : public ::testing::Test {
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

TEST_F(PluginRIPNamesTest, TheInputsTitlePathsAndRemoval) {
    EXPECT_FALSE(job.HasInput());
    EXPECT_EQ(job.GetInputPath(0), nullptr);
    job.SetInputFile("/data/jobs/Poster.EPS");
    EXPECT_TRUE(job.HasInput());
    char title[300];
    job.GetInputTitle(title);
    EXPECT_STREQ(title, "Poster.EPS");
    EXPECT_STREQ(job.GetInputPath(0), "/data/jobs/Poster.EPS");
    EXPECT_EQ(job.GetInputPath(1), nullptr);
    EXPECT_NE(job.RemoveInput("/data/jobs/other.eps"), 0);
    EXPECT_TRUE(job.HasInput());
    EXPECT_EQ(job.RemoveInput("/DATA/jobs/poster.eps"), 0);
    EXPECT_FALSE(job.HasInput());
}

// A name as a grouper makes one: its base name is its file name.
class GroupName : public NameGrouperName {
  public:
    using NameGrouperName::NameGrouperName;
    NameGrouperName* Clone() const override { return new GroupName(GetPath()); }
    const char* GetGrouperName() const override { return "test"; }
};

TEST_F(PluginRIPNamesTest, AGroupIsTheInputWithItsTitlePathsRemovalAndOutputName) {
    NGroup group;
    for (const char* path : {"/data/hot/photo.eps", "/data/hot/photo.C", "/data/hot/extra.plate.ps"})
        group.Append(new GroupName(path));
    job.SetInputGroup(&group);
    EXPECT_EQ(job.GetInputGroup(), &group);
    EXPECT_TRUE(job.HasInput());
    char title[300];
    job.GetInputTitle(title);
    EXPECT_STREQ(title, "photo.eps");
    EXPECT_STREQ(job.GetInputPath(1), "/data/hot/photo.C");
    EXPECT_EQ(job.GetInputPath(3), nullptr);
    // Several names: the output is named after the group's title.
    job.SetHotFolderJob(true);
    job.MakeOutputName("/data/out");
    EXPECT_STREQ(job.GetOutputFile(), "/data/out/photo.%f");

    // A member goes, whatever the case of the path and even given its own text; it was not the
    // single input.
    EXPECT_NE(job.RemoveInput("/DATA/HOT/PHOTO.EPS"), 0);
    EXPECT_NE(job.RemoveInput(job.GetInputPath(0)), 0);
    ASSERT_EQ(group.GetCount(), 1);
    // One name: the output is named after it.
    job.MakeOutputName("/data/out");
    EXPECT_STREQ(job.GetOutputFile(), "/data/out/extra.plate.%f");

    delete group.Take(group.GetFirst());
    job.GetInputTitle(title);
    EXPECT_STREQ(title, "");
    EXPECT_EQ(job.GetInputPath(0), nullptr);
    job.Reset();  // the group is forgotten, not deleted
    EXPECT_EQ(job.GetInputGroup(), nullptr);
    EXPECT_FALSE(job.HasInput());
}

TEST_F(PluginRIPNamesTest, ChoosingAFileInANewFolderRemembersTheFolder) {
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
TEST_F(PluginRIPNamesTest, WithoutAChooserChoosingIsACancel) {
    SetInputFileChooser(nullptr);
    job.SetInputFile("/data/in/poster.ps");
    tess_mfc::DialogScript script;
    script.AnswerChooser({"/data/other/card.pdf"});
    EXPECT_EQ(job.ChooseInput(nullptr), IDCANCEL);
    EXPECT_FALSE(job.HasInput());
    EXPECT_TRUE(script.Choosers().empty());
    EXPECT_STREQ(job.GetJobOptions().GetString("inputDir", ""), "");
}

TEST_F(PluginRIPNamesTest, OutputNamesFromTheInputOrAGivenPath) {
    job.SetInputFile("/data/in/poster.final.ps");
    job.MakeOutputName(nullptr);
    EXPECT_STREQ(job.GetJobOptions().GetString("outputDir", ""), "/data/in/");
    EXPECT_STREQ(job.GetJobOptions().GetString("outputFile", ""), "/data/in/.%f");
    job.MakeOutputName("/data/out/poster.final.ps");
    EXPECT_STREQ(job.GetJobOptions().GetString("outputDir", ""), "/data/out/");
    EXPECT_STREQ(job.GetOutputFile(), "/data/out/poster.final.%f");
    EXPECT_STREQ(job.GetJobOptions().GetString("outputFileThumb", ""), "/data/out/poster.final_thumb.%f");

    // A hot folder's job: the argument is the folder, the input names the file.
    job.SetHotFolderJob(true);
    job.MakeOutputName("/data/hot/out");
    EXPECT_STREQ(job.GetJobOptions().GetString("outputDir", ""), "/data/hot/out");
    EXPECT_STREQ(job.GetOutputFile(), "/data/hot/out/poster.final.%f");
}

}  // namespace
