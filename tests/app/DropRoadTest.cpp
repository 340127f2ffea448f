// The road of dropped and opened files, with a plug-in that records what it was given: which
// drops queue a job (and show its options), which files open in the viewer, and the messages of
// the refusals.
#include "app/road/DropFiles.h"
#include "app/road/DropRoad.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/NGroup.h"
#include "jobs/NameGrouperName.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/DragDrop.h"
#include "tests/app/RoadHost.h"
#include "tests/jobs/TestPdf.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

// What the job instances of a RoadPlugin were given.
struct RoadRecord {
    // Counts calls over all instances that share the record, not per job.
    int optionsShown = 0;
    std::vector<std::string> inputs;
    // Holds the file count of each group that was set; a null group adds nothing.
    std::vector<int> groupSizes;
};

// Stands in for a real job plug-in. The registered object and the instances made from it write
// into one shared record, so a test can read what a job was given without knowing which instance
// got it.
class RoadPlugin : public jobs_test::TestPlugin {
  public:
    explicit RoadPlugin(std::shared_ptr<RoadRecord> record) : m_record(std::move(record)) {}
    // The new instance shares the record but starts without a file or group, so one job's input
    // cannot show up in the next.
    Plugin* CreateInstance() override { return new RoadPlugin(m_record); }
    const char* GetName() override { return "test"; }
    int ShowOptions(CWnd*, void*, QBXOptsDb*, QBXOptsDb*) override {
        // Opens no dialog. The 0 returned lets the job go on: the drops that show options once
        // also queue their job.
        ++m_record->optionsShown;
        return 0;
    }
    // A single file and a group are alternatives, and either one makes the job runnable.
    bool HasInput() override { return !m_input.empty() || m_group; }
    void SetInputFile(const char* path) override {
        // A null path clears the input and is recorded as an empty string.
        m_input = path ? path : "";
        m_record->inputs.push_back(m_input);
    }
    void SetInputGroup(NGroup* group) override {
        m_group = group;
        if (group) m_record->groupSizes.push_back(group->GetCount());
    }
    NGroup* GetInputGroup() override { return m_group; }
    // Ignores the index and knows the single file only, so a job with a group answers with an
    // empty path.
    const char* GetInputPath(int) override { return m_input.c_str(); }

  private:
    std::shared_ptr<RoadRecord> m_record;
    std::string m_input;
    NGroup* m_group = nullptr;
};

const char kPs[] = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 72 72\n%%EndComments\n0 0 72 72 rectfill showpage\n";
const char kEps[] = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n%%EndComments\n0 0 72 72 rectfill\n";
const char kTiff[] = "II*\0\x08\0\0\0";
// Make writes a named pipe, which nobody ever writes, for these bytes.
const char kPipe[] = "<named pipe>";

// Members are built in the order they are declared: the folder first, then the environment
// variable that points at it, then the host and the road that uses the host. They go in reverse,
// so the folder outlives everything that works in it.
class DropRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The plug-in calls itself "test", the same name that the next line saves as dropRIP; the
        // road finds its plug-in by that match.
        host.plugins.Add(new RoadPlugin(record), nullptr);
        SetDropRip("test");
    }
    // Saves Main.prf anew. A failed ASSERT leaves only this helper, so a test that calls it runs
    // on with the failure recorded.
    void SetDropRip(const char* name) {
        QBXOptsDb prefs;
        prefs.Create();
        prefs.SetString("dropRIP", name);
        ASSERT_EQ(prefs.SaveRes("Main.prf"), 0);
    }
    // Writes each file (a name ending in "/" is a folder).
    void Make(const std::vector<std::pair<std::string, std::string>>& files) {
        // Entries are made in list order and mkdir creates one level only, so a folder has to
        // stand before its contents: "g/", then "g/.AppleDouble/", then the file in it. Names must
        // not be empty, since their last character is read.
        for (const auto& [name, bytes] : files) {
            if (name.back() == '/') ::mkdir(dir.file(name).c_str(), 0700);
            else if (bytes == kPipe) ::mkfifo(dir.file(name).c_str(), 0600);
            else tess_test::WriteFileBytes(dir.file(name), bytes);
        }
    }
    // The names dropped on the frame, as its drop handler takes them.
    void Drop(const std::vector<std::string>& names) {
        std::vector<std::string> paths, files;
        for (const std::string& name : names) paths.push_back(dir.file(name));
        HDROP drop = tess_mfc::MakeDrop(paths, 0, 0);
        // Folders are replaced by the files inside them here, before the road sees the list.
        ASSERT_TRUE(CollectDroppedFiles(drop, files, "*.*"));
        // The drop handle is released only after its names have been copied into files.
        DragFinish(drop);
        road.ProcessFileList(files);
    }
    // The box of a file the analysis refused.
    std::string Refused(const std::string& name, const std::string& why) const {
        // For "empty.ps" this gives three lines: the fixed sentence, the full path, and "the file
        // is empty".
        return "Couldn't determine the type of the file\n" + dir.file(name) + "\n" + why;
    }
    std::vector<std::string> Relative(const std::vector<std::string>& paths) {
        std::vector<std::string> names;
        // Cuts the folder and the slash after it, so "<folder>/f/a.tif" becomes "f/a.tif". Each
        // path must lie inside the folder; substr throws for one that is shorter than the part cut
        // off.
        for (const std::string& p : paths) names.push_back(p.substr(dir.path().size() + 1));
        return names;
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    std::shared_ptr<RoadRecord> record = std::make_shared<RoadRecord>();
    app_test::RoadHost host;
    DropRoad road{host};
};

// Each case builds its files, drops them and compares everything the host and the plug-in
// recorded, then wipes both the folder and the records for the next one.
TEST_F(DropRoadTest, DropsAreSortedIntoOneJobAndViewerWindows) {
    // A complete PDF is needed, because the analysis refuses a damaged one, as the last case
    // shows.
    const std::string pdf = jobs_test::TestPdf({{"0 0 1 0 k 0 0 72 72 re f"}});
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> dropped;
        const char* dropRip;
        std::vector<std::string> queuedInputs;  // the inputs of the queued jobs
        int optionsShown;
        std::vector<std::string> opened;
        std::string box;  // the start of the one box shown, empty for none
    };
    // Some cases turn on small differences. A dropped .AppleDouble folder is passed over, yet one
    // found inside a dropped folder is searched. In the page count case the file is 15 + 14 = 29
    // bytes long, the number its message names. A refused or missing file costs one box and does
    // not stop the others.
    const std::vector<Case> cases = {
        {"two PostScript files",
         {{"a.ps", kPs}, {"b.ps", kPs}},
         {"a.ps", "b.ps"},
         "test",
         {},
         0,
         {},
         "Drag and drop of multiple input files is not supported"},
        {"a PDF and a ripped raster file",
         {{"doc.pdf", pdf}, {"page.qpm", kTiff}},
         {"doc.pdf", "page.qpm"},
         "test",
         {"doc.pdf"},
         1,
         {"page.qpm"},
         ""},
        {"a folder of one EPS and two TIFFs",
         {{"f/", ""}, {"f/a.tif", kTiff}, {"f/logo.eps", kEps}, {"f/b.tif", kTiff}},
         {"f"},
         "test",
         {"f/logo.eps"},
         1,
         {"f/a.tif", "f/b.tif"},
         ""},
        {"a top-level .AppleDouble and one inside a folder",
         {{".AppleDouble/", ""},
          {".AppleDouble/x.tif", kTiff},
          {"g/", ""},
          {"g/.AppleDouble/", ""},
          {"g/.AppleDouble/y.tif", kTiff}},
         {".AppleDouble", "g"},
         "test",
         {},
         0,
         {"g/.AppleDouble/y.tif"},
         ""},
        {"an unknown dropRIP", {{"one.ps", kPs}}, {"one.ps"}, "nosuch", {}, 0, {}, "Plugin for \"nosuch\" not found."},
        {"a missing file among others",
         {{"doc.pdf", pdf}, {"page.qpm", kTiff}},
         {"gone.ps", "doc.pdf", "page.qpm"},
         "test",
         {"doc.pdf"},
         1,
         {"page.qpm"},
         "Couldn't open file \"" + dir.file("gone.ps") + "\":\n\t"},
        // What the analysis refuses is no image: its reason is shown, the other files go on.
        {"a named pipe in a dropped folder",
         {{"h/", ""}, {"h/pipe.qpm", kPipe}, {"h/page.qpm", kTiff}},
         {"h"},
         "test",
         {},
         0,
         {"h/page.qpm"},
         Refused("h/pipe.qpm", "\"" + dir.file("h/pipe.qpm") + "\" is not a regular file")},
        {"an empty PostScript file",
         {{"empty.ps", ""}},
         {"empty.ps"},
         "test",
         {},
         0,
         {},
         Refused("empty.ps", "the file is empty")},
        {"a page count the file cannot hold",
         {{"pages.ps", "%!PS-Adobe-3.0\n%%Pages: 1e30\n"}},
         {"pages.ps"},
         "test",
         {},
         0,
         {},
         Refused("pages.ps", "the file says it has 1e30 pages (%%Pages:), more than its 29 bytes can hold")},
        {"a PDF without a cross-reference table",
         {{"bare.pdf", "%PDF-1.4\nnot really\n"}},
         {"bare.pdf"},
         "test",
         {},
         0,
         {},
         Refused("bare.pdf", "the PDF file is damaged: its cross-reference table cannot be read or rebuilt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = dir.path();
        Make(c.files);
        // Must come before the drop, since the road looks up the plug-in's name in the saved
        // preferences.
        SetDropRip(c.dropRip);
        Drop(c.dropped);
        std::vector<std::string> inputs;
        // Asks the queued jobs themselves, so a path recorded by an instance that was never queued
        // would not count.
        for (const auto& job : host.queued) inputs.push_back(job->GetInputPath(0));
        EXPECT_EQ(Relative(inputs), c.queuedInputs);
        // The recent list gets the queued inputs only; files opened in the viewer do not enter it.
        EXPECT_EQ(Relative(host.recent), c.queuedInputs);
        EXPECT_EQ(record->optionsShown, c.optionsShown);
        EXPECT_EQ(Relative(host.opened), c.opened);
        if (c.box.empty()) {
            EXPECT_EQ(host.boxes, std::vector<std::string>{});
        } else {
            ASSERT_EQ(host.boxes.size(), 1u);
            // Only the start is compared, because the text for a missing file goes on with a
            // reason after the tab.
            EXPECT_EQ(host.boxes[0].rfind(c.box, 0), 0u) << host.boxes[0];
        }
        // The host's lists grow with each drop, so they are emptied here and the record is reset
        // below.
        host.queued.clear(), host.opened.clear(), host.recent.clear(), host.boxes.clear();
        *record = RoadRecord();
        // Takes Main.prf away along with the files, which is why every round saves it again. The
        // folder itself is made anew because the fixture keeps using its path.
        std::filesystem::remove_all(root);
        ::mkdir(root.c_str(), 0700);
    }
}

// The configuration drop list collects PDF files only, at any depth.
TEST_F(DropRoadTest, APatternKeepsOnlyItsFilesAndFoldersAreSearchedAtAnyDepth) {
    // The PDF files hold just "x": the search goes by name and never looks at the contents.
    // "top.PDF" also shows that the pattern ignores case.
    Make({{"top.PDF", "x"},
          {"top.ps", kPs},
          {"d/", ""},
          {"d/e/", ""},
          {"d/e/deep.pdf", "x"},
          {"d/skip.tif", kTiff},
          {"d/a.pdf", "x"}});
    std::vector<std::string> files = {dir.file("top.PDF"), dir.file("d"), dir.file("top.ps"), dir.file("gone.pdf")};
    ASSERT_TRUE(ExpandPathsToFiles(files, "*.pdf"));
    // Files named directly come first in their given order, and what the folder held follows.
    // top.ps and d/skip.tif fail the pattern, while gone.pdf stays although it does not exist, so
    // a missing file can still be reported later.
    EXPECT_EQ(Relative(files), (std::vector<std::string>{"top.PDF", "gone.pdf", "d/a.pdf", "d/e/deep.pdf"}));
}

// A second instance's text and the print job's file reach the road whole, never past their end.
TEST_F(DropRoadTest, HandedOverFilesAreReadWithinTheirBytes) {
    Make({{"page.qpm", kTiff}, {"other.qpm", kTiff}});
    const std::string path = dir.file("page.qpm");
    const std::string unterminated = path + "tail";
    // The size leaves out "tail", which follows in memory with no terminator between. Reading up
    // to a terminator instead of the size would give "page.qpmtail".
    COPYDATASTRUCT copy{0, DWORD(path.size()), const_cast<char*>(unterminated.data())};
    road.OnCopyData(&copy);
    const std::string terminated = path + std::string(1, '\0') + "tail";
    // Now the size covers the terminator and "tail" as well, and the name has to end at the
    // terminator.
    copy = {0, DWORD(terminated.size()), const_cast<char*>(terminated.data())};
    road.OnCopyData(&copy);
    // No bytes, no structure and, further down, no string: each is passed over without a box.
    copy = {0, 0, nullptr};
    road.OnCopyData(&copy);
    road.OnCopyData(nullptr);
    road.OnAppProcessFile(new CString(dir.file("other.qpm").c_str()));
    road.OnAppProcessFile(nullptr);
    // Six calls were made and three carried a name: two through OnCopyData and one through
    // OnAppProcessFile.
    EXPECT_EQ(Relative(host.opened), (std::vector<std::string>{"page.qpm", "page.qpm", "other.qpm"}));
    EXPECT_TRUE(host.boxes.empty());
}

// A recent-file entry's options run their job again with its input, or its input group.
TEST_F(DropRoadTest, RecentEntriesRunTheirJobAgain) {
    Make({{"a.ps", kPs}, {"b.ps", kPs}});
    struct Case {
        std::vector<std::pair<const char*, std::string>> options;
        size_t queued;
        std::vector<std::string> inputs;
        std::vector<int> groups;
        std::string box;
    };
    // One mru entry is set as the job's input file. Two entries become a group of 2 and no single
    // file is set, so inputs stays empty. An unknown processType or none at all queues nothing and
    // shows a box.
    const std::vector<Case> cases = {
        {{{"processType", "test"}, {"mru0", dir.file("a.ps")}}, 1, {"a.ps"}, {}, ""},
        {{{"processType", "test"}, {"mru0", dir.file("a.ps")}, {"mru1", dir.file("b.ps")}}, 1, {}, {2}, ""},
        {{{"processType", "nosuch"}, {"mru0", dir.file("a.ps")}},
         0,
         {},
         {},
         "An error occurred during creating the settings for the following configuration type:\nnosuch."},
        {{{"mru0", dir.file("a.ps")}}, 0, {}, {}, "An error occurred"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.size());
        // A fresh set for each case, or mru1 of the second case would turn the third into a group.
        QBXOptsDb options;
        options.Create();
        for (const auto& [key, value] : c.options) options.SetString(key, value);
        road.RerunRecentFile(options);
        EXPECT_EQ(host.queued.size(), c.queued);
        // Read from the record and not from the job, since a job with a group has only an empty
        // path to give, which Relative cannot shorten.
        EXPECT_EQ(Relative(record->inputs), c.inputs);
        EXPECT_EQ(record->groupSizes, c.groups);
        // With a box expected, the comparison below yields an empty text unless there is exactly
        // one, so none or two fail without reading past the list.
        if (c.box.empty()) EXPECT_TRUE(host.boxes.empty());
        else EXPECT_EQ(host.boxes.size() == 1 ? host.boxes[0].substr(0, c.box.size()) : "", c.box);
        host.queued.clear(), host.boxes.clear();
        *record = RoadRecord();
    }
}

// Without Main.prf the road has no plug-in to take the file.
TEST_F(DropRoadTest, WithoutPreferencesNothingIsQueued) {
    // SetUp has already saved a Main.prf, so the test has to delete it before the road looks for
    // it.
    Make({{"a.ps", kPs}});
    ::unlink(dir.file("Resources/Main.prf").c_str());
    road.ProcessFileList({dir.file("a.ps")});
    EXPECT_TRUE(host.queued.empty());
    // The whole list is compared: the road stops at this one message and adds none about the
    // plug-in.
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Preferences not found."});
}

}  // namespace
