/*
 * Tests the preference pages and the pickers they use. The file-name, folder-text and
 * file-selection helpers are tried without a window. PrefsPages then lays single pages over a host
 * dialog and calls their load, check and save directly, with the files in a sandbox folder and the
 * message boxes and choosers answered by a script. FolderPicker adds the application page with its
 * browse button, while ProcessPage runs the whole dialog on a given "Main.prf" and reads the file
 * back after OK. A page needs its window before its controls can be used, and that window goes
 * before the host's.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "dialogs/CDlgPrefs.h"
#include "platform/mfc/DialogScript.h"
#include "printing/PluginManager.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/dialogs/PrefsTestPlugins.h"
#include "widgets/CFECFileDialog.h"
#include "widgets/CGetFolderControl.h"

namespace {

using dialogs_test::PagePlugin;

// The name is what follows the last backslash, or the whole path if there is none, plus ".prf".
// The print and reprint paths are nested, yet each gets a file of its own.
TEST(PrefsPageFile, IsTheLastPartOfThePreferencePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"RIP", "RIP.prf"},
        {"Main\\plugins\\process\\RIP\\print", "print.prf"},
        {"Main\\plugins\\process\\RIP\\print\\reprint", "reprint.prf"},
    };
    for (auto [path, file] : cases) EXPECT_EQ(CPagePrefs::PrefsFileName(path), file) << path;
}

// Both kinds of slash count. Two trailing backslashes lose one and keep the other. A lone "/"
// stays, as nothing would be left of it, while "C:\" does become "C:".
TEST(FolderText, LosesExactlyOneTrailingSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\b\\", "a\\b"}, {"a\\b", "a\\b"},      {"a\\\\", "a\\"}, {"C:\\", "C:"},
        {"", ""},           {"/tmp/x/", "/tmp/x"}, {"/", "/"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(StripOneTrailingSeparator(in).str(), out) << in;
}

TEST(FileSelection, QuotedNamesGiveOnePathEach) {
    using Names = std::vector<std::string>;
    // With quotes, each closed pair gives one name, and a name whose quote is never closed is
    // dropped. Text without quotes is one name as a whole, and empty text gives no names.
    const std::pair<const char*, Names> cases[] = {
        {"\"a b.txt\" \"c.txt\"", {"a b.txt", "c.txt"}},
        {"single.txt", {"single.txt"}},
        {"  \"one.ps\"  ", {"one.ps"}},
        {"\"open.ps\" \"unclosed", {"open.ps"}},
        {"", {}},
    };
    for (const auto& [text, names] : cases) EXPECT_EQ(CFECFileDialog::SplitSelection(text), names) << text;

    CFECFileDialog dialog(TRUE);
    // Puts a folder and the raw selection text into the dialog without showing it, so the path
    // walk below can be tested alone.
    dialog.HoldSelection("/spool/in", "\"a b.txt\" \"c.txt\"");
    std::vector<std::string> paths;
    // GetNextPathName moves the position on as it returns a path; after the last one the position
    // is null and the loop ends.
    for (POSITION at = dialog.GetStartPosition(); at;) paths.push_back(dialog.GetNextPathName(at).str());
    EXPECT_EQ(paths, (Names{"/spool/in/a b.txt", "/spool/in/c.txt"}));
}

// A page laid over a host window, as the preferences dialog lays its pages.
class PrefsPages : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // GoogleTest skips the test body after a fatal failure in SetUp but still calls TearDown.
        ASSERT_TRUE(host.Create(IDD_CONTROLS));
    }
    void TearDown() override {
        host.DestroyWindow();
        DialogTest::TearDown();
    }
    // Load and Save add their messages here. The entries stay until cleared, so a test that counts
    // them for each case clears the stack first.
    ErrStack errors;
    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    CDialog host;
};

TEST_F(PrefsPages, APluginPageLoadsItsOwnFile) {
    struct Case {
        const char* name;
        const char* file;  // null: none
        int result;
        const char* shown;
        const char* entry;  // head of the one error-stack entry, or null
    };
    // The bad file has two good lines and then one without a separator, and the expected result 3
    // is the number of that line. The page then shows neither a stored text nor the default.
    const Case cases[] = {
        {"no file", nullptr, 0, "default", nullptr},
        {"a good file", "setting = stored\n", 0, "stored", nullptr},
        {"a bad third line", "a = 1\nb = 2\nno separator here\n", 3, "", "[CPagePrefs::Load] Test error loading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Plug-in and page are new in each row, so the text shown can't be left over from the row
        // before. The path ends in "RIP", hence the file "RIP.prf" below.
        PagePlugin plugin("Test", true);
        plugin.prefsPath = "Main\\plugins\\process\\RIP";
        ASSERT_EQ(plugin.CreatePrefsPage(&host, nullptr), 0);
        ::unlink((sandbox.folder + "RIP.prf").c_str());
        if (c.file) sandbox.Write("RIP.prf", c.file);
        errors.Clear();
        EXPECT_EQ(plugin.page.Load(&errors), c.result);
        EXPECT_EQ(plugin.page.Shown().str(), c.shown);
        // Stops the test on a wrong count, so GetEntry(0) is reached only when there is an entry.
        ASSERT_EQ(errors.GetCount(), c.entry ? 1 : 0);
        if (c.entry) {
            EXPECT_EQ(errors.GetEntry(0).GetCode(), c.result);
            // Finding the text at position 0 means that the entry begins with it; the rest of the
            // message may vary, but it must name the file.
            EXPECT_EQ(std::string(errors.GetEntry(0).GetText()).rfind(c.entry, 0), 0u) << errors.GetEntry(0).GetText();
            EXPECT_NE(std::string(errors.GetEntry(0).GetText()).find("RIP.prf"), std::string::npos);
        }
        // The page's window is removed while the host still stands, and the host is used again by
        // the next row.
        plugin.DestroyPrefsPage();
    }
}

TEST_F(PrefsPages, SavingWritesThePageFileUnlessThePageRefuses) {
    PagePlugin plugin("Test", true);
    plugin.prefsPath = "RIP";
    ASSERT_EQ(plugin.CreatePrefsPage(&host, nullptr), 0);
    plugin.page.Type("typed");
    // A result other than 0 from the page is a refusal. Save must pass the 9 on unchanged, write
    // no file and add no entry to the error stack.
    plugin.page.saveResult = 9;
    EXPECT_EQ(plugin.page.Save(&errors), 9);
    EXPECT_FALSE(sandbox.Exists("RIP.prf"));
    EXPECT_EQ(errors.GetCount(), 0);
    plugin.page.saveResult = 0;
    // Nothing is typed again, so the refusal must also have left the text on the page as it was.
    EXPECT_EQ(plugin.page.Save(&errors), 0);
    EXPECT_EQ(std::string(sandbox.Read("RIP.prf").GetString("setting", "")), "typed");
    plugin.DestroyPrefsPage();
}

TEST_F(PrefsPages, APageWithoutPluginRefusesToLoadOrSave) {
    dialogs_test::StubPrefsPage page;
    // The page does get a window, so the refusals below come from the missing plug-in alone.
    ASSERT_TRUE(page.Create(page.GetTemplateId(), &host));
    EXPECT_EQ(page.Load(&errors), -1);
    EXPECT_EQ(page.Save(&errors), -1);
    ASSERT_EQ(errors.GetCount(), 2);
    EXPECT_STREQ(errors.GetEntry(0).GetText(), "[CPagePrefs::Load] No plugin available.");
    EXPECT_STREQ(errors.GetEntry(1).GetText(), "[CPagePrefs::Save] No plugin available.");
}

// The application page's temporary folder is a folder picker.
class FolderPicker : public PrefsPages {
  protected:
    void SetUp() override {
        PrefsPages::SetUp();
        ASSERT_TRUE(page.Create(CPagePrefsApp::kTemplate, &host));
    }
    void TearDown() override {
        // The page is a child of the host, so it goes before the base class destroys the host.
        page.DestroyWindow();
        PrefsPages::TearDown();
    }
    // Gives the window's place in its parent's client coordinates, so that the edit and the button
    // can be compared with each other.
    static CRect Place(CWnd& wnd) {
        CRect rect;
        wnd.GetWindowRect(&rect);
        wnd.GetParent()->ScreenToClient(&rect);
        return rect;
    }
    // Counts the push buttons at any depth below the page, which would show a second browse button
    // made by mistake.
    int Buttons() { return static_cast<int>(page.GetWidget()->findChildren<QPushButton*>().size()); }
    CPagePrefsApp page;
};

TEST_F(FolderPicker, TheBrowseButtonTakesTheRightEndOfTheEdit) {
    CGetFolderControl& control = page.GetFolderControl();
    CWnd* button = page.GetDlgItem(CDDXFolderModifyButton::kId);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetWindowText().str(), "Browse...");
    const CRect field = Place(control), knob = Place(*button);
    // The edit ends one unit left of the button, and both have the same top and height.
    EXPECT_EQ(field.right, knob.left - 1);
    EXPECT_EQ(field.top, knob.top);
    EXPECT_EQ(field.Height(), knob.Height());
    EXPECT_GT(knob.Width(), 0);
    EXPECT_EQ(control.GetTitle().str(), "Choose folder for temporary files.");

    // Later exchanges keep the one button.
    const int buttons = Buttons();
    // One exchange in each direction. Both run the code that sets up the picker, so a button made
    // on every exchange would change the count or narrow the edit again.
    page.UpdateData(FALSE);
    page.UpdateData(TRUE);
    EXPECT_EQ(Buttons(), buttons);
    EXPECT_EQ(Place(control), field);

    // Hiding the button lets the edit grow to the button's former right end. A second hide must
    // not widen it further, and showing the button restores the exact first place.
    control.HideBrowseButton(TRUE);
    EXPECT_FALSE(button->IsWindowVisible());
    EXPECT_EQ(Place(control).right, knob.right);
    control.HideBrowseButton(TRUE);  // already hidden
    EXPECT_EQ(Place(control).right, knob.right);
    control.HideBrowseButton(FALSE);
    EXPECT_EQ(Place(control), field);
}

TEST_F(FolderPicker, BrowsingStartsAtTheFolderShownAndTakesTheChoice) {
    QBXOptsDb db;
    db.Create();
    db.SetString("temp", "/var/tmp");
    page.LoadFromDb(&db);
    // The answers are queued and used in order, one per click. An empty answer stands for a
    // cancelled chooser.
    script.AnswerChooser({"/srv/spool"});
    script.AnswerChooser({});  // cancelled
    dialogs_test::Click(page.GetDlgItem(CDDXFolderModifyButton::kId));
    dialogs_test::Click(page.GetDlgItem(CDDXFolderModifyButton::kId));
    ASSERT_EQ(script.ChooserStarts().size(), 2u);
    EXPECT_EQ(script.ChooserStarts()[0], "/var/tmp");
    EXPECT_EQ(script.Choosers()[0], "Choose folder for temporary files.");
    // The second chooser starts at the folder chosen in the first, so the start is taken from the
    // text shown and not from the stored "/var/tmp".
    EXPECT_EQ(script.ChooserStarts()[1], "/srv/spool");
    EXPECT_EQ(page.GetFolderControl().GetWindowText().str(), "/srv/spool");  // kept after the cancel
    EXPECT_EQ(page.SaveToDb(&db), 0);
    EXPECT_EQ(std::string(db.GetString("temp", "")), "/srv/spool");
}

// Three kinds of path are tried: a directory, a plain file and a name that does not exist. The
// file shows that existing is not enough.
TEST_F(FolderPicker, TheFolderCheckAcceptsOnlyAnExistingDirectory) {
    const std::string file = sandbox.temp.file("plain.txt");
    std::ofstream(file) << "x";
    const std::pair<std::string, bool> cases[] = {{sandbox.temp.path(), true}, {file, false}, {"/no/such", false}};
    for (const auto& [folder, passes] : cases) {
        page.GetFolderControl().SetFolder(folder.c_str());
        // The script keeps the boxes of all rows, so each row counts only those added since this
        // point.
        const size_t boxes = script.Boxes().size();
        // TRUE runs the exchange in the saving direction, where the values are validated; a failed
        // check makes it return false.
        EXPECT_EQ(RunDataExchange(&page, TRUE,
                                  [&](CDataExchange* dx) {
                                      DDV_FolderControl(dx, page.GetFolderControl(), CGetFolderControl::kMustExist);
                                  }),
                  passes)
            << folder;
        EXPECT_EQ(script.Boxes().size() - boxes, passes ? 0u : 1u);
        if (!passes) {
            EXPECT_EQ(script.Boxes().back().text, "Please select a valid folder");
        }
    }
}

// A temporary folder that does not exist is kept only when the user says so.
TEST_F(FolderPicker, AMissingTemporaryFolderIsAskedAbout) {
    struct Case {
        std::string folder;
        int answer;  // 0: no question
        int result;
    };
    const Case cases[] = {
        {sandbox.temp.path(), 0, 0},
        {"/no/such/folder", IDOK, 0},
        {"/no/such/folder", IDCANCEL, -1},
        {"", IDCANCEL, -1},  // an empty text names nothing either
    };
    for (const Case& c : cases) {
        QBXOptsDb db;
        db.Create();
        db.SetString("temp", c.folder);
        page.LoadFromDb(&db);
        const size_t boxes = script.Boxes().size();
        // An answer is queued only if a question is expected, so none is left over for a later
        // row.
        if (c.answer) script.AnswerBox(c.answer);
        EXPECT_EQ(page.CheckPrefs(&errors), c.result) << c.folder;
        ASSERT_EQ(script.Boxes().size() - boxes, c.answer ? 1u : 0u) << c.folder;
        if (c.answer) {
            // The question begins with the folder as it was entered. For the empty text it
            // therefore begins with the line break itself.
            EXPECT_EQ(script.Boxes().back().text.rfind(c.folder + "\ndoes not exist!", 0), 0u);
            EXPECT_EQ(script.Boxes().back().type, unsigned(MB_ICONWARNING | MB_OKCANCEL));
        }
    }
}

// The process page as the dialog shows it, from "Main.prf".
class ProcessPage : public PrefsPages {
  protected:
    // Holds copies of the texts, because the controls are gone when the caller looks at them.
    struct Shown {
        std::string jobs, log, length, resolution;
    };
    // Opens the dialog on file, reads the page, acts, and closes with OK.
    Shown Open(const std::string& file, std::function<void(CPagePrefsProcess&)> act = nullptr) {
        // The temporary folder comes first and exists, so OK isn't held up by the question about a
        // missing folder.
        sandbox.Write("Main.prf", "temp = " + sandbox.temp.path() + "\n" + file);
        QBXOptsDb prefs;
        prefs.Create();
        // With no plug-ins the dialog has just its application and process pages.
        PluginManager none;
        CDlgPrefs dialog(nullptr, &prefs, &none);
        Shown shown;
        dialogs_test::WhenModal([&] {
            CPagePrefsProcess& page = dialog.GetProcessPage();
            CString text;
            page.GetDlgItemText(CPagePrefsProcess::kMaxJobs, text);
            shown.jobs = text.str();
            page.GetDlgItemText(CPagePrefsProcess::kMaxJobsInLog, text);
            shown.log = text.str();
            shown.length = page.GetDlgItem(CPagePrefsProcess::kLengthUnit)->GetWindowText().str();
            shown.resolution = page.GetDlgItem(CPagePrefsProcess::kResolutionUnit)->GetWindowText().str();
            // The texts above are read before the action runs, so the result is what was loaded
            // and not what the action changed.
            if (act) act(page);
            dialog.SendMessage(WM_COMMAND, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        return shown;
    }
    // The fallback "(none)" tells a missing key from a stored empty value.
    std::string Stored(const char* key) { return sandbox.Read("Main.prf").GetString(key, "(none)"); }
};

TEST_F(ProcessPage, ShowsStoredValuesWithinTheirRanges) {
    struct Case {
        const char* file;
        const char* jobs;
        const char* log;
        const char* length;
        const char* resolution;
    };
    // A count outside its range falls back to a default and not to the nearest limit: 12 jobs give
    // 1, and a log of 99 gives 500, while 100 and 5000 are kept. Without "resunits" the resolution
    // follows "units", so millimeters alone gives "mm" and "dpmm". An unknown unit becomes inches.
    // The two large numbers are 2^32 + 9 and 2^32 + 100, which 32 bits would cut down to 9 and
    // 100.
    const Case cases[] = {
        {"maxHFJobs = 0\nmaxHFJobsInLog = 99\n", "1", "500", "inches", "dpi"},
        {"maxHFJobs = 12\nmaxHFJobsInLog = 5000\n", "1", "5000", "inches", "dpi"},
        {"maxHFJobs = 9\nmaxHFJobsInLog = 100\nunits = millimeters\n", "9", "100", "mm", "dpmm"},
        // Past an int: not wrapped round into the offered range (to 9 and 100).
        {"maxHFJobs = 4294967305\nmaxHFJobsInLog = 4294967396\n", "1", "500", "inches", "dpi"},
        {"units = picas\n", "1", "500", "picas", "dpi"},
        {"units = furlongs\nresunits = millimeters\n", "1", "500", "inches", "dpmm"},
    };
    for (const Case& c : cases) {
        const Shown shown = Open(c.file);
        EXPECT_EQ(shown.jobs, c.jobs) << c.file;
        EXPECT_EQ(shown.log, c.log) << c.file;
        EXPECT_EQ(shown.length, c.length) << c.file;
        EXPECT_EQ(shown.resolution, c.resolution) << c.file;
    }
}

TEST_F(ProcessPage, OutOfRangeNumbersAreNotStored) {
    // A number out of range doesn't stop OK, as Open expects the dialog to close with IDOK. The
    // key simply keeps its old value.
    Open("maxHFJobs = 3\nmaxHFJobsInLog = 1\n",
         [](CPagePrefsProcess& page) { page.SetDlgItemText(CPagePrefsProcess::kMaxJobs, "12"); });
    EXPECT_EQ(Stored("maxHFJobs"), "3");         // the typed 12 is left out
    EXPECT_EQ(Stored("maxHFJobsInLog"), "500");  // shown as 500, so stored as 500
    EXPECT_EQ(Stored("units"), "inches");
    EXPECT_EQ(Stored("resunits"), "inches");
}

TEST_F(ProcessPage, ChosenUnitsAreStoredByTheirFileNames) {
    Open("", [](CPagePrefsProcess& page) {
        auto* length = static_cast<CComboBox*>(page.GetDlgItem(CPagePrefsProcess::kLengthUnit));
        auto* resolution = static_cast<CComboBox*>(page.GetDlgItem(CPagePrefsProcess::kResolutionUnit));
        // SetCurSel sends no notification, so the test sends CBN_SELENDOK itself, as a user's
        // choice would.
        length->SetCurSel(2);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPagePrefsProcess::kLengthUnit, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(length->GetSafeHwnd()));
        resolution->SetCurSel(1);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPagePrefsProcess::kResolutionUnit, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(resolution->GetSafeHwnd()));
        // List index, unit number and file name are three different things: index 2 is unit 4 and
        // stored as "picas", index 1 of the resolution list is unit 3 and stored as "millimeters".
        // SendMessage has finished by now, so the globals are already set.
        EXPECT_EQ(g_prefsLengthUnit, 4);
        EXPECT_EQ(g_prefsResolutionUnit, 3);
    });
    EXPECT_EQ(Stored("units"), "picas");
    EXPECT_EQ(Stored("resunits"), "millimeters");
}

}  // namespace
