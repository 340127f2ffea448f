// The configuration drop list headless, with a plug-in whose options dialog a test scripts:
// making, renaming, duplicating and deleting configurations, the buttons a selection enables,
// PDF files dropped on a row becoming queue jobs with that configuration, and a drag's marked
// row and scrolling.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/road/ConfigDropList.h"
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

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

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

    // Configurations of these names, without the options dialog.
    void Add(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            QBXOptsDb options;
            options.Create();
            options.SetString("config_name", name.c_str());
            list->AddConfig(name.c_str(), options);
        }
    }
    // A point of the list's client area in the dialog's client coordinates.
    CPoint InDialog(POINT point) {
        list->GetList().ClientToScreen(&point);
        list->ScreenToClient(&point);
        return point;
    }
    CPoint OnRow(int row) {
        CRect r;
        EXPECT_TRUE(list->GetList().GetItemRect(row, &r, LVIR_BOUNDS));
        return InDialog(r.CenterPoint());
    }
    // Inside the list, below its last row.
    CPoint BelowTheRows() {
        CRect client;
        list->GetList().GetClientRect(&client);
        return InDialog({client.Width() / 2, client.bottom - 2});
    }
    std::vector<int> RowsWith(UINT state) {
        std::vector<int> rows;
        for (int i = 0; i < list->GetList().GetItemCount(); ++i)
            if (list->GetList().GetItemState(i, state)) rows.push_back(i);
        return rows;
    }
    // The queued jobs' inputs and the configurations they run with.
    std::vector<std::pair<std::string, std::string>> Queued() {
        std::vector<std::pair<std::string, std::string>> jobs;
        for (HFJob* job = host.manager.GetPending(); job; job = job->Next())
            jobs.emplace_back(job->GetInputPath(0), job->GetHotFolder().GetSettings().GetString("Name", ""));
        return jobs;
    }
    // A folder in/ with a.pdf, sub/b.PDF and c.ps.
    void MakeInputs() {
        ::mkdir(dir.file("in").c_str(), 0700);
        ::mkdir(dir.file("in/sub").c_str(), 0700);
        for (const char* name : {"in/a.pdf", "in/sub/b.PDF", "in/c.ps"}) tess_test::WriteFileBytes(dir.file(name), "x");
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

// The dragged files mark the row under the cursor only; a drag that leaves selects the row that
// was selected before it again, a drop does not, and neither leaves a mark.
TEST_F(ConfigDropListTest, ADragMarksTheRowUnderTheCursorAndLeavesNoMark) {
    Open();
    Add({"Poster", "Banner", "Flyer"});
    Select("Banner");
    ::mkdir(dir.file("ps").c_str(), 0700);
    tess_test::WriteFileBytes(dir.file("ps/c.ps"), "x");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("ps")))});
    COleDataObject data(&files);

    EXPECT_EQ(list->DragEnter(&data, 0, OnRow(0)), DROPEFFECT_COPY);
    EXPECT_TRUE(RowsWith(LVIS_SELECTED).empty());
    for (int row : {0, 2, 1}) {
        EXPECT_EQ(list->DragOver(&data, 0, OnRow(row)), DROPEFFECT_COPY);
        EXPECT_EQ(RowsWith(LVIS_DROPHILITED), std::vector<int>{row});
    }
    EXPECT_EQ(list->DragOver(&data, 0, BelowTheRows()), DROPEFFECT_COPY);
    EXPECT_TRUE(RowsWith(LVIS_DROPHILITED).empty());
    EXPECT_EQ(list->DragScroll(0, OnRow(1)), DROPEFFECT_NONE);
    list->DragOver(&data, 0, OnRow(2));
    list->DragLeave();
    EXPECT_TRUE(RowsWith(LVIS_DROPHILITED).empty());
    EXPECT_EQ(RowsWith(LVIS_SELECTED), std::vector<int>{1});

    EXPECT_EQ(list->DragEnter(&data, 0, OnRow(0)), DROPEFFECT_COPY);
    list->DragOver(&data, 0, OnRow(0));
    EXPECT_EQ(list->DropEx(&data, DROPEFFECT_COPY, DROPEFFECT_COPY, OnRow(0)), DROPEFFECT_COPY);
    EXPECT_TRUE(RowsWith(LVIS_DROPHILITED).empty());
    EXPECT_TRUE(RowsWith(LVIS_SELECTED).empty());
    EXPECT_TRUE(Queued().empty());  // a folder without PDF files
    // Over the list again without a new drag: no effect to answer.
    EXPECT_EQ(list->DragOver(&data, 0, OnRow(0)), DROPEFFECT_NONE);
}

// A drag resting on the last whole row scrolls the list down a row each time the delay runs
// out, until the last row shows; resting on the top row scrolls it back to the first.
TEST_F(ConfigDropListTest, ADragRestingOnAnEdgeRowScrollsARowAtATimeUntilTheEnd) {
    Open();
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) names.push_back("Config" + std::to_string(i));
    Add(names);
    CListCtrl& rows = list->GetList();
    const int perPage = rows.GetCountPerPage();
    ASSERT_GT(perPage, 1);
    ASSERT_LT(perPage, 30);
    DWORD now = 1000;
    list->SetTickSource([&] { return now; });
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("in")))});
    COleDataObject data(&files);
    list->DragEnter(&data, 0, OnRow(0));

    const CPoint bottom = OnRow(perPage - 1), top = OnRow(0);
    list->DragOver(&data, 0, bottom);
    now += COleDropTarget::nScrollDelay - 1;
    list->DragOver(&data, 0, bottom);
    EXPECT_EQ(rows.GetTopIndex(), 0);  // the delay has not run out yet
    now += 1;
    list->DragOver(&data, 0, bottom);
    EXPECT_EQ(rows.GetTopIndex(), 1);

    struct Edge {
        CPoint rest;
        int end, step;
    };
    for (const Edge& edge : {Edge{bottom, 30 - perPage, 1}, Edge{top, 0, -1}}) {
        SCOPED_TRACE(edge.end);
        int before = rows.GetTopIndex();
        for (int turn = 0; turn < 10 * 30 * 2; ++turn) {  // a hang bound: ten times the turns it takes
            now += std::max(COleDropTarget::nScrollDelay, COleDropTarget::nScrollInterval);
            list->DragOver(&data, 0, edge.rest);
            const int after = rows.GetTopIndex();
            ASSERT_TRUE(after == before || after == before + edge.step) << before << " to " << after;
            // The row under the cursor when it came, which a scroll has just moved on.
            ASSERT_EQ(RowsWith(LVIS_DROPHILITED), std::vector<int>{edge.step > 0 ? before + perPage - 1 : before});
            before = after;
        }
        EXPECT_EQ(rows.GetTopIndex(), edge.end);
        CRect last, client;
        rows.GetItemRect(29, &last, LVIR_BOUNDS);
        rows.GetClientRect(&client);
        if (edge.step > 0) {
            EXPECT_LE(last.bottom, client.bottom);  // the last row shows whole
        }
    }
}

// Dragged text is refused throughout, and its drop queues nothing.
TEST_F(ConfigDropListTest, ADragWithoutFilesAnswersNoEffectAndQueuesNothing) {
    Open();
    Add({"Poster"});
    QMimeData text;
    text.setText(QString::fromStdString(dir.file("in/a.pdf")));
    COleDataObject data(&text);
    MakeInputs();
    EXPECT_EQ(list->DragEnter(&data, 0, OnRow(0)), DROPEFFECT_NONE);
    EXPECT_EQ(list->DragOver(&data, 0, OnRow(0)), DROPEFFECT_NONE);
    EXPECT_EQ(list->DropEx(&data, DROPEFFECT_NONE, DROPEFFECT_COPY, OnRow(0)), DROPEFFECT_NONE);
    EXPECT_TRUE(Queued().empty());
    EXPECT_TRUE(RowsWith(LVIS_DROPHILITED).empty());
}

// Through the window's own drag events: the dialog takes drags from its start. A drop on a row
// queues the PDF files of the dropped folder and its subfolders with that row's configuration; a
// drop off the rows queues nothing.
TEST_F(ConfigDropListTest, FilesDroppedOnARowAreQueuedWithItsConfigurationAndOffTheRowsNot) {
    Open();
    Add({"Poster", "Banner"});
    MakeInputs();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("in")))});
    QWidget* client = list->ClientWidget();
    const auto drag = [&](CPoint at, const std::vector<int>& marked) {
        const QPoint where(at.x, at.y);
        QDragEnterEvent enter(where, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &enter);
        QDragMoveEvent move(where, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &move);
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        EXPECT_EQ(RowsWith(LVIS_DROPHILITED), marked);
        QDropEvent drop(QPointF(where), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &drop);
        EXPECT_TRUE(RowsWith(LVIS_DROPHILITED).empty());
    };
    drag(BelowTheRows(), {});
    EXPECT_TRUE(Queued().empty());
    drag(OnRow(1), {1});
    const std::vector<std::pair<std::string, std::string>> expected = {{dir.file("in/a.pdf"), "Config: Banner"},
                                                                       {dir.file("in/sub/b.PDF"), "Config: Banner"}};
    EXPECT_EQ(Queued(), expected);
}

}  // namespace
