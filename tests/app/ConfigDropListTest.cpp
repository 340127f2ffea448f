// The configuration drop list headless, with a plug-in whose options dialog a test scripts:
// making, renaming, duplicating and deleting configurations, the buttons a selection enables,
// and PDF files dropped on a row becoming queue jobs with that configuration.
#include "app/ConfigDropList.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/DragDrop.h"
#include "res/TessalineResources.h"
#include "tests/app/RoadHost.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>
#include <algorithm>
#include <fstream>
#include <functional>

namespace {

// Its options dialog runs the test's edit and answers with its result.
class ScriptedPlugin : public jobs_test::TestPlugin {
  public:
    using Edit = std::function<int(QBXOptsDb&)>;
    explicit ScriptedPlugin(std::shared_ptr<Edit> edit) : m_edit(std::move(edit)) {}
    Plugin* CreateInstance() override { return new ScriptedPlugin(m_edit); }
    const char* GetName() override { return "poster"; }
    void DefineOptions() override {
        m_jobOptions.Create();
        m_jobOptions.SetString("copies", "1");
    }
    int ShowOptions(CWnd*, void*, QBXOptsDb* options, QBXOptsDb*) override { return (*m_edit)(*options); }

  private:
    std::shared_ptr<Edit> m_edit;
};

class ConfigDropListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TessalineResources());
        QBXOptsDb prefs;
        prefs.Create();
        ASSERT_EQ(prefs.SaveRes("Main.prf"), 0);
        host.plugins.Add(new ScriptedPlugin(edit), nullptr);
    }
    void TearDown() override {
        if (list) list->DestroyWindow();
    }
    void Open() {
        list = std::make_unique<ConfigDropList>("Poster", nullptr, host);
        ASSERT_TRUE(list->Create());
    }
    // The configurations' files in the resource folder, by name.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.file("Resources").c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::string(e->d_name).rfind("cfgPoster_", 0) == 0) names.push_back(e->d_name + 10);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetList().GetItemCount(); ++i)
            rows.push_back(list->GetList().GetItemText(i, 0).str());
        return rows;
    }
    void Select(const std::string& name) {
        for (int i = 0; i < list->GetList().GetItemCount(); ++i)
            list->GetList().SetItemState(i, list->GetList().GetItemText(i, 0).str() == name ? LVIS_SELECTED : 0,
                                         LVIS_SELECTED);
    }
    void Press(int id) { list->SendMessage(WM_COMMAND, id); }
    bool Enabled(int id) { return list->GetDlgItem(id)->IsWindowEnabled(); }
    // The options dialog names the configuration, or answers cancel.
    void Answer(const char* name, int result = 0) {
        *edit = [name, result](QBXOptsDb& options) {
            if (name) options.SetString("config_name", name);
            options.SetString("copies", "3");
            return result;
        };
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    CWinApp app{"ConfigDropListTest"};
    std::shared_ptr<ScriptedPlugin::Edit> edit = std::make_shared<ScriptedPlugin::Edit>();
    app_test::RoadHost host;
    std::unique_ptr<ConfigDropList> list;
};

TEST_F(ConfigDropListTest, WithoutConfigurationsOnlyNewAndEditAreEnabledAndEditDoesNothing) {
    Open();
    EXPECT_TRUE(Rows().empty());
    const std::pair<int, bool> expected[] = {{ConfigDropList::kNew, true},     {ConfigDropList::kEdit, true},
                                             {ConfigDropList::kDelete, false}, {ConfigDropList::kDuplicate, false},
                                             {ConfigDropList::kSpare, false},  {ConfigDropList::kClose, true}};
    for (const auto& [id, enabled] : expected) EXPECT_EQ(Enabled(id), enabled) << id;
    int shown = 0;
    *edit = [&](QBXOptsDb&) { return ++shown, 0; };
    Press(ConfigDropList::kEdit);
    EXPECT_EQ(shown, 0);
}

TEST_F(ConfigDropListTest, NewConfigurationsAreSavedAndListedAgainOnTheNextOpen) {
    Open();
    Answer("Poster");
    Press(ConfigDropList::kNew);
    Answer("Banner", 2);  // cancelled
    Press(ConfigDropList::kNew);
    EXPECT_EQ(Rows(), std::vector<std::string>{"Poster"});
    EXPECT_EQ(Files(), std::vector<std::string>{"Poster"});
    QBXOptsDb saved;
    ASSERT_EQ(saved.Load(dir.file("Resources/cfgPoster_Poster").c_str()), 0);
    EXPECT_STREQ(saved.GetString("config_name", ""), "Poster");
    EXPECT_STREQ(saved.GetString("copies", ""), "3");
    list->DestroyWindow();
    list.reset();
    Open();
    EXPECT_EQ(Rows(), std::vector<std::string>{"Poster"});
    Select("Poster");
    for (int id : {ConfigDropList::kDelete, ConfigDropList::kDuplicate, ConfigDropList::kEdit})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(ConfigDropListTest, DuplicatesTakeTheFirstFreeNumber) {
    Open();
    Answer("Poster");
    Press(ConfigDropList::kNew);
    Select("Poster");
    Press(ConfigDropList::kDuplicate);
    Select("Poster");
    Press(ConfigDropList::kDuplicate);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Poster", "Poster1", "Poster2"}));
    Select("Poster1");
    Press(ConfigDropList::kDelete);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Poster", "Poster2"}));
    Select("Poster");
    Press(ConfigDropList::kDuplicate);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Poster", "Poster2", "Poster1"}));
    QBXOptsDb copy;
    ASSERT_EQ(copy.Load(dir.file("Resources/cfgPoster_Poster1").c_str()), 0);
    EXPECT_STREQ(copy.GetString("config_name", ""), "Poster1");
    EXPECT_STREQ(copy.GetString("copies", ""), "3");
}

// A rename writes the new file before the old one goes; a name that is taken or that would
// name a file elsewhere is refused and changes nothing.
TEST_F(ConfigDropListTest, RenamesKeepOneFileAndRefuseNamesThatAreTakenOrNameOtherFiles) {
    Open();
    for (const char* name : {"Poster", "Banner"}) {
        Answer(name);
        Press(ConfigDropList::kNew);
    }
    struct Case {
        const char* to;
        std::vector<std::string> files;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"Banner", {"Banner", "Poster"}, true}, {"../escape", {"Banner", "Poster"}, true},
        {"a/b", {"Banner", "Poster"}, true},    {"a\\b", {"Banner", "Poster"}, true},
        {"", {"Banner", "Poster"}, true},       {"Flyer", {"Banner", "Flyer"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        tess_mfc::DialogScript script;
        Select(list->FindConfig("Poster") ? "Poster" : "Flyer");
        Answer(c.to);
        Press(ConfigDropList::kEdit);
        EXPECT_EQ(Files(), c.files);
        EXPECT_EQ(script.Boxes().size(), c.refused ? 1u : 0u);
        EXPECT_EQ(Rows().size(), 2u);
    }
    EXPECT_NE(list->FindConfig("Flyer"), nullptr);
    EXPECT_EQ(list->FindConfig("Poster"), nullptr);
    EXPECT_FALSE(std::ifstream(dir.file("escape")));
}

TEST_F(ConfigDropListTest, PdfFilesDroppedOnARowAreQueuedWithItsOptions) {
    Open();
    Answer("Poster");
    Press(ConfigDropList::kNew);
    ::mkdir(dir.file("in").c_str(), 0700);
    ::mkdir(dir.file("in/sub").c_str(), 0700);
    for (const char* name : {"in/a.pdf", "in/sub/b.PDF", "in/c.ps"}) tess_test::WriteFileBytes(dir.file(name), "x");

    CListCtrl& rows = list->GetList();
    CRect client;
    rows.GetClientRect(&client);
    // The first row's place in the dialog: a point just inside the list's rows.
    int y = 0;
    while (y < client.Height() && rows.HitTest(CPoint(client.Width() / 2, y)) != 0) ++y;
    ASSERT_LT(y, client.Height());
    POINT onRow{client.Width() / 2, y + 1};
    rows.ClientToScreen(&onRow);
    list->ScreenToClient(&onRow);

    list->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop({dir.file("in")}, onRow.x, onRow.y)));
    list->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop({dir.file("in")}, 1, 1)));
    std::vector<std::string> inputs;
    for (HFJob* job = host.manager.GetPending(); job; job = job->Next()) {
        inputs.push_back(job->GetInputPath(0));
        EXPECT_EQ(job->GetHotFolder().GetSettings().GetString("Name", ""), std::string("Config: Poster"));
        EXPECT_STREQ(job->GetHotFolder().GetProcessOptions().GetString("copies", ""), "3");
    }
    EXPECT_EQ(inputs, (std::vector<std::string>{dir.file("in/a.pdf"), dir.file("in/sub/b.PDF")}));
}

}  // namespace
