// The General print page on its sheet, headless: what it loads and saves back, the ripped file's
// name and folder, the folder probe, the output name handed to the plug-in, and the USB port
// found by asking fake USB printers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "dialogs/CPagePrintGeneral.h"
#include "dialogs/CPrintPropertySheet.h"
#include "jobs/ColorUsageScanner.h"
#include "platform/mfc/DialogScript.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoPrinter.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/tools/fakeprinter/FakePtyPrinter.h"

namespace {

using TestGeneralPage = dialogs_test::FixedPrintersGeneralPage;

// Names that start with a dot are skipped, which leaves out "." and ".." but hidden files too. A
// folder that cannot be opened gives an empty list, just like an empty folder, so an empty result
// does not prove that the folder exists.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

class GeneralPage : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        options.Create();
        prefs.Create();
        // The slash at the end matters: the tests append file names to this string directly.
        output = sandbox.temp.path() + "/out/";
        ::mkdir(output.c_str(), 0755);
        prefs.SetString("outputDir", output);
        // A printer that is asked nothing: a print file.
        prefs.SetString("printing_printer_type", "file");
        prefs.SetString("printing_printer", sandbox.temp.file("job.prn"));
        input = sandbox.temp.file("poster.ps");
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the scanner reads it.
        std::ofstream(input) << "%!PS-Adobe-3.0\n%%Pages: 1\n";
        // A failed ASSERT in SetUp makes the framework skip the test body, so no test runs without
        // an analysed input.
        ASSERT_EQ(analysis.AddFile(input), 0);
    }
    void Run(std::function<void(TestGeneralPage&)> act) {
        // name is passed as a buffer for the page to fill in. It keeps its content after the page
        // is gone, which is how a test sees what was handed over.
        const CPrintPropertyPage::Args args{&options, &prefs, &analysis, input.c_str(), name};
        TestGeneralPage page(args);
        CPrintPropertySheet sheet(&options, 799);
        sheet.AddPage(&page);
        // Has to come before DoModal, which returns only after the cancel below.
        dialogs_test::WhenModal([&] {
            act(page);
            sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
        });
        sheet.DoModal();
    }

    dialogs_test::ResourceSandbox sandbox;
    tess_mfc::DialogScript script;
    QBXOptsDb options, prefs;
    ColorUsageScanner analysis;
    std::string output, input;
    char name[261] = "";
};

// The device prefix is removed and a colon added. The match ignores case but keeps the spelling,
// so lpt1 becomes "lpt1:". A name without the prefix, such as USB, is left as it is.
TEST(GeneralPrinterNames, PortsAreShownAsTheirNames) {
    EXPECT_EQ(CPagePrintGeneral::ShownPrinterName("\\\\.\\LPT2"), "LPT2:");
    EXPECT_EQ(CPagePrintGeneral::ShownPrinterName("\\\\.\\lpt1"), "lpt1:");
    EXPECT_EQ(CPagePrintGeneral::ShownPrinterName("USB"), "USB");
}

// Values out of range fall back and are not refused: 0 or 300 copies become 1. A rotation is
// brought into one full turn, so -90 becomes 270 and 450 becomes 90, while 45 is not a quarter
// turn and becomes 0.
TEST_F(GeneralPage, WhatIsLoadedIsShownAndSavedBack) {
    const struct {
        const char* key;
        const char* value;
        const char* savedKey;
        const char* saved;
    } cases[] = {
        {"printing_riponly", "true", "printing_riponly", "true"},
        {"printing_ripview", "true", "printing_ripview", "true"},
        {"printing_number_copies", "0", "printing_number_copies", "1"},
        {"printing_number_copies", "300", "printing_number_copies", "1"},
        {"printing_number_copies", "7", "printing_number_copies", "7"},
        {"layRotate", "270", "layRotate", "270"},
        {"layRotate", "45", "layRotate", "0"},
        {"layRotate", "-90", "layRotate", "270"},
        {"layRotate", "450", "layRotate", "90"},
        {"printing_deleteprintfile", "true", "printing_deleteprintfile", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The options are made anew for each case, so that one set or saved in the previous case,
        // such as printing_riponly, does not take part in this one.
        options.Close();
        options.Create();
        options.SetString(c.key, c.value);
        bool saved = false;
        Run([&](TestGeneralPage& page) { saved = page.SaveToDb(); });
        ASSERT_TRUE(saved);
        EXPECT_STREQ(options.GetString(c.savedKey, ""), c.saved);
        // Saving writes this along with the rest, although no case sets it.
        EXPECT_STREQ(options.GetString("granularity", ""), "1");
    }
}

TEST_F(GeneralPage, TheDestinationDecidesWhatCanBeChanged) {
    const struct {
        const char* key;
        const char* shown;
        bool printerEnabled;
    } cases[] = {
        {"", "RIP & Print", true},
        {"printing_riponly", "RIP only", false},
        {"printing_ripview", "RIP & View", false},
    };
    for (const auto& c : cases) {
        options.Close();
        options.Create();
        // The empty key sets nothing and so tests the default destination.
        if (*c.key) options.SetBool(c.key, true);
        CString shown;
        // Both start as the opposite of what is expected, so a page that never opened cannot pass.
        bool printer = !c.printerEnabled, handling = !c.printerEnabled;
        Run([&](TestGeneralPage& page) {
            shown = page.GetDestination();
            printer = page.GetDlgItem(IDC_GEN_PRINTER)->IsWindowEnabled();
            handling = page.GetDlgItem(IDC_GEN_RIPPED_HANDLING)->IsWindowEnabled();
        });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(printer, c.printerEnabled) << c.shown;
        EXPECT_EQ(handling, c.printerEnabled) << c.shown;
    }
}

TEST_F(GeneralPage, APortPrinterIsShownByItsName) {
    // SetUp put a print file into prefs; the printer named in options takes precedence over it.
    options.SetString("printing_printer_type", "port");
    options.SetString("printing_printer", "\\\\.\\LPT2");
    CString printer;
    Run([&](TestGeneralPage& page) { printer = page.GetPrinterName(); });
    EXPECT_EQ(printer, "LPT2:");
}

// A machine without a print service: the page opens, no box, and offers the printers that are
// not the spooler's.
TEST_F(GeneralPage, WithoutASpoolerThePageOpensWithTheOtherPrinters) {
    // The variable names a socket that does not exist, so no print service can be reached. It has
    // to be set before the page is built and stays set until the test ends.
    tess_test::ScopedEnv cups{"CUPS_SERVER", sandbox.temp.file("no-cups.sock")};
    const CPrintPropertyPage::Args args{&options, &prefs, &analysis, input.c_str(), name};
    // Run would use the page with fixed printers. This test needs the real lookup, so it builds
    // the page and its sheet itself.
    CPagePrintGeneral page(args);
    CPrintPropertySheet sheet(&options, 799);
    sheet.AddPage(&page);
    std::vector<std::string> offered;
    bool opened = false;
    dialogs_test::WhenModal([&] {
        opened = page.GetSafeHwnd() != nullptr;
        auto* printers = static_cast<CComboBox*>(page.GetDlgItem(IDC_GEN_PRINTER));
        // If the printer list is missing the loop is skipped, and the comparison below then fails
        // on an empty list.
        for (int i = 0; printers && i < printers->GetCount(); ++i) {
            CString text;
            printers->GetLBText(i, text);
            offered.push_back(text.str());
        }
        sheet.PressButton(CPropertySheet::PSBTN_CANCEL);
    });
    sheet.DoModal();
    EXPECT_TRUE(opened);
    EXPECT_EQ(offered, std::vector<std::string>{"USB"});
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.caption << ": " << box.text;
}

// An extension that was typed is replaced and a missing one is added, so "job.tif" and "job" both
// end as "job.qpm". A slash makes the save fail with a message.
TEST_F(GeneralPage, TheRippedFilesNameTakesTheRasterExtensionAndNoFolder) {
    const struct {
        const char* typed;
        bool saved;
        const char* file;
    } cases[] = {
        {"job.tif", true, "job.qpm"},
        {"sub/name", false, ""},
        {"job", true, "job.qpm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Two cases expect the same file, so a value left from the first could hide a failure of
        // the last.
        options.Remove("outputFile");
        bool saved = !c.saved;
        Run([&](TestGeneralPage& page) {
            page.SetDlgItemText(IDC_GEN_FILENAME, c.typed);
            saved = page.SaveToDb();
        });
        EXPECT_EQ(saved, c.saved);
        if (c.saved) {
            EXPECT_EQ(options.GetString("outputFile", ""), output + c.file);
        } else {
            ASSERT_FALSE(script.Boxes().empty());
            EXPECT_EQ(script.Boxes().back().text, "Paths not allowed in destination file name");
            EXPECT_EQ(script.Boxes().back().caption, "Invalid option");
        }
    }
}

TEST_F(GeneralPage, AMissingFolderIsCreatedAndTheProbeLeavesNothing) {
    // Two levels are missing, so creating just the last folder would not be enough.
    const std::string missing = sandbox.temp.path() + "/new/deeper/";
    prefs.SetString("outputDir", missing);
    // A file of the user's of the old probe's name stays as it is.
    ::mkdir(output.c_str(), 0755);
    std::ofstream(output + "QBXtest.txt") << "mine";
    bool saved = false;
    Run([&](TestGeneralPage& page) { saved = page.SaveToDb(); });
    ASSERT_TRUE(saved);
    // The save tries out the folder by writing to it; the file used for that must be gone again,
    // and the ripped file itself is not made yet.
    EXPECT_EQ(FolderEntries(missing), std::vector<std::string>{});
    EXPECT_EQ(options.GetString("outputFile", ""), missing + "poster.qpm");

    prefs.SetString("outputDir", output);
    Run([&](TestGeneralPage& page) { saved = page.SaveToDb(); });
    ASSERT_TRUE(saved);
    // Just the user's file is left: the probe neither removed it nor left one of its own beside
    // it.
    EXPECT_EQ(FolderEntries(output), std::vector<std::string>{"QBXtest.txt"});
    std::ifstream mine(output + "QBXtest.txt");
    std::string text;
    mine >> text;
    EXPECT_EQ(text, "mine");
}

TEST_F(GeneralPage, ATooLongOutputPathIsRefusedNotCut) {
    // The path passes 260 characters before a file name is even added.
    std::string deep = output;
    while (deep.size() < 270) deep += "folder/";
    prefs.SetString("outputDir", deep);
    bool saved = true;
    Run([&](TestGeneralPage& page) { saved = page.SaveToDb(); });
    EXPECT_FALSE(saved);
    ASSERT_FALSE(script.Boxes().empty());
    // Searching backwards from position 0 can only match at the start, so this checks how the
    // message begins and leaves the rest of it open.
    EXPECT_EQ(script.Boxes().back().text.rfind("The path of the RIP'ed file is longer than 260 characters", 0), 0u);
    // The plug-in's buffer must stay empty; a shortened path would name a different file.
    EXPECT_STREQ(name, "");
}

// The name reaches the plug-in's buffer through OnOK, so this test calls it instead of SaveToDb.
TEST_F(GeneralPage, OkHandsTheOutputFileToThePlugIn) {
    Run([&](TestGeneralPage& page) { page.OnOK(); });
    EXPECT_EQ(std::string(name), output + "poster.qpm");
}

// When the ripped file is to be deleted after printing, its name is made up and not taken from the
// input. The path must start with the chosen folder, without a doubled slash where the two are
// joined, and choosing the name must leave no file behind.
TEST_F(GeneralPage, DeletedRippedFilesGetATemporaryNameAndLeaveNoFile) {
    options.SetBool("printing_deleteprintfile", true);
    options.SetString("ofnExtension", "qpm");
    bool saved = false;
    Run([&](TestGeneralPage& page) { saved = page.SaveToDb(); });
    ASSERT_TRUE(saved);
    const std::string file = options.GetString("outputFile", "");
    EXPECT_EQ(file.rfind(output, 0), 0u) << file;
    EXPECT_EQ(file.find("//"), std::string::npos) << file;
    EXPECT_EQ(FolderEntries(output), std::vector<std::string>{});
}

// The stored port is 3 in both cases and must not win. With no printer answering, the first entry
// is chosen, which has index 0. With one answering at port 2, that port is chosen and saved.
TEST_F(GeneralPage, TheUSBPortIsTheFirstWhosePrinterAnswersElsePortOne) {
    tess_test::FakePtyPrinter printer;
    tess_test::ScopedEnv library{"TESSALINE_USB_LIBRARY", TESS_USB_LIBRARY};
    // The ports as the print plug-in offers them.
    static PluginResources::User resources;
    for (const char* port : {"0", "1", "2", "3"}) resources.RegisterResource(new PrinterResource("USB", port));
    const struct {
        int answering;  // the port with a printer, -1: none
        int chosen;
    } cases[] = {{-1, 0}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answering);
        // Each case has a folder of its own (usb0 and usb3), so the link made for one case cannot
        // answer in another.
        const std::string devices = sandbox.temp.path() + "/usb" + std::to_string(c.answering + 1);
        ::mkdir(devices.c_str(), 0755);
        if (c.answering >= 0) {
            const std::string link = devices + "/lp" + std::to_string(c.answering);
            // Only lp2 exists and leads to the fake printer's terminal. The other ports have no
            // device to open.
            ASSERT_EQ(::symlink(printer.DevicePath().c_str(), link.c_str()), 0);
        }
        // The port number takes the place of %d, so port 2 opens the link made above.
        tess_test::ScopedEnv device{"VELTOEG1_DEVICE", devices + "/lp%d"};
        for (const char* port : {"0", "1", "2", "3"}) RegisterPrinter("usb", port, {});  // connections made anew
        options.SetString("printing_printer_type", "Usb");
        options.SetString("printing_printer", "3");
        CString shown;
        int port = -1;
        bool portEnabled = false;
        Run([&](TestGeneralPage& page) {
            shown = page.GetPrinterName();
            port = static_cast<CComboBox*>(page.GetDlgItem(IDC_GEN_USB_PORT))->GetCurSel();
            portEnabled = page.GetDlgItem(IDC_GEN_USB_PORT)->IsWindowEnabled();
            // A failed ASSERT leaves only this function; the sheet is still cancelled and the
            // checks below still run.
            ASSERT_TRUE(page.SaveToDb());
        });
        EXPECT_EQ(shown, "USB");
        EXPECT_EQ(port, c.chosen);
        EXPECT_TRUE(portEnabled);
        // The type was stored as "Usb" and comes back in lower case.
        EXPECT_STREQ(options.GetString("printing_printer_type", ""), "usb");
        EXPECT_EQ(std::string(options.GetString("printing_printer", "")), std::to_string(c.chosen));
    }
}

}  // namespace
