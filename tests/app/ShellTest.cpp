// The application shell's start-up and shut-down pieces, headless: command-line paths, the
// recent jobs' option sets, the resource-folder move, the temporary-file clean-up, the RIP
// library check, the main frame's first start, placements, menus and texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CAboutDlg.h"
#include "app/CCustomMDIClient.h"
#include "app/CFernhallApp.h"
#include "app/CMainFrame.h"
#include "app/MRUOptions.h"
#include "app/ResourceMigration.h"
#include "app/riplog/CRipLogDoc.h"
#include "app/riplog/CRipLogView.h"
#include "app/road/OstrelOleDropTarget.h"
#include "core/options/QBXOptsDb.h"
#include "dialogs/CDlgPrinterInfo.h"
#include "jobs/Plugin.h"
#include "jobs/rip/KelvDLL.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/RecentFileList.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/mfc/ToolTips.h"
#include "platform/mfc/ViewPrinting.h"
#include "platform/mfc/WindowPlacement.h"
#include "platform/win32/win32_messagebox.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so it is flushed and closed by the end of the statement and the file
// is complete before the next call looks at it. A folder that does not exist gives no file and no
// error here; the test's later checks then fail instead.
void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Uses lstat, so a symbolic link counts as itself and is not followed. The clean-up tests depend
// on this: a link that must stay is seen even if its target were gone.
bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// A plug-in whose menu text, button and input paths a test sets.
class ShellPlugin : public Plugin {
  public:
    // A null menu is kept apart from an empty text by m_hasMenu, since a std::string cannot hold
    // null. GetMenuText then returns null, which is the case the menu-gap test needs.
    ShellPlugin(std::string name, const char* menu, int button) : m_name(std::move(name)), m_button(button) {
        if (menu) m_menu = menu, m_hasMenu = true;
    }
    // Set by the test directly. The first path names the job in the recent list and in
    // MRUOptions::Find; the following ones are stored beside it, the second under "mru1".
    std::vector<std::string> inputs;

    // The new instance takes the name, menu text and button but not the inputs, so it starts with
    // HasInput false until someone fills its own list.
    Plugin* CreateInstance() override {
        return new ShellPlugin(m_name, m_hasMenu ? m_menu.c_str() : nullptr, m_button);
    }
    void ShowAbout(CWnd*) override {}
    int ChooseInput(CWnd*) override { return 0; }
    int ShowOptions(CWnd*, void*, QBXOptsDb*, QBXOptsDb*) override { return 0; }
    void GetInputTitle(char* out) override { *out = '\0'; }
    // Null past the last path is how a caller learns where the inputs end. The index must not be
    // negative, and the pointer holds only as long as the inputs vector is left unchanged.
    const char* GetInputPath(int i) override { return i < int(inputs.size()) ? inputs[i].c_str() : nullptr; }
    void GetFileFilter(char* out, bool) override { *out = '\0'; }
    const char* GetMenuText() override { return m_hasMenu ? m_menu.c_str() : nullptr; }
    const char* GetPrompt() override { return "prompt"; }
    const char* GetDisplayName() override { return m_name.c_str(); }
    const char* GetName() override { return m_name.c_str(); }
    const char* GetButtonText() override { return m_name.c_str(); }
    int GetButtonImageId() override { return m_button; }
    int GetButtonImageHotId() override { return 0; }
    int GetButtonImagePressedId() override { return 0; }
    void GetVersion(int* major, int* minor) override { *major = 1, *minor = 2; }
    bool HasInput() override { return !inputs.empty(); }
    int RemoveInput(const char*) override { return 1; }
    void DefineOptions() override { m_jobOptions.Create(); }
    void MakeOutputName(const char*) override {}
    void Shutdown() override {}
    int Run() override { return 0; }

  private:
    std::string m_name, m_menu;
    bool m_hasMenu = false;
    int m_button;
};

// Message boxes answered at once, their captions and texts kept.
class BoxRecorder {
  public:
    BoxRecorder() {
        // The sink captures this object, so the recorder must live as long as the sink is
        // installed and must not be moved. Answering with the box's default button keeps a
        // headless test from waiting for a click.
        m_previous = Win32SetMessageBoxSink([this](HWND, const char* text, const char* caption, unsigned type) {
            captions.emplace_back(caption);
            texts.emplace_back(text);
            return Win32MessageBoxDefaultAnswer(type);
        });
    }
    // Puts back the sink found at construction, so recorders nest: the one made last has to go
    // first, or an older sink would be restored too early.
    ~BoxRecorder() { Win32SetMessageBoxSink(m_previous); }
    // Filled in step: captions[i] and texts[i] belong to the same box, in the order the boxes were
    // raised.
    std::vector<std::string> captions, texts;

  private:
    MessageBoxSink m_previous;
};

// ---- Command line ------------------------------------------------------------------------------

TEST(ShellCommandLine, ARelativePathIsJoinedToTheCurrentFolder) {
    tess_test::TempDir work;
    const std::string before = fs::current_path();
    fs::current_path(work.path());
    // Read back from the system and not taken from work.path(), because the temporary folder may
    // be reached through a symbolic link and the current folder is reported with links resolved.
    const std::string cwd = fs::current_path();
    struct Case {
        const char* given;
        std::string absolute;
    } cases[] = {{"sub/a.ps", cwd + "/sub/a.ps"}, {"/a.ps", "/a.ps"}, {"a.ps", cwd + "/a.ps"}, {"", ""}};
    // Only a relative path gets the current folder in front: "a.ps" becomes cwd + "/a.ps" and
    // "/a.ps" stays as given. The empty path stays empty and does not turn into the folder itself.
    for (const Case& c : cases) EXPECT_EQ(CFernhallApp::MakeAbsolute(c.given), c.absolute) << c.given;
    // Must come before the end of the test, where the temporary folder is removed; otherwise the
    // process would be left in a folder that no longer exists and later tests with relative paths
    // would fail.
    fs::current_path(before);
}

// ---- Recent jobs -------------------------------------------------------------------------------

class RecentJobs : public testing::Test {
  protected:
    // The list has four places, the same number as the set files MRU1 to MRU4. The folder ends in
    // a slash because set names are appended to it directly.
    RecentJobs() : list(0, "Recent File List", "File%d", 4) { folder = dir.path() + "/"; }
    // Writes one option set as an earlier run would have left it. The "mru0" key holds the job's
    // first input and is what ties the set to a list entry. A failed ASSERT leaves just this
    // helper, so the test itself goes on.
    void WriteSet(const std::string& name, const std::string& file) {
        QBXOptsDb db;
        db.Create();
        db.SetString("mru0", file);
        db.SetString("color", "cmyk");
        ASSERT_EQ(db.Save((folder + name).c_str()), 0);
    }
    tess_test::TempDir dir;
    std::string folder;
    CRecentFileList list;
    MRUOptions sets;
};

// The file name must match as a whole: a digit outside 1 to 4 or a further character, as in
// "MRU2x", rules a file out. Files are written out of order to show that the number decides the
// place and not the order of writing.
TEST_F(RecentJobs, OnlyMRU1ToMRU4LoadAndSetOneEndsOnTop) {
    WriteSet("MRU1", "/in/one.ps");
    WriteSet("MRU3", "/in/three.ps");
    WriteSet("MRU5", "/in/five.ps");
    WriteSet("MRU2x", "/in/twox.ps");
    WriteSet("MRU0", "/in/zero.ps");
    ErrStack errors;
    EXPECT_EQ(sets.Load(folder, &list, &errors), 0);
    // The list closes up over the missing MRU2, so set three lands at index 1 directly below set
    // one.
    EXPECT_EQ(list[0], "/in/one.ps");
    EXPECT_EQ(list[1], "/in/three.ps");
    EXPECT_TRUE(list[2].IsEmpty());
    EXPECT_NE(sets.Find("/IN/ONE.PS"), nullptr);  // case ignored
    EXPECT_EQ(sets.Find("/in/five.ps"), nullptr);
    EXPECT_EQ(sets.Find("/in/twox.ps"), nullptr);
    // The sets do not close up as the list does: the place between sets one and three stays
    // without a database, although "MRU2x" lies in the folder.
    EXPECT_EQ(sets.Set(1).GetDb(), nullptr);
}

// A folder that was never made is the normal state before any job was stored, so Load reports
// success and leaves the error stack empty.
TEST_F(RecentJobs, AMissingFolderIsNoError) {
    ErrStack errors;
    EXPECT_EQ(sets.Load(folder + "none/", &list, &errors), 0);
    EXPECT_TRUE(errors.IsEmpty());
}

// Follows the sets through three states: a free set taken, a set merged into, and sets given up
// once their files have dropped off the four-place list.
TEST_F(RecentJobs, StoringMergesIntoTheEntrysSetOrEvictsSetsThatLeftTheList) {
    WriteSet("MRU1", "/in/old.ps");
    sets.Load(folder, &list, nullptr);
    ShellPlugin job("print", "&Print", 0);
    job.inputs = {"/in/new.ps", "/in/second.ps"};
    // The job's option database has to be created before values can be set in it; the test does it
    // here as it does not go through DefineOptions.
    job.GetJobOptions().Create();
    job.GetJobOptions().SetString("copies", "2");

    // A new entry takes a free set; the old one's set stays while it is listed.
    list.Add("/in/new.ps");
    // Store comes after list.Add, here and below, because it uses the list to tell which sets are
    // still in use. In the other order the new file would not be listed yet.
    sets.Store(job, list);
    // The pointer leads to the live set and not to a copy, which lets the test plant the "kept"
    // key through it further down.
    QBXOptsDb* stored = sets.Find("/in/new.ps");
    ASSERT_NE(stored, nullptr);
    EXPECT_STREQ(stored->GetString("mru1", ""), "/in/second.ps");
    EXPECT_STREQ(stored->GetString("copies", ""), "2");
    EXPECT_NE(sets.Find("/in/old.ps"), nullptr);

    // The same file again: merged, the job's values win, the set's other keys stay.
    stored->SetString("kept", "yes");
    job.GetJobOptions().SetString("copies", "3");
    sets.Store(job, list);
    // Looked up again after the second Store and not read through the earlier pointer, so the
    // check also holds if the merge replaced the database.
    EXPECT_STREQ(sets.Find("/in/new.ps")->GetString("copies", ""), "3");
    EXPECT_STREQ(sets.Find("/in/new.ps")->GetString("kept", ""), "yes");

    // Four more files: the list drops the oldest, and its set is freed for the newcomer.
    for (const char* file : {"/in/a.ps", "/in/b.ps", "/in/c.ps", "/in/d.ps"}) {
        // With new.ps and old.ps listed, a.ps and b.ps fill the four places. Then c.ps pushes out
        // old.ps and d.ps pushes out new.ps, and each newcomer takes the set that was just freed.
        ShellPlugin other("print", "&Print", 0);
        other.inputs = {file};
        list.Add(file);
        sets.Store(other, list);
    }
    // The two sets that left the list must be gone and not merely shadowed, or Find would offer
    // options for a job the user can no longer pick.
    EXPECT_EQ(sets.Find("/in/old.ps"), nullptr);
    EXPECT_EQ(sets.Find("/in/new.ps"), nullptr);
    for (const char* file : {"/in/a.ps", "/in/b.ps", "/in/c.ps", "/in/d.ps"})
        EXPECT_NE(sets.Find(file), nullptr) << file;
}

TEST_F(RecentJobs, SavingRewritesTheListedPositionsAndLeavesOlderFiles) {
    WriteSet("MRU3", "/in/three.ps");
    // Each Add puts its file on top, so adding b.ps and then a.ps gives a.ps the first position
    // and b.ps the second.
    for (const char* file : {"/in/b.ps", "/in/a.ps"}) {
        ShellPlugin job("print", "&Print", 0);
        job.inputs = {file};
        list.Add(file);
        sets.Store(job, list);
    }
    // The file number comes from the position in the list and not from the set's place: a.ps,
    // stored second, is written to MRU1.
    sets.Save(folder, list);
    QBXOptsDb first, second, third;
    ASSERT_EQ(first.Load((folder + "MRU1").c_str()), 0);
    ASSERT_EQ(second.Load((folder + "MRU2").c_str()), 0);
    EXPECT_STREQ(first.GetString("mru0", ""), "/in/a.ps");
    EXPECT_STREQ(second.GetString("mru0", ""), "/in/b.ps");
    // The list has two entries, so positions one and two are written. MRU3 was never loaded here
    // and has no entry to replace it, and it keeps its old content.
    ASSERT_EQ(third.Load((folder + "MRU3").c_str()), 0);
    EXPECT_STREQ(third.GetString("mru0", ""), "/in/three.ps");
}

// ---- Resource folder ---------------------------------------------------------------------------

TEST(ResourceFolderMove, TheOlderFolderIsTheOneWithoutTheTessalineFolderAboveResources) {
    // An empty older path means that the resource folder has no older place to look in.
    struct Case {
        const char* resDir;
        const char* older;
    } cases[] = {
        {"/home/u/.local/share/Velto/Tessaline/Resources/", "/home/u/.local/share/Velto/Resources/"},
        // Only the folder above "Resources" counts, not the first "Tessaline/" of the path.
        {"/home/Tessaline/data/Velto/Tessaline/Resources/", "/home/Tessaline/data/Velto/Resources/"},
        {"/home/Tessaline/data/Resources/", ""},
        {"/srv/settings/Resources/", ""},
        {"/srv/Tessaline/Other/", ""},
    };
    // The result drops the one folder directly above "Resources", and only if it is "Tessaline".
    // In the second case the "Tessaline" under /home therefore stays and the later one goes; in
    // the third the folder above is "data", so there is nothing to drop.
    for (const Case& c : cases) EXPECT_EQ(OlderResourceFolder(c.resDir), c.older) << c.resDir;
}

TEST(ResourceFolderMove, TheOlderFoldersEntriesMoveInWhenItHasTheSettingsFile) {
    tess_test::TempDir root;
    // Both paths end in a slash, since file names are appended to them directly and the move looks
    // at the end of the path for its folder names.
    const std::string older = root.file("Velto/Resources/"), current = root.file("Velto/Tessaline/Resources/");
    fs::create_directories(older + "hot");
    fs::create_directories(current);
    Write(older + "Tessaline.ini", "[Settings]\n");
    Write(older + "Main.prf", "units millimeters\n");
    // Counts top-level entries, folders included: the settings file, Main.prf and "hot" make
    // three.
    EXPECT_EQ(MigrateResourceFolder(current), 3);
    EXPECT_TRUE(Exists(current + "Tessaline.ini"));
    EXPECT_TRUE(Exists(current + "Main.prf"));
    EXPECT_TRUE(fs::is_directory(current + "hot"));
    // Moved and not copied: the old place no longer has the file.
    EXPECT_FALSE(Exists(older + "Main.prf"));
    // Once the settings file is there, nothing moves again.
    Write(older + "late.prf", "x 1\n");
    // The settings file is put back in the older folder so that both places have one. The zero
    // that follows is then due to the file in the current folder and not to a lack of something to
    // move.
    Write(older + "Tessaline.ini", "[Settings]\n");
    EXPECT_EQ(MigrateResourceFolder(current), 0);
}

// ---- Temporary files ---------------------------------------------------------------------------

TEST(TempFileCleanup, OnlyTheUsersOwnMatchingFilesGoFromItsPrivateFolder) {
    // The names and kinds cover each reason to keep a file: wrong name, another owner, a link, a
    // folder. A second folder outside holds the link's target, to show that the clean-up does not
    // reach through it.
    tess_test::TempDir temp, outside;
    const std::string folder = temp.path();
    ::chmod(folder.c_str(), 0700);
    // The first three match. "Vog1.txt" has a matching start but another ending, and "notvlg.x"
    // has the matching part in the wrong place, so both have to stay.
    for (const char* name : {"Vog12.tmpA", "impose3.ps", "vlg7.log", "other.tmp", "Vog1.txt", "notvlg.x"})
        Write(temp.file(name), "x");
    Write(temp.file("vlg-other-user.x"), "x");
    // Giving a file to another user needs root rights on Linux, so this test has to run with them;
    // without them it stops here.
    ASSERT_EQ(::chown(temp.file("vlg-other-user.x").c_str(), 12345, 12345), 0);
    Write(outside.file("target"), "keep");
    // The link's own name matches the pattern, so it is its kind and not its name that keeps it
    // from being deleted.
    fs::create_symlink(outside.file("target"), temp.file("vlglink.x"));
    fs::create_directory(temp.file("impose-folder.d"));

    CMainFrame::DeleteTempFiles(folder.c_str());
    for (const char* gone : {"Vog12.tmpA", "impose3.ps", "vlg7.log"}) EXPECT_FALSE(Exists(temp.file(gone))) << gone;
    for (const char* kept : {"other.tmp", "Vog1.txt", "notvlg.x", "vlg-other-user.x", "vlglink.x", "impose-folder.d"})
        EXPECT_TRUE(Exists(temp.file(kept))) << kept;
    // Checked apart from the link, because a deletion that followed links could remove the target
    // and leave the link standing.
    EXPECT_TRUE(Exists(outside.file("target")));
}

// What a killed run left goes: its cut-path files, a ripped page it never finished, and the RIP
// library's job folders no live process holds. A held folder (a running load's, whatever its
// host), one of another user and a link to a folder stay.
TEST(TempFileCleanup, AKilledRunsFilesAndTheJobFoldersNobodyHoldsGo) {
    tess_test::TempDir temp, outside;
    ::chmod(temp.path().c_str(), 0700);
    Write(temp.file("Cut1F.tmp"), "x");
    // The leading dot makes this a hidden file, so the clean-up has to look at hidden names too.
    Write(temp.file(".tiger__20261217.qpm.partial-Ab12Cd"), "x");
    for (const char* folder : {"kelv3nt-left", "kelv3nt-held", "kelv3nt-other"}) {
        fs::create_directory(temp.file(folder));
        // A file inside makes the folder non-empty, so removing it takes a recursive delete; a
        // plain rmdir would fail.
        Write(temp.file(folder) + "/page", "x");
    }
    ASSERT_EQ(::chown(temp.file("kelv3nt-other").c_str(), 12345, 12345), 0);
    Write(outside.file("kept"), "keep");
    fs::create_directory_symlink(outside.path(), temp.file("kelv3nt-link"));
    // The lock is taken on the folder itself, which is why it is opened read-only as a directory.
    const int held = ::open(temp.file("kelv3nt-held").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description and not to the process. A second open of
    // the folder conflicts with it even within this process, so the test can stand in for another
    // running job.
    ASSERT_EQ(::flock(held, LOCK_SH), 0);

    // Runs while the descriptor is still open; closing it first would drop the lock and make the
    // held folder look abandoned.
    CMainFrame::DeleteTempFiles(temp.path().c_str());
    ::close(held);
    for (const char* gone : {"Cut1F.tmp", ".tiger__20261217.qpm.partial-Ab12Cd", "kelv3nt-left"})
        EXPECT_FALSE(Exists(temp.file(gone))) << gone;
    // For the held and the foreign folder the page inside is checked, so a folder that survived
    // but was emptied would also fail.
    for (const char* kept : {"kelv3nt-held/page", "kelv3nt-other/page", "kelv3nt-link"})
        EXPECT_TRUE(Exists(temp.file(kept))) << kept;
    EXPECT_TRUE(Exists(outside.file("kept")));
}

// Where other users may write, names prove nothing about who made a file, so matching files there
// stay. The user's own subfolder is the place that gets cleaned.
TEST(TempFileCleanup, AFolderOthersMayWriteIsNeverSearchedButAPrivateFolderInsideIs) {
    tess_test::TempDir shared;
    ::chmod(shared.path().c_str(), 01777);
    Write(shared.file("vlg1.log"), "x");
    // The call also creates the folder, as the checks below show: it is named after the numeric
    // user id and open to its owner alone.
    const std::string own = CMainFrame::PrivateTempFolder(shared.path());
    ASSERT_EQ(own, shared.file("Tessaline-" + std::to_string(::getuid())));
    struct stat info;
    ASSERT_EQ(::stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    Write(own + "/vlg2.log", "x");
    // Given the shared folder and not the private one: the clean-up has to find the private folder
    // inside by itself.
    CMainFrame::DeleteTempFiles(shared.path().c_str());
    EXPECT_TRUE(Exists(shared.file("vlg1.log")));
    EXPECT_FALSE(Exists(own + "/vlg2.log"));
}

// ---- Texts -------------------------------------------------------------------------------------

TEST(PaletteTexts, TheMnemonicGoesBeforeTheLetterOrIsAppended) {
    // The formats are string resources looked up by number, so the table must be registered before
    // AddMnemonic is called.
    tess_mfc::RegisterResources(&TessalineResources());
    struct Case {
        UINT format;
        const char* name;
        char letter;
        const char* text;
    } cases[] = {
        {230, "Channel Values", 'V', "Show Channel &Values"},
        {229, "Measure", 'P', "Hide Measure (&P)"},
        {230, "Image Info", 'I', "Show &Image Info"},
        {230, "Measure", 'p', "Show Measure (&P)"},
        {229, "plain", 'P', "Hide &plain"},
    };
    // The letter is matched without regard to case and the name keeps its own spelling: 'P' in
    // "plain" gives "&plain". A name without the letter gets it appended as a capital, so 'p' with
    // "Measure" gives "Measure (&P)". In "Channel Values" the mark goes in the middle, before the
    // V.
    for (const Case& c : cases) EXPECT_EQ(CMainFrame::AddMnemonic(c.format, c.name, c.letter), c.text) << c.name;
}

TEST(AboutBox, TheTextComesFromTheVersionBlockAndTheRipVersionIsUnknownWithoutTheLibrary) {
    EXPECT_EQ(CFernhallApp::AboutText(),
              "\nCopyright (C) Velto\n\nTessaline is a trademark of Velto.\n\nVelto\n\nVelto support\n");
    EXPECT_STREQ(CFernhallApp::GetVersionString(1), "Tessaline");
    // An index without an entry gives an empty text and not null, so callers can use the result as
    // it is.
    EXPECT_STREQ(CFernhallApp::GetVersionString(7), "");
    tess_test::TempDir empty;
    // An empty folder makes sure that no RIP library can be found here, whatever is installed on
    // the machine.
    KelvDLL::SetProgramFolder(empty.path());
    EXPECT_EQ(CAboutDlg::RipVersionText(), "unknown");
    // The program folder is static state shared by all tests, so the path to the temporary folder
    // must not outlive that folder.
    KelvDLL::SetProgramFolder("");
}

// ---- The RIP library check ---------------------------------------------------------------------

TEST(RipApiCheck, RefusesAnOlderInterfaceOrVersionAndAcceptsTheRealLibrary) {
    // A null library leaves the folder empty, and a null caption means that no box may appear.
    struct Case {
        const char* library;
        int result;
        const char* caption;
    } cases[] = {
        {FAKE_KELV_API15, -1, "RIP-API Version Mismatch"},
        {FAKE_KELV_V534, -1, "RIP Version Mismatch"},
        {nullptr, -1, "Error"},  // no library at all: the box without caption
        {KELV3NT_PATH, 0, nullptr},
    };
    tess_mfc::RegisterResources(&TessalineResources());
    for (const Case& c : cases) {
        tess_test::TempDir folder;
        // The link gives every test library the file name the loader looks for, so the cases
        // differ in the library behind it and not in the way it is found.
        if (c.library) fs::create_symlink(c.library, folder.file("libkelv3nt.so"));
        KelvDLL::SetProgramFolder(folder.path());
        // Made anew for each case, so the count of boxes starts at zero and one case cannot hide a
        // missing box in the next.
        BoxRecorder boxes;
        EXPECT_EQ(CMainFrame::CheckRipApi(), c.result) << (c.library ? c.library : "none");
        if (c.caption) {
            ASSERT_EQ(boxes.captions.size(), 1u);
            EXPECT_EQ(boxes.captions[0], c.caption);
        } else {
            EXPECT_TRUE(boxes.captions.empty());
        }
        // Done inside the loop, before this round's temporary folder is deleted, so that the
        // setting does not point to a removed path.
        KelvDLL::SetProgramFolder("");
    }
}

// ---- The drop target of the configuration drop list -------------------------------------------

// A window that takes drags and says what it heard.
class DragWindow : public CWnd, public OstrelDropTarget {
  public:
    std::vector<std::string> heard;
    // What the window returns for a scroll. It reaches the caller of OnDragScroll unchanged, which
    // shows that the window's answer is used.
    DROPEFFECT scrollAnswer = DROPEFFECT_COPY;
    // push_back returns nothing, so the comma expression records the event and yields the effect
    // after it. Enter, over and DropEx answer with different effects, so a call forwarded to the
    // wrong method shows in the result as well as in the list.
    DROPEFFECT DragEnter(COleDataObject*, DWORD, CPoint) override { return heard.push_back("enter"), DROPEFFECT_COPY; }
    DROPEFFECT DragOver(COleDataObject*, DWORD, CPoint) override { return heard.push_back("over"), DROPEFFECT_MOVE; }
    void DragLeave() override { heard.push_back("leave"); }
    BOOL Drop(COleDataObject*, DROPEFFECT, CPoint) override { return heard.push_back("drop"), TRUE; }
    DROPEFFECT DropEx(COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint) override {
        return heard.push_back("dropex"), DROPEFFECT_LINK;
    }
    DROPEFFECT DragScroll(DWORD, CPoint) override { return heard.push_back("scroll"), scrollAnswer; }
};

TEST(OstrelDropTarget, TheDragsEventsGoToTheWindowWhichMayAnswerTheScrollItself) {
    // The window is passed to each event call, so these calls work without a registration and
    // without a real window behind the object.
    DragWindow window;
    CWnd plain;
    OstrelOleDropTarget target;
    EXPECT_FALSE(target.Register(&plain));  // a window without the interface
    COleDataObject data;
    EXPECT_EQ(target.OnDragEnter(&window, &data, 0, CPoint(1, 1)), DROPEFFECT_COPY);
    EXPECT_EQ(target.OnDragOver(&window, &data, 0, CPoint(2, 2)), DROPEFFECT_MOVE);
    EXPECT_EQ(target.OnDragScroll(&window, 0, CPoint(2, 2)), DROPEFFECT_COPY);  // the window's own answer
    EXPECT_EQ(target.OnDropEx(&window, &data, DROPEFFECT_COPY, DROPEFFECT_COPY, CPoint(2, 2)), DROPEFFECT_LINK);
    EXPECT_TRUE(target.OnDrop(&window, &data, DROPEFFECT_COPY, CPoint(2, 2)));
    target.OnDragLeave(&window);
    // Compares the whole sequence, so an event delivered twice or to a second handler would fail
    // even if the returned effects were right.
    EXPECT_EQ(window.heard, (std::vector<std::string>{"enter", "over", "scroll", "dropex", "drop", "leave"}));
    // A window without the interface gets no drop effect, the same answer as for a refused drag.
    EXPECT_EQ(target.OnDragEnter(&plain, &data, 0, CPoint(1, 1)), DROPEFFECT_NONE);
}

// ---- The main frame ----------------------------------------------------------------------------

class Frame : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&TessalineResources());
        // Set before CreateResDir and GetResDir, which read it. In this way the frame's
        // preferences land in the test's own folder and not in the user's.
        resEnv = std::make_unique<tess_test::ScopedEnv>("QPMResDir", res.path() + "/");
        QBXOptsDb::CreateResDir(nullptr);
        resDir = QBXOptsDb::GetResDir();
        KelvDLL::SetProgramFolder(rip.path());
        fs::create_symlink(KELV3NT_PATH, rip.file("libkelv3nt.so"));
        // Replaces the modal preferences dialog, which would block a headless run. It notes the
        // flag of each call and the "temp" value at that moment, so a test can tell whether the
        // dialog was asked for and with what.
        CMainFrame::PreferencesDialogRunner() = [this](CWnd*, QBXOptsDb& prefs, PluginManager*, int flag) {
            prefsFlags.push_back(flag);
            prefsTemp = prefs.GetString("temp", "");
        };
    }
    void TearDown() override {
        // The runner captured this fixture, and it is a static hook; left in place it would call
        // into a destroyed object in the next test.
        CMainFrame::PreferencesDialogRunner() = nullptr;
        KelvDLL::SetProgramFolder("");
    }
    // The caller owns the frame and calls DestroyWindow on it before letting it go. A failed
    // LoadFrame is reported, but the frame is still returned and the test goes on.
    std::unique_ptr<CMainFrame> Make() {
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        return frame;
    }
    // Loads the file anew on each call, so a test sees what the frame really saved and not what it
    // still holds in memory.
    QBXOptsDb MainPrefs() {
        QBXOptsDb prefs;
        EXPECT_EQ(prefs.LoadRes("Main.prf"), 0);
        return prefs;
    }

    // Declared before resEnv on purpose of order: members are destroyed in reverse, so the
    // environment variable is put back before the folder it names is deleted.
    tess_test::TempDir res, rip;
    std::unique_ptr<tess_test::ScopedEnv> resEnv;
    std::string resDir;
    std::vector<int> prefsFlags;
    std::string prefsTemp;
    CWinApp app{"ShellTest"};
    BoxRecorder boxes;
};

TEST_F(Frame, AFirstStartWritesTheDefaultsOpensThePreferencesAndMakesThePrintOutputFolder) {
    auto frame = Make();
    // FirstTime returns false when the start is refused; the first recorded box text is printed
    // then, as it usually tells why.
    ASSERT_TRUE(frame->FirstTime()) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    QBXOptsDb prefs = MainPrefs();
    EXPECT_STREQ(prefs.GetString("dropRIP", ""), "print");
    EXPECT_EQ(prefs.GetLong("maxHFJobs", 0L), 1);
    EXPECT_TRUE(prefs.Exists("resunits"));
    // One call with flag 0: the dialog was opened exactly once.
    EXPECT_EQ(prefsFlags, std::vector<int>{0});
    Plugin* print = frame->GetPluginManager()->Find("print");
    ASSERT_NE(print, nullptr);
    const std::string output = print->GetPrefs().GetString("outputDir", "");
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(fs::is_directory(output)) << output;
    // The display here has 32 bits per pixel: too many colours to count.
    EXPECT_EQ(frame->GetQPMSource().GetColorCount(), 236);
    EXPECT_EQ(frame->GetDIBSource().GetColorCount(), 236);
    frame->DestroyWindow();

    // The next start finds its preferences and a temporary folder that exists: no dialog.
    prefs.SetString("temp", res.path());
    prefs.SaveRes("Main.prf");
    // The recorder adds to this list over the whole test, so the first start's call has to be
    // removed before the second is judged.
    prefsFlags.clear();
    auto again = Make();
    ASSERT_TRUE(again->FirstTime());
    EXPECT_TRUE(prefsFlags.empty());
    again->DestroyWindow();
}

TEST(ViewerColors, TheDisplaysColourCountOrTwoHundredThirtySixForTooFewOrTooMany) {
    // The cases follow half the display's colours less the reserved ones: 8 bits give 128 - 20 =
    // 108 and 16 bits give 32768. With 80 reserved, 128 - 80 = 48 is too few, and 4 bits give 8,
    // so both become 236. 32 bits are too many and 0 bits give no usable count, with the same
    // result.
    const struct {
        int bits, planes, reserved, colors;
    } cases[] = {{8, 1, 20, 108}, {16, 1, 0, 32768}, {24, 1, 0, 8388608}, {4, 1, 0, 236},
                 {8, 1, 80, 236}, {32, 1, 0, 236},   {0, 1, 0, 236}};
    for (const auto& c : cases)
        EXPECT_EQ(CMainFrame::ViewerColorCount(c.bits, c.planes, c.reserved), c.colors) << c.bits << " " << c.reserved;
}

TEST_F(Frame, TheResolutionUnitFollowsTheLengthUnitButPointsAndPicasGiveInches) {
    struct Case {
        const char* units;
        const char* resunits;
    } cases[] = {{"points", "inches"}, {"picas", "inches"}, {"millimeters", "millimeters"}, {"inches", "inches"}};
    for (const Case& c : cases) {
        QBXOptsDb prefs;
        prefs.SetAppDefaults();
        prefs.SetString("units", c.units);
        // An existing temporary folder keeps this a normal start, so the length unit is the one
        // thing that differs between the cases.
        prefs.SetString("temp", res.path());
        ASSERT_EQ(prefs.SaveRes("Main.prf"), 0);
        auto frame = Make();
        frame->FirstTime();
        // Read from the file after FirstTime, so the unit must have been saved and not just worked
        // out.
        EXPECT_STREQ(MainPrefs().GetString("resunits", ""), c.resunits) << c.units;
        frame->DestroyWindow();
    }
}

TEST_F(Frame, PlacementsRoundTripAndAMinimisedFrameIsStoredAsNormal) {
    QBXOptsDb prefs;
    prefs.SetAppDefaults();
    prefs.SetString("temp", res.path());
    // The fields are the show command, then left, top, right and bottom. These two windows are
    // never opened here, so their values must come through the save untouched.
    prefs.SetString("zoomerWindowState", "1,10,20,300,400");
    prefs.SetString("ipChannelWindowState", "1,5,5,50,50");
    prefs.SaveRes("Main.prf");
    struct Case {
        UINT show;
        UINT stored;
    } cases[] = {{SW_SHOWNORMAL, SW_SHOWNORMAL}, {SW_SHOWMINIMIZED, SW_SHOWNORMAL}};
    for (const Case& c : cases) {
        auto frame = Make();
        WINDOWPLACEMENT placement = {};
        // SetWindowPlacement requires the structure's size in this field, so it is filled in
        // before the call.
        placement.length = sizeof placement;
        placement.showCmd = c.show;
        placement.rcNormalPosition = {40, 50, 640, 530};
        ASSERT_TRUE(::SetWindowPlacement(frame->GetSafeHwnd(), &placement));
        // Closed by message and not by DestroyWindow, so that the frame goes through its own
        // shut-down, where the placement is written.
        frame->SendMessage(WM_CLOSE);
        QBXOptsDb saved = MainPrefs();
        // Both cases end as "1,40,50,640,530": SW_SHOWNORMAL is 1, and the minimised state, 2, is
        // stored as 1 so that the next start does not open as an icon. The rectangle is the normal
        // one in either case.
        EXPECT_EQ(std::string(saved.GetString("mainWindowState", "")), std::to_string(c.stored) + ",40,50,640,530");
        EXPECT_STREQ(saved.GetString("zoomerWindowState", ""), "1,10,20,300,400");
        EXPECT_STREQ(saved.GetString("ipChannelWindowState", ""), "1,5,5,50,50");
    }
    // The next frame opens where the last one was.
    auto next = Make();
    CRect r;
    next->GetWindowRect(r);
    // From the stored rectangle: 640 - 40 = 600 wide and 530 - 50 = 480 high.
    EXPECT_EQ(r.Width(), 600);
    EXPECT_EQ(r.Height(), 480);
    next->DestroyWindow();
}

// A saved bar state is applied only when every bar it names is one of the frame's.
TEST_F(Frame, ABarStateNamingABarTheFrameLacksIsNotApplied) {
    const std::string profile = res.file("Tessaline.ini");
    // The application keeps the bare pointer, so the string has to outlive its use; the pointer is
    // cleared at the end, before the string goes.
    app.m_pszProfileName = profile.c_str();
    auto frame = Make();
    EXPECT_TRUE(frame->VerifyBarState("Settings"));  // nothing saved yet
    frame->SaveBarState("Settings");
    EXPECT_TRUE(frame->VerifyBarState("Settings"));
    const std::string bars = app.GetProfileString("Settings", "Bars", "");
    // Makes sure that the state has real entries before one is added, since an empty state passes
    // the check as well.
    ASSERT_NE(bars.find("20641:"), std::string::npos) << bars;
    // Adds an entry in the same id-first form for bar 4711, which the frame does not have. The
    // valid entries stay, so this one alone causes the refusal.
    app.WriteProfileString("Settings", "Bars", (bars + ",4711:1:0").c_str());
    EXPECT_FALSE(frame->VerifyBarState("Settings"));
    frame->DestroyWindow();
    app.m_pszProfileName = nullptr;
}

// The File menu's process commands: one command per plug-in place, so a plug-in without menu
// text leaves a gap, and its button keeps its own command.
TEST_F(Frame, APluginWithoutMenuTextLeavesAGapAndItsButtonRunsItself) {
    auto frame = Make();
    PluginManager& plugins = *frame->GetPluginManager();
    auto* first = new ShellPlugin("first", "&First", 0);
    auto* buttonOnly = new ShellPlugin("buttononly", nullptr, IDB_PLUGIN_PRINT);
    auto* third = new ShellPlugin("third", "&Third", IDB_PLUGIN_REPRINT);
    for (Plugin* p : {static_cast<Plugin*>(first), static_cast<Plugin*>(buttonOnly), static_cast<Plugin*>(third)})
        plugins.Add(p, nullptr);
    frame->CreatePluginButtons();
    frame->BuildProcessMenu();
    // A command is 32785 plus the plug-in's place, counted from zero. The one without menu text
    // still uses up a number, so the third gets 32787 and not 32786.
    EXPECT_EQ(first->GetCommandId(), 32785);
    EXPECT_EQ(buttonOnly->GetCommandId(), 32786);
    EXPECT_EQ(third->GetCommandId(), 32787);
    EXPECT_EQ(plugins.FindByCommand(32786), buttonOnly);
    CMenu* file = frame->GetMenu()->GetSubMenu(0);
    // The gap: no item for the button-only plug-in, and the third keeps its place.
    EXPECT_EQ(file->GetMenuItemID(0), 32785u);
    // Position 1 would have been the button-only plug-in's; the menu's own Open item stands there,
    // and the third plug-in follows at position 2.
    EXPECT_EQ(file->GetMenuItemID(1), UINT(ID_FILE_OPEN));
    EXPECT_EQ(file->GetMenuItemID(2), 32787u);
    CString text;
    file->GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Third");
    // Built again when the menu opens again: no item twice.
    frame->BuildProcessMenu();
    int processItems = 0;
    // Counts every item in the process command range, wherever it stands, so a duplicate added at
    // another position is found too. Two are expected: the first and the third.
    for (int i = 0; i < file->GetMenuItemCount(); ++i)
        if (file->GetMenuItemID(i) >= 32785 && file->GetMenuItemID(i) <= 32801) ++processItems;
    EXPECT_EQ(processItems, 2);
    // The button's tool tip is its plug-in's button text.
    TOOLTIPTEXTA tip = {};
    tip.hdr.code = TTN_NEEDTEXTA;
    EXPECT_TRUE(frame->GetPluginToolTip(32786, &tip.hdr, nullptr));
    EXPECT_STREQ(tip.lpszText, "buttononly");
    // The number lies in the process range but no plug-in holds it, so the request is left
    // unanswered.
    EXPECT_FALSE(frame->GetPluginToolTip(32799, &tip.hdr, nullptr));
    frame->DestroyWindow();
}

// The window list's commands skip View Last Ripped File's (32779), which lies in their range:
// eight windows are numbered, then More... follows.
TEST_F(Frame, TenChildWindowsGiveEightItemsAndMore) {
    auto frame = Make();
    std::vector<std::unique_ptr<CMDIChildWnd>> children;
    for (int i = 0; i < 10; ++i) {
        children.push_back(std::make_unique<CMDIChildWnd>());
        ASSERT_TRUE(children.back()->LoadFrame(IDR_ZOOMER, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, frame.get()));
        children.back()->SetWindowText(("window " + std::to_string(i)).c_str());
    }
    frame->BuildWindowMenu();
    CMenu* window = frame->GetMenu()->GetSubMenu(2);
    std::vector<UINT> ids;
    // The window list has no fixed position, so it is located from the Cursor Position item: a
    // separator follows at last + 1 and the first window at last + 2.
    int last = 0;
    for (int i = 0; i < window->GetMenuItemCount(); ++i)
        if (window->GetMenuItemID(i) == ID_SHOW_CURSOR_POSITION) last = i;
    for (int i = last + 2; i < window->GetMenuItemCount(); ++i) ids.push_back(window->GetMenuItemID(i));
    ASSERT_EQ(ids.size(), 9u);
    // Command 32779 is missing between the fourth and the fifth window, so a handler cannot get
    // the window's number by subtracting 32775 alone: 32780 is the fifth window and not the sixth.
    const std::vector<UINT> expected = {32775, 32776, 32777, 32778, 32780, 32781, 32782, 32783, ID_WINDOW_MORE};
    EXPECT_EQ(ids, expected);
    CString text;
    window->GetMenuString(last + 2, text, MF_BYPOSITION);
    EXPECT_EQ(text.Left(3), "&1 ");
    // Fewer windows: the list shrinks with them.
    for (int i = 0; i < 8; ++i) children[i]->DestroyWindow();
    frame->BuildWindowMenu();
    // Eight of the ten windows are gone. Left are the last + 1 items up to Cursor Position, one
    // separator and two windows, without More.
    EXPECT_EQ(window->GetMenuItemCount(), last + 1 + 1 + 2);
    // The first eight have no window any more, so the handle is tested before the rest are
    // destroyed, ahead of their parent frame.
    for (auto& child : children)
        if (child->GetSafeHwnd()) child->DestroyWindow();
    frame->DestroyWindow();
}

TEST_F(Frame, TheClientIsPaintedInTheColourOfString75) {
    // Checks the parsed colour by itself first; if the painted pixel is wrong later, the string is
    // ruled out as the cause.
    EXPECT_EQ(CCustomMDIClient::FillColourFromStrings(), RGB(32, 32, 32));
    auto frame = Make();
    frame->MoveWindow(0, 0, 800, 600);
    frame->ShowWindow(SW_SHOW);
    QWidget* client = frame->GetMDIClient().GetWidget();
    ASSERT_NE(client, nullptr);
    // Renders the widget into an image, so the test does not depend on a visible screen or on what
    // covers the window.
    QImage shot = client->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Below the band, left of the logo.
    EXPECT_EQ(QColor(shot.pixel(5, shot.height() - 5)), QColor(32, 32, 32));
    frame->DestroyWindow();
}

// The RIP log: the first finished job makes it without showing it, Log Window shows and activates
// it, Clear Log empties it; closing its window ends it, and the next job's log starts a new one.
TEST_F(Frame, TheRipLogIsMadeHiddenByAJobShownByLogWindowAndEmptiedByClearLog) {
    // The log document is made from this template, so it has to be registered before the first
    // text is appended.
    app.AddDocTemplate(CRipLogDoc::NewTemplate());
    auto frame = Make();
    app.m_pMainWnd = frame.get();
    frame->ShowWindow(SW_SHOW);
    // Looks the log up on every use and does not create it. A kept pointer would go stale, as the
    // test closes one log and gets another.
    auto log = [this] { return CRipLogDoc::Get(&app, false, false); };
    // Dereferences the log without a check, so it may be called only once a log is known to exist.
    auto text = [&] { return log()->GetLogView()->GetText(); };
    // Nothing to clear or append to without a log, unless the log may be made.
    frame->SendMessage(WM_COMMAND, ID_CLEAR_LOG);
    // The flag says whether a log may be made. With false and no log the text is dropped, and it
    // does not turn up in the log made next.
    CMainFrame::AppendToRipLog("not kept\n", false);
    EXPECT_EQ(log(), nullptr);

    CMainFrame::AppendToRipLog("job one\n", true);
    ASSERT_NE(log(), nullptr);
    // The view holds line ends as carriage return and line feed, so a single "\n" comes back as
    // two characters.
    EXPECT_EQ(text(), "job one\r\n");
    EXPECT_EQ(log()->GetPathName(), "Log.txt");
    auto* logFrame = dynamic_cast<CMDIChildWnd*>(log()->GetLogFrame());
    ASSERT_NE(logFrame, nullptr);
    EXPECT_TRUE(frame->IsLogFrame(logFrame));
    EXPECT_FALSE(logFrame->IsWindowVisible());
    EXPECT_NE(frame->MDIGetActive(), logFrame);

    CRipLogDoc* first = log();
    frame->SendMessage(WM_COMMAND, ID_LOG_WINDOW);
    // The same document as before: Log Window brings up the hidden log and does not make a second
    // one.
    EXPECT_EQ(log(), first);
    EXPECT_TRUE(logFrame->IsWindowVisible());
    EXPECT_EQ(frame->MDIGetActive(), logFrame);
    // The log's own menu: the main menu with Save Log in File.
    CMenu* file = frame->GetMenu()->GetSubMenu(0);
    bool saveLog = false;
    // The menu is fetched from the frame after the log was activated, since the active child
    // decides which menu the frame shows.
    for (int i = 0; i < file->GetMenuItemCount(); ++i) saveLog = saveLog || file->GetMenuItemID(i) == ID_FILE_SAVE;
    EXPECT_TRUE(saveLog);
    frame->SendMessage(WM_COMMAND, ID_CLEAR_LOG);
    EXPECT_EQ(text(), "");

    // This ends the document along with its window, so neither logFrame nor first may be used
    // after this line.
    logFrame->SendMessage(WM_CLOSE);
    EXPECT_EQ(log(), nullptr);
    CMainFrame::AppendToRipLog("job two\n", true);
    ASSERT_NE(log(), nullptr);
    // The new log starts empty: the text of job one is not carried over.
    EXPECT_EQ(text(), "job two\r\n");
    // The log is closed while the frame is still there, as its window is a child of that frame.
    app.CloseAllDocuments(FALSE);
    app.m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

// Printer info opens the printer information as a modal dialog of the frame; Print Setup, the
// application's command, keeps the printer chosen for later printouts and a cancel keeps it.
TEST_F(Frame, PrinterInfoShowsItsDialogAndPrintSetupKeepsTheChosenPrinter) {
    auto frame = Make();
    app.m_pMainWnd = frame.get();
    std::string shown;
    QWidget* owner = nullptr;
    // The dialog may take its time to come up (it asks the printers first).
    QTimer poll;
    // SendMessage does not return while the dialog is open, so the test cannot look at it from the
    // line after. The timer fires inside the dialog's own event loop, reads the title and owner
    // there and closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        // Stopped before the dialog is closed, so no later tick can act on another modal window.
        poll.stop();
        shown = modal->windowTitle().toStdString();
        owner = modal->parentWidget();
        modal->close();
    });
    // Has to run before the command is sent, because nothing after that line executes until the
    // dialog has gone.
    poll.start(10);
    frame->SendMessage(WM_COMMAND, ID_PRINTER_INFO);
    EXPECT_EQ(shown, tess_mfc::FindDialog(CDlgPrinterInfo::kTemplate)->caption);
    EXPECT_EQ(owner, frame->GetWidget());

    CFernhallApp shell;
    tess_mfc::DialogScript script;
    // The first answer picks a printer by name; the empty one further down stands for a cancel.
    script.AnswerChooser({"Proofing printer"});
    EXPECT_TRUE(shell.OnCmdMsg(ID_FILE_PRINT_SETUP, CN_COMMAND, nullptr));
    EXPECT_EQ(tess_mfc::GetSetupPrinter(), "Proofing printer");
    script.AnswerChooser({});
    shell.OnCmdMsg(ID_FILE_PRINT_SETUP, CN_COMMAND, nullptr);
    EXPECT_EQ(tess_mfc::GetSetupPrinter(), "Proofing printer");
    // Two entries show that the chooser opened both times, so the printer was kept through a
    // cancel and not because the second command did nothing.
    EXPECT_EQ(script.Choosers(), (std::vector<std::string>{"Print Setup", "Print Setup"}));
    app.m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

}  // namespace
