// The plug-ins' own preference pages as the program makes them: the RIP page of the print
// plug-in, its print page and the reprint page, and the dialog that adds a network printer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <boost/make_shared.hpp>
#include <fstream>
#include <string>

#include "core/base/ErrStack.h"
#include "dialogs/CDlgIPPrinter.h"
#include "dialogs/CPagePrefsPrint.h"
#include "dialogs/CPagePrefsProcess.h"
#include "dialogs/CPagePrefsRIP.h"
#include "dialogs/CPagePrefsReprint.h"
#include "dialogs/PrefsPages.h"
#include "jobs/PrefsPageKit.h"
#include "jobs/rip/RIPOptions.h"
#include "platform/mfc/DialogScript.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/models/SpotCassetteTable.h"
#include "printing/PluginReprint.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

// Pages are made on first use by the plug-ins, with host as their parent, and the tests drive them
// directly. Message boxes and file choosers are answered and recorded by script, whose box list
// grows through a whole test; that is why tests compare its size before and after a call.
class PluginPages : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        InstallPrefsPages();
        ASSERT_TRUE(host.Create(IDD_CONTROLS));
        // The units are globals that outlive a test, so they are set again here; the page size
        // test, for one, leaves the length unit at 3.
        g_prefsLengthUnit = 2;  // inches
        g_prefsResolutionUnit = 2;
        print.GetPrefs().Create();
        print.SetPrefsDefaults();
    }
    // The pages go first, while their parent window and the resources still exist.
    void TearDown() override {
        print.DestroyPrefsPage();
        reprint.DestroyPrefsPage();
        host.DestroyWindow();
        PrefsPageKit::Install({});
        DialogTest::TearDown();
    }
    // One CreatePrefsPage call makes both the RIP and the print page, so Rip and Print share it
    // whichever is called first. After DestroyPrefsPage the next call builds new pages, and
    // references taken earlier are dead.
    CPagePrefsRIP& Rip() {
        if (!print.GetRIPPrefsPage()) {
            EXPECT_EQ(print.CreatePrefsPage(&host, nullptr), 0);
        }
        return *static_cast<CPagePrefsRIP*>(print.GetRIPPrefsPage());
    }
    CPagePrefsPrint& Print() {
        if (!print.GetPrefsPage()) {
            EXPECT_EQ(print.CreatePrefsPage(&host, nullptr), 0);
        }
        return *static_cast<CPagePrefsPrint*>(print.GetPrefsPage());
    }
    CPagePrefsReprint& Reprint() {
        if (!reprint.GetPrefsPage()) {
            EXPECT_EQ(reprint.CreatePrefsPage(&host, nullptr), 0);
        }
        return *static_cast<CPagePrefsReprint*>(reprint.GetPrefsPage());
    }
    static std::string Text(CWnd& page, int id) {
        CString text;
        page.GetDlgItemText(id, text);
        return text.str();
    }
    static CComboBox& Combo(CWnd& page, int id) { return *static_cast<CComboBox*>(page.GetDlgItem(id)); }

    dialogs_test::ResourceSandbox sandbox;
    // No socket exists at this path, so the printers of the machine that runs the tests don't get
    // into the page's list.
    tess_test::ScopedEnv cups{"CUPS_SERVER", sandbox.temp.file("no-cups.sock")};
    tess_mfc::DialogScript script;
    CDialog host;
    PluginPrint print;
    PluginReprint reprint;
};

TEST_F(PluginPages, ThePrintPluginOffersTheRIPAndPrintPagesAndTheVariantWithoutOptionsNone) {
    EXPECT_EQ(print.CreatePrefsPage(&host, nullptr), 0);
    EXPECT_TRUE(dynamic_cast<CPagePrefsRIP*>(print.GetRIPPrefsPage()));
    EXPECT_TRUE(dynamic_cast<CPagePrefsPrint*>(print.GetPrefsPage()));
    EXPECT_EQ(reprint.CreatePrefsPage(&host, nullptr), 0);
    EXPECT_TRUE(dynamic_cast<CPagePrefsReprint*>(reprint.GetPrefsPage()));
    PluginReprintNoOpts plain;
    // The variant without options answers -99 instead of 0, which sets it apart from a page that
    // was made.
    EXPECT_EQ(plain.CreatePrefsPage(&host, nullptr), -99);
    char path[512];
    Rip().GetPrefsPath(path);
    EXPECT_EQ(CPagePrefs::PrefsFileName(path), "RIP.prf");
    Print().GetPrefsPath(path);
    EXPECT_EQ(CPagePrefs::PrefsFileName(path), "print.prf");
    Reprint().GetPrefsPath(path);
    EXPECT_EQ(CPagePrefs::PrefsFileName(path), "reprint.prf");
    // One call drops both pages of the print plug-in.
    print.DestroyPrefsPage();
    EXPECT_FALSE(print.GetPrefsPage());
    EXPECT_FALSE(print.GetRIPPrefsPage());
}

TEST_F(PluginPages, TheRIPMemoryLoadsInWholeMebibytesWithinItsRange) {
    // Bytes are cut down to whole mebibytes: 67108864 and 67108865 both show 64. A value outside
    // the range isn't moved to the nearest end but replaced by 32, so 512 MiB shows 32 just as 16
    // MiB and 0 do.
    const std::pair<long, const char*> cases[] = {
        {64L << 20, "64"}, {(64L << 20) + 1, "64"}, {16L << 20, "32"}, {512L << 20, "32"}, {0, "32"}};
    for (auto [bytes, shown] : cases) {
        QBXOptsDb db;
        db.Create();
        db.SetLong("totalsize", bytes);
        Rip().LoadFromDb(&db);
        EXPECT_EQ(Text(Rip(), CPagePrefsRIP::kMemory), shown) << bytes;
    }
    QBXOptsDb saved;
    saved.Create();
    saved.SetString("libdir", "/opt/rip");
    // The way back multiplies: 64 in the edit is saved as 64 << 20, which is 67108864 bytes.
    Rip().SetDlgItemText(CPagePrefsRIP::kMemory, "64");
    ASSERT_EQ(Rip().SaveToDb(&saved), 0);
    EXPECT_EQ(saved.GetLong("totalsize", 0L), 64L << 20);
    EXPECT_EQ(std::string(saved.GetString("psLevel", "")), "3");
    EXPECT_EQ(std::string(saved.GetString("libdir", "")), "/opt/rip");  // the file keeps its other keys
}

// The limit follows the system's page file; one smaller than the least the page needs would
// refuse every value, so the limit never goes below 32.
TEST_F(PluginPages, TheRIPMemoryLimitFollowsThePageFile) {
    struct Case {
        long pageFileMiB;
        int limit;
        const char* typed;
        bool accepted;
    };
    // The limit is the page file's size held between 32 and 256: 200 stays, 16 is raised to 32 and
    // 4096 is cut to 256. The limit itself is still accepted, as 200 of 200 shows, while 250 is
    // refused.
    const Case cases[] = {
        {200, 200, "250", false}, {200, 200, "200", true}, {16, 32, "32", true}, {4096, 256, "256", true}};
    for (const Case& c : cases) {
        const std::string file = sandbox.temp.file("meminfo");
        // The size is the sum of memory and swap, so each gets half: for 200 MiB that is 102400 kB
        // twice, together 204800 kB. The available and free figures are small on purpose of the
        // sum: they must not count.
        std::ofstream(file) << "MemTotal: " << c.pageFileMiB * 1024 / 2
                            << " kB\nMemAvailable: 1024 kB\nSwapTotal: " << c.pageFileMiB * 1024 / 2
                            << " kB\nSwapFree: 0 kB\n";
        tess_test::ScopedEnv meminfo{"TESS_MEMINFO_FILE", file};
        // The page is made anew for each case, so that its spin range comes from the file just
        // written.
        print.DestroyPrefsPage();
        EXPECT_EQ(CPagePrefsRIP::MemoryLimitMB(), c.limit);
        CPagePrefsRIP& page = Rip();
        QBXOptsDb db;
        db.Create();
        SetRIPPrefsDefaults(db, 2);
        page.LoadFromDb(&db);
        int lower = 0, upper = 0;
        static_cast<CSpinButtonCtrl*>(page.GetDlgItem(CPagePrefsRIP::kSpin))->GetRange32(lower, upper);
        EXPECT_EQ(lower, 32);
        EXPECT_EQ(upper, c.limit);
        page.SetDlgItemText(CPagePrefsRIP::kMemory, c.typed);
        // Boxes of earlier cases stay in the list, so only the growth counts: one box for a
        // refused value, none for an accepted one.
        const size_t boxes = script.Boxes().size();
        EXPECT_EQ(page.CheckPrefs(nullptr) == 0, c.accepted) << c.typed;
        EXPECT_EQ(script.Boxes().size() - boxes, c.accepted ? 0u : 1u);
    }
}

// The page size follows a unit changed on the process page, when the page shows or saves.
TEST_F(PluginPages, ThePageSizeIsConvertedToTheProcessPagesUnit) {
    // The second round never shows the page, so there the conversion has to happen inside
    // SaveToDb.
    for (bool show : {true, false}) {
        SCOPED_TRACE(show ? "shown" : "saved unseen");
        print.DestroyPrefsPage();
        g_prefsLengthUnit = 2;
        QBXOptsDb db;
        db.Create();
        db.SetDouble("defPageWidth", 8.5);
        db.SetDouble("defPageHeight", 11);
        CPagePrefsRIP& page = Rip();
        page.LoadFromDb(&db);
        EXPECT_EQ(Text(page, CPagePrefsRIP::kPageGroup), "Default Page Size (inches)");
        // The unit changes after the load, while the page still holds inches: 8.5 * 25.4 gives
        // 215.9 and 11 * 25.4 gives 279.4.
        g_prefsLengthUnit = 3;  // millimetres
        if (show) {
            page.ShowWindow(SW_SHOW);
            EXPECT_EQ(Text(page, CPagePrefsRIP::kWidth), "215.9");
            EXPECT_EQ(Text(page, CPagePrefsRIP::kHeight), "279.4");
            EXPECT_EQ(Text(page, CPagePrefsRIP::kPageGroup), "Default Page Size (mm)");
        }
        ASSERT_EQ(page.SaveToDb(&db), 0);
        EXPECT_NEAR(db.GetDouble("defPageWidth", 0), 215.9, 1e-9);
        EXPECT_NEAR(db.GetDouble("defPageHeight", 0), 279.4, 1e-9);
        // Saving moves the page to the new unit as well, even unseen, so that a later save doesn't
        // convert the same numbers again.
        EXPECT_EQ(page.GetShownUnit(), 3);
    }
}

TEST_F(PluginPages, ThePrintPageShowsTheStoredPrinterAndModel) {
    struct Case {
        const char* type;
        const char* printer;
        const char* model;
        const char* shownPrinter;
        const char* shownModel;
        const char* savedType;
    };
    // A device path is shown in its short form, so \\.\LPT2 becomes LPT2:. The type is matched
    // whatever its case, and for USB the stored printer name is ignored. A model code that isn't
    // found, whether through its case or because it is empty, shows as Velto EG3.
    const Case cases[] = {
        {"port", "\\\\.\\LPT2", "eg3sx", "LPT2:", "Velto EG3sx", "port"},
        {"uSb", "LPT1:", "eg3", "USB", "Velto EG3", "usb"},
        {"port", "LPT1:", "EG3SX", "LPT1:", "Velto EG3", "port"},  // the code's case counts
        {"port", "LPT1:", "", "LPT1:", "Velto EG3", "port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        CPagePrefsPrint& page = Print();
        CComboBox& printers = Combo(page, CPagePrefsPrint::kPrinter);
        // The ports are added by hand, as the list may lack them. All cases share one page, so the
        // search keeps a port from being added twice.
        for (const char* port : {"LPT1:", "LPT2:"})
            if (printers.FindStringExact(-1, port) == CB_ERR) printers.AddString(port);
        QBXOptsDb db;
        db.Create();
        db.SetString("printing_printer_type", c.type);
        db.SetString("printing_printer", c.printer);
        db.SetString("printing_printer_model", c.model);
        db.SetString("outputDir", sandbox.temp.path());
        page.LoadFromDb(&db);
        EXPECT_EQ(printers.GetWindowText().str(), c.shownPrinter);
        EXPECT_EQ(Combo(page, CPagePrefsPrint::kModel).GetWindowText().str(), c.shownModel);
        CString first;
        printers.GetLBText(0, first);
        EXPECT_EQ(first.str(), "USB");  // every model of the table is reached over USB too
        // Saving writes the shown forms back: the first case stores LPT2: in place of the device
        // path, and the second stores usb for uSb.
        ASSERT_EQ(page.SaveToDb(&db), 0);
        EXPECT_EQ(std::string(db.GetString("printing_printer", "")), c.shownPrinter);
        EXPECT_EQ(std::string(db.GetString("printing_printer_type", "")), c.savedType);
        EXPECT_EQ(std::string(db.GetString("outputDir", "")), sandbox.temp.path());
    }
}

// The output folder must be a folder the program can write into.
TEST_F(PluginPages, ThePrintPageRefusesAnOutputFolderItCannotWriteInto) {
    const std::string file = sandbox.temp.file("plain.txt");
    std::ofstream(file) << "x";
    const std::string locked = sandbox.temp.file("locked");
    ::mkdir(locked.c_str(), 0555);
    // Two levels are missing, so creating the folder has to create its parent too.
    const std::string fresh = sandbox.temp.file("new/deeper");
    struct Case {
        std::string folder;
        int answer;  // to the question whether to create it
        int result;
        std::string message;
    };
    // The refusal comes before the consent: once IDYES has created the folder, the page would have
    // nothing left to ask. An answer of 0 means that no question is expected, only a plain message
    // or none.
    const Case cases[] = {
        {sandbox.temp.path(), 0, 0, ""},
        {file, 0, -1, "The file \"" + file + "\" isn't a directory"},
        {locked, 0, -1, "The directory \"" + locked + "\" is read-only"},
        {"", 0, -1, "You must set a directory for the RIP's output files"},
        {fresh, IDNO, -1, "The directory '" + fresh + "' doesn't exist.\n\nWould you like to create it?"},
        {fresh, IDYES, 0, "The directory '" + fresh + "' doesn't exist.\n\nWould you like to create it?"},
    };
    for (const Case& c : cases) {
        CPagePrefsPrint& page = Print();
        page.SetDlgItemText(CPagePrefsPrint::kOutputDir, c.folder.c_str());
        const size_t boxes = script.Boxes().size();
        if (c.answer) script.AnswerBox(c.answer);
        EXPECT_EQ(page.CheckPrefs(nullptr), c.result) << c.folder;
        // An assertion that ends the test, because the next check takes the last box and would
        // otherwise read an older one or an empty list.
        ASSERT_EQ(script.Boxes().size() - boxes, c.message.empty() ? 0u : 1u) << c.folder;
        if (!c.message.empty()) {
            EXPECT_EQ(script.Boxes().back().text, c.message);
        }
    }
    // A result of 0 alone wouldn't show that the folder was made, so the disk is asked.
    struct stat info;
    EXPECT_EQ(::stat(fresh.c_str(), &info), 0);
    ::chmod(locked.c_str(), 0755);
}

TEST_F(PluginPages, ASpotImportTakesOnlyWellFormedIdsTheCassettesCanHold) {
    SyncSpotCassetteTable(nullptr, true);
    Print();  // made first: its own boxes (the printers it cannot list) are not the import's
    struct Case {
        const char* text;
        bool imported;
        const char* message;  // the start of the box's text
    };
    // A file is taken whole or not at all: in the first case the good line for Plum comes before
    // the bad one and still isn't kept. 240 and a word are refused as ids, while 0 is accepted.
    // The good file is last, since after it Plum would be found and the earlier cases expect -1.
    const Case cases[] = {
        {"Plum = 12\nno separator here\n", false, "There was an error importing the spot color file (\""},
        {"Plum = 240\n", false, "There was an error importing the spot color file (\"Plum = 240\")."},
        {"Plum = twelve\n", false, "There was an error importing the spot color file (\"Plum = twelve\")."},
        {"Plum = 12\nGlintfoil = 0\n", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = sandbox.temp.file("ids.txt");
        std::ofstream(path) << c.text;
        script.AnswerChooser({path});
        const size_t boxes = script.Boxes().size();
        Print().OnImportSpotIds();
        EXPECT_EQ(LookupSpotCassette("Plum"), c.imported ? 12 : -1);
        ASSERT_EQ(script.Boxes().size() - boxes, c.message ? 1u : 0u);
        if (c.message) {
            // Searching backwards from position 0 can match only at the start, so this compares
            // the beginning of the text and leaves the rest open.
            EXPECT_EQ(script.Boxes().back().text.rfind(c.message, 0), 0u) << script.Boxes().back().text;
        }
    }
    // The lookup takes no page or plug-in, so the imported ids aren't bound to this page; the
    // reset removes Plum again.
    Print().OnResetSpotIds();
    EXPECT_EQ(LookupSpotCassette("Plum"), -1);
}

TEST_F(PluginPages, TheReprintFolderIsCheckedOnlyWhenItIsUsed) {
    CPagePrefsReprint& page = Reprint();
    QBXOptsDb db;
    db.Create();
    db.SetString("outputDir", sandbox.temp.path());
    page.LoadFromDb(&db);  // no key: the output folder is used
    EXPECT_EQ(page.IsDlgButtonChecked(CPagePrefsReprint::kUsePrintOutDir), unsigned(BST_CHECKED));
    EXPECT_FALSE(page.GetDlgItem(CPagePrefsReprint::kReprintDir)->IsWindowEnabled());
    EXPECT_EQ(Text(page, CPagePrefsReprint::kReprintDir), sandbox.temp.path());
    // This folder doesn't exist, yet the check passes, because the box that selects the output
    // folder is still ticked.
    page.SetDlgItemText(CPagePrefsReprint::kReprintDir, "/no/such/folder");
    EXPECT_EQ(page.CheckPrefs(nullptr), 0);
    // CheckDlgButton changes the box without the notification a click sends, so the handler is
    // called by hand to enable the edit.
    page.CheckDlgButton(CPagePrefsReprint::kUsePrintOutDir, BST_UNCHECKED);
    page.OnUsePrintOutDir();
    EXPECT_TRUE(page.GetDlgItem(CPagePrefsReprint::kReprintDir)->IsWindowEnabled());
    EXPECT_EQ(page.CheckPrefs(nullptr), -1);
    EXPECT_EQ(script.Boxes().back().text, "The directory \"/no/such/folder\" doesn't exist");
    // The chooser starts from the text in the edit, even though that folder doesn't exist, and its
    // answer replaces the text.
    script.AnswerChooser({"/srv/again"});
    page.OnBrowse();
    EXPECT_EQ(script.ChooserStarts().back(), "/no/such/folder");
    EXPECT_EQ(Text(page, CPagePrefsReprint::kReprintDir), "/srv/again");
    ASSERT_EQ(page.SaveToDb(&db), 0);
    EXPECT_FALSE(db.Exists("outputDir"));  // the page's file holds its own keys
    EXPECT_EQ(std::string(db.GetString("reprintDir", "")), "/srv/again");
    EXPECT_FALSE(db.GetBool("reprintUsePrintOutDir"));
}

// The first argument is the number of fields filled in. The array holds four bytes in each call,
// but with a count of 0 or 3 the result must be empty rather than a partial address.
TEST(NetworkPrinterAddress, IsWrittenOnlyWithAllFourFields) {
    const BYTE fields[4] = {192, 168, 1, 20};
    EXPECT_EQ(CDlgIPPrinter::FormatAddress(4, fields).str(), "192.168.1.20");
    for (int filled : {0, 3}) EXPECT_TRUE(CDlgIPPrinter::FormatAddress(filled, fields).IsEmpty()) << filled;
}

// Adding a printer through the page: the dialog adds it, and the page takes the model the
// printer's status names.
TEST_F(PluginPages, AnAddedNetworkPrinterBringsItsModel) {
    tess_test::FakeNetworkPrinter fake(tess_test::FakeNetworkPrinter::Misbehaviour::kNone, 0, "127.0.0.31");
    fake.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg3sx"}}));
    static PluginResources::User resources;  // the printer is a resource the query holds
    resources.RegisterResource(new PrinterResource("ethernet", "127.0.0.31"));
    auto connection = boost::make_shared<VeltoIPPrinter>("127.0.0.31");
    // The connection gets the fake's ports before it is registered, so the page's status query
    // ends at the fake, which answers with the model eg3sx.
    connection->SetPorts(fake.QueryPort(), fake.DataPort());
    RegisterPrinter("ethernet", "127.0.0.31", connection);

    // Replaces the modal dialog with its outcome, an accepted address, so the test covers what the
    // page does once the dialog has closed.
    class Page : public CPagePrefsPrint {
      protected:
        INT_PTR RunAddPrinter(CString& address) override {
            address = "127.0.0.31";
            return IDOK;
        }
    } page;
    // This page isn't made by the plug-in, so it is tied to it by hand, and the test has to
    // destroy its window itself: TearDown drops only the pages the plug-ins made.
    page.SetPlugin(&print);
    ASSERT_TRUE(page.Create(page.GetTemplateId(), &host));
    QBXOptsDb db;
    db.Create();
    page.LoadFromDb(&db);
    page.OnAddNetworkPrinter();
    EXPECT_EQ(Combo(page, CPagePrefsPrint::kPrinter).GetWindowText().str(), "127.0.0.31");
    EXPECT_EQ(Combo(page, CPagePrefsPrint::kModel).GetWindowText().str(), "Velto EG3sx");
    // The printer list is already in the plug-in's preferences although SaveToDb was never called:
    // adding a printer stores it at once.
    EXPECT_NE(std::string(print.GetPrefs().GetString("printing_printer_list", "")).find("127.0.0.31"),
              std::string::npos);
    page.DestroyWindow();
    // The registration is global, so the connection is replaced by an empty one before the fake
    // printer it points to goes away.
    RegisterPrinter("ethernet", "127.0.0.31", {});
}

}  // namespace
