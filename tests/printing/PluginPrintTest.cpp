// The print plug-in's identity, options, printers and option sheet.
#include "printing/PluginPrint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/base/ErrStack.h"
#include "platform/win32/win32_messagebox.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginReprint.h"
#include "printing/PrintState.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/printers/connections/HangGuard.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

using print_test::PrintSandbox;
using print_test::RecordingSheet;

// Small differences in form change the result: LPT1 is a port in either case, but with the device
// prefix it is a Windows printer. A path with a folder or drive is a file, while a bare "out.prn"
// is taken for a queue name, and so is the empty name.
TEST(PluginPrint, DestinationTypeFollowsTheNameForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"LPT1", "port"},
        {"lpt2", "port"},
        {"\\\\.\\LPT1", "Windows printer"},
        {"/var/spool/out.prn", "file"},
        {"C:\\out.prn", "file"},
        {"10.0.0.7", "ethernet"},
        {"127.0.0.1", "ethernet"},
        {"USB2", "usb"},
        {"usb", "usb"},
        {"Office queue", "Windows printer"},
        {"out.prn", "Windows printer"},
        {"", "Windows printer"},
    };
    for (const auto& [name, type] : cases) EXPECT_EQ(PluginPrint::GetDestinationType(name), type) << name;
}

TEST(PluginPrint, ModelComesFromThePreferenceExactly) {
    PrintSandbox sandbox;
    PluginPrint plugin;
    plugin.GetPrefs().Create();
    const std::pair<const char*, const char*> cases[] = {{"eg0", "VeltoEG"},  {"eg1", "VeltoEG1"},
                                                         {"eg2", "VeltoEG2"}, {"eg2sx", "VeltoEG2SX"},
                                                         {"eg3", "VeltoEG3"}, {"eg3sx", "VeltoEG3sx"}};
    for (const auto& [name, model] : cases) {
        plugin.GetPrefs().SetString("printing_printer_model", name);
        ErrStack errors;
        std::unique_ptr<VeltoEG> made(plugin.CreatePrinterModel(&errors));
        ASSERT_NE(made, nullptr) << name;
        // typeid gives the dynamic type only for an object, not for a pointer to it, so the made
        // printer is bound to a reference first.
        const VeltoEG& printer = *made;
        // The text of a typeid name is up to the compiler and may carry a length or prefix, so the
        // class name is searched for within it instead of compared whole.
        EXPECT_NE(std::string(typeid(printer).name()).find(model), std::string::npos) << name;
        EXPECT_TRUE(errors.IsEmpty());
    }
    // Model names are case sensitive, so "EG3" is as unknown as "eg4", and an empty preference
    // does not fall back to a default model. Each gives null and exactly one error.
    for (const char* bad : {"EG3", "eg4", ""}) {
        plugin.GetPrefs().SetString("printing_printer_model", bad);
        ErrStack errors;
        EXPECT_EQ(plugin.CreatePrinterModel(&errors), nullptr) << bad;
        ASSERT_EQ(errors.GetCount(), 1);
        EXPECT_STREQ(errors.GetEntry(0).GetText(), "Bad printer model");
    }
}

// The lowest version that passes depends on the level: 5.36 is enough at level 3 where 5.35 is
// not, and 3.157 at level 2 where 3.156 is not. The limits themselves pass. A version of 0 passes
// as well, although it lies below them.
TEST(PluginPrint, VersionGateOfPrinting) {
    const struct {
        float version;
        int level;
        bool passes;
    } cases[] = {{5.36f, 3, true},  {5.35f, 3, false},  {0, 3, true},    {5.4f, 3, true},
                 {3.157f, 2, true}, {3.156f, 2, false}, {4.5f, 3, false}};
    for (const auto& c : cases) {
        ErrStack errors;
        EXPECT_EQ(PluginPrint::CheckRipVersion(c.version, c.level, &errors), c.passes) << c.version;
        EXPECT_EQ(errors.IsEmpty(), c.passes);
    }
    // A new stack is needed because those in the loop are gone with their cases. The message
    // writes versions with three decimals, so 5.35 appears as 5.350.
    ErrStack errors;
    PluginPrint::CheckRipVersion(5.35f, 3, &errors);
    EXPECT_STREQ(errors.GetEntry(0).GetText(),
                 "The RIP DLL version number is 5.350 -- you need version 5.360 or later to print.");
}

TEST(PluginPrint, UsbRegistersFourPrintersAndTheJobTakesOnlyItsOwn) {
    PrintSandbox sandbox;
    PluginPrint plugin;
    ErrStack errors;
    ASSERT_EQ(plugin.Initialize(&errors), 0) << errors.Format("\n");
    // The status thread holds a printer while it queries it. Waiting for it to end keeps it from
    // competing with the job for the ports tried below.
    PluginPrint::JoinStatusThread();
    plugin.DefineOptions();
    plugin.SetFlags(PluginPrint::kPrint);
    plugin.GetJobOptions().SetString("printing_printer_type", "usb");
    for (int port = 0; port < 4; ++port) {
        plugin.GetJobOptions().SetString("printing_printer", std::to_string(port));
        EXPECT_TRUE(plugin.TryAcquireResources()) << port;
        // Letting go after each port means the next acquisition starts with nothing held, so its
        // result speaks for that port alone.
        plugin.ReleaseAll();
    }
    // A printer nobody registered is never taken: such a job starts holding nothing, and its
    // print stage fails it, rather than stay pending for ever.
    plugin.GetJobOptions().SetString("printing_printer", "4");
    EXPECT_TRUE(plugin.TryAcquireResources());
    EXPECT_TRUE(plugin.GetHeld().empty());
    // Type and name must both match a registered printer: "0" exists as usb, but as ethernet it
    // names nothing. TryAcquireResources still returns true then, so only GetHeld tells a job with
    // a printer from one without.
    plugin.GetJobOptions().SetString("printing_printer", "0");
    plugin.GetJobOptions().SetString("printing_printer_type", "ethernet");
    EXPECT_TRUE(plugin.TryAcquireResources());
    EXPECT_TRUE(plugin.GetHeld().empty());
}

// A spooler that cannot be reached counts as having no queues and is not reported as an error; the
// USB entry does not depend on it.
TEST(PluginPrint, WithoutASpoolerThePrinterListHasNoQueuesAndNoMessage) {
    PrintSandbox sandbox;  // its spooler does not exist
    PluginPrint plugin;
    std::vector<std::string> names;
    ErrStack errors;
    plugin.GetPrinterList(names, &errors);
    EXPECT_EQ(names, std::vector<std::string>{"USB"});
    EXPECT_TRUE(errors.IsEmpty()) << errors.Format("|");
}

// A network printer that never answers holds the status thread, and its printer, only within
// the connection's time limits; stopping the thread ends its query at once whatever the limits.
TEST(PluginPrint, TheStatusThreadHoldsASilentPrinterOnlyWithinItsTime) {
    using tess_test::FakeNetworkPrinter;
    using namespace std::chrono_literals;
    // The first case lets the 300 ms limit run out by itself. The second has a limit of one hour,
    // far beyond the 60 seconds allowed below, so it can pass only if the stop cuts the query
    // short.
    struct Case {
        const char* address;
        int limitMs;
        bool stop;
    } cases[] = {{"127.0.0.3", 300, false}, {"127.0.0.4", 3600 * 1000, true}};
    for (const Case& c : cases) {
        FakeNetworkPrinter silent(FakeNetworkPrinter::Misbehaviour::kNeverAnswer, 0, c.address);
        auto* ip = dynamic_cast<VeltoIPPrinter*>(GetPrinter(nullptr, "ethernet", c.address).get());
        ASSERT_NE(ip, nullptr);
        // The ports and limits have to be in place before the status thread starts, since that
        // thread makes its query with them.
        ip->SetPorts(silent.QueryPort(), silent.DataPort());
        ip->Timeouts().receiveMs = ip->Timeouts().queryMs = c.limitMs;
        PluginResources::User job;
        job.RegisterResource(new PrinterResource("ethernet", c.address));
        PrintState& state = GetPrintState();
        state.StartStatusThread(new std::vector<std::string>{c.address});
        // Waiting for the first request makes sure the query is under way when the thread is
        // stopped or joined; a stop that came earlier would prove nothing about a silent printer.
        // The bound turns a hang into a test failure.
        printers_test::RunBounded(60s, [&] {
            while (silent.Requests() == 0) std::this_thread::sleep_for(10ms);
            if (c.stop) state.StopStatusThread();
            else state.JoinStatusThread();
        });
        // One request means that a query which times out or is stopped is not sent a second time.
        EXPECT_EQ(silent.Requests(), 1) << c.address;
        EXPECT_EQ(job.Acquire(typeid(PrinterResource)), 2) << "the printer is free for a job: " << c.address;
        job.Release(typeid(PrinterResource));
    }
}

TEST(PluginPrint, JobOptionsAndSavedDefaults) {
    PrintSandbox sandbox;
    PluginPrint plugin;
    plugin.GetPrefs().Create();
    plugin.DefineOptions();
    QBXOptsDb& options = plugin.GetJobOptions();
    EXPECT_STREQ(options.GetString("screening", ""),
                 "(Cyan) 50lpi 108 Ellipse;(Magenta) 50lpi 162 Ellipse;(Yellow) 50lpi 90 Ellipse;(Black) 50lpi 45 "
                 "Ellipse;(*) 50lpi 45 Ellipse");
    EXPECT_STREQ(options.GetString("processType", ""), "print");
    EXPECT_STREQ(options.GetString("ofnExtension", ""), ".qpm");
    EXPECT_STREQ(options.GetString("rasterBitDepth", ""), "1bit");
    EXPECT_EQ(options.GetInt("printing_mask_shape_hpix", 0), 12);
    EXPECT_FALSE(options.GetBool("ofnAppendPageNum"));
    EXPECT_NEAR(options.GetQuantity("rasterResolution").GetValue(), 12, 1e-9);
    EXPECT_EQ(options.SetString("rasterColorSpace", "cmy"), 0) << "the print job knows cmy";

    // The defaults file is written only now, so the checks above see the built-in values. The
    // reprint plug-in reads the same print_defaults file, which replaces the screening but leaves
    // its own processType as "reprint".
    sandbox.WriteResource("print_defaults.prf", "screening = (*) 60lpi 45 Round\n");
    PluginReprint reprint;
    reprint.GetPrefs().Create();
    reprint.DefineOptions();
    EXPECT_STREQ(reprint.GetJobOptions().GetString("screening", ""), "(*) 60lpi 45 Round");
    EXPECT_STREQ(reprint.GetJobOptions().GetString("processType", ""), "reprint");
}

TEST(PluginPrint, PreferenceDefaults) {
    PrintSandbox sandbox;
    PluginReprint plugin;
    plugin.GetPrefs().Create();
    plugin.SetPrefsDefaults();
    QBXOptsDb& prefs = plugin.GetPrefs();
    EXPECT_STREQ(prefs.GetString("printing_printer_type", ""), "usb");
    EXPECT_STREQ(prefs.GetString("printing_printer", ""), "0");
    EXPECT_STREQ(prefs.GetString("printing_printer_model", ""), "eg3");
    const std::string out = prefs.GetString("outputDir", "");
    // The slash and the folder name make 10 characters. A shorter path would wrap the subtraction
    // and make substr throw, which fails the test as well.
    EXPECT_EQ(out.substr(out.size() - 10), "/Tessaline");
    EXPECT_EQ(prefs.GetString("reprintDir", ""), out);
    EXPECT_TRUE(prefs.GetBool("reprintUsePrintOutDir"));
}

// Gives each test a plug-in with default preferences, a file as its printer and a recording sheet
// in place of the dialog. Tests change the preferences or the sheet's answer and then call
// ShowOptions.
class ShowOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PluginPrint::SetOptionSheet(sheet);
        plugin.GetPrefs().Create();
        plugin.SetPrefsDefaults();
        plugin.DefineOptions();
        // Set after the defaults so that they replace the usb type and printer "0" which
        // SetPrefsDefaults gives.
        plugin.GetPrefs().SetString("printing_printer_type", "file");
        plugin.GetPrefs().SetString("printing_printer", sandbox.temp.file("out.prn"));
    }
    // The sheet is set for the class, not for one plug-in, so it would stay in use for later tests
    // if it were not taken away here.
    void TearDown() override { PluginPrint::SetOptionSheet(nullptr); }

    // Members are destroyed in reverse order, so the sandbox, declared first, outlives the plug-in
    // and the folder.
    PrintSandbox sandbox;
    jobs_test::KelvFolder folder{FAKE_KELV};
    std::shared_ptr<RecordingSheet> sheet = std::make_shared<RecordingSheet>();
    PluginPrint plugin;
};

TEST_F(ShowOptionsTest, APageDescriptionRipsAndPrintsWithEveryPage) {
    const std::string input = sandbox.temp.file("spot.ps");
    // The stream is a temporary and closes at the end of the statement, so the whole file is on
    // disk before the plug-in looks at it.
    std::ofstream(input) << "%!PS-Adobe-3.0\n%%DocumentCustomColors: (Gold)\n%%CMYKCustomColor: 0 0.2 1 0 (Gold)\n"
                            "%%EndComments\nshowpage\n";
    plugin.SetInputFile(input.c_str());
    bool openDuring = false;
    // The sheet calls this while it is shown, which is the one moment when the open flag can be
    // seen set; it is clear again once ShowOptions returns.
    sheet->edit = [&](QBXOptsDb&) { openDuring = plugin.IsOptionsDialogOpen(); };
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(openDuring);
    ASSERT_EQ(sheet->shown.size(), 1u);
    EXPECT_EQ(sheet->shown[0].pages,
              (std::vector<std::string>{"General", "Spot colors", "Screening", "Layout", "Everglaze"}));
    EXPECT_EQ(sheet->shown[0].caption, "Print");
    EXPECT_NE(sheet->shown[0].model, nullptr);
    EXPECT_EQ(plugin.GetFlags(), PluginPrint::kRip | PluginPrint::kPrint);
    QBXOptsDb& options = plugin.GetJobOptions();
    EXPECT_STREQ(options.GetString("printing_filetype", ""), "TIFF");
    // The spot color named in the file's header becomes a fifth channel after the four process
    // ones. Its output order starts as -1, no output channel yet, and its simulation is the
    // header's 0 0.2 1 0 written with six decimals.
    EXPECT_STREQ(options.GetString("chanInChannelName", ""), "Cyan|Magenta|Yellow|Black|Gold");
    EXPECT_STREQ(options.GetString("printing_ink_ids", ""), "1|2|3|4|11");
    EXPECT_STREQ(options.GetString("output_channel_order", ""), "3|2|1|4|-1");
    EXPECT_STREQ(options.GetString("input_channel_simulations", ""), "0.000000 0.200000 1.000000 0.000000");
    EXPECT_STREQ(options.GetString("compression", ""), "ZIP");
    EXPECT_FALSE(plugin.IsOptionsDialogOpen());
    // Shown again, the sheet keeps the analysis and the user's lists.
    options.SetString("output_channel_order", "3|2|1|4|5");
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(plugin.GetFlags(), PluginPrint::kRip | PluginPrint::kPrint);
    EXPECT_STREQ(options.GetString("output_channel_order", ""), "3|2|1|4|5");
}

TEST_F(ShowOptionsTest, WithoutASheetTheOptionsStandAsItsPagesFirstShowThem) {
    // Takes away the sheet that SetUp installed; ShowOptions then succeeds without one and fills
    // in the options itself.
    PluginPrint::SetOptionSheet(nullptr);
    const std::string input = sandbox.temp.file("poster.eps");
    std::ofstream(input) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n%%EndComments\nshowpage\n";
    plugin.GetPrefs().SetString("outputDir", sandbox.temp.file("ripped"));
    plugin.SetInputFile(input.c_str());
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
    QBXOptsDb& options = plugin.GetJobOptions();
    EXPECT_STREQ(options.GetString("chanOutChannelName", ""), "Cyan|Magenta|Yellow|Black");
    EXPECT_STREQ(options.GetString("chanHandling", ""), "as-is|as-is|as-is|as-is");
    // The General page names the ripped file after the input, in the preferences' output folder.
    EXPECT_EQ(options.GetString("outputFile", ""), sandbox.temp.file("ripped/poster.qpm"));
    EXPECT_EQ(options.GetString("outputDir", ""), sandbox.temp.file("ripped"));
    // A hot folder's jobs share its options: each names its file after its own input.
    plugin.MakeOutputName(sandbox.temp.path().c_str());
    // MakeOutputName keeps the input's base name and puts it in the folder it is given: poster.eps
    // moves from ripped/poster.qpm to poster.qpm in the sandbox's folder.
    EXPECT_EQ(options.GetString("outputFile", ""), sandbox.temp.file("poster.qpm"));
    plugin.SetHotFolderJob(true);
    plugin.SetInputFile(sandbox.temp.file("other.ps").c_str());
    plugin.MakeOutputName(sandbox.temp.path().c_str());
    EXPECT_EQ(options.GetString("outputFile", ""), sandbox.temp.file("other.qpm"));
}

// An input that cannot be analyzed is not an error: it is treated as already ripped, so the kRip
// flag is missing, the file type is QPM and the Screening page is left out.
TEST_F(ShowOptionsTest, AFileTheAnalysisCannotReadPrintsOnlyWithoutScreening) {
    const std::string input = sandbox.temp.file("noise.bin");
    std::ofstream(input) << "not a page description\x01\x02";
    plugin.SetInputFile(input.c_str());
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(sheet->shown.size(), 1u);
    EXPECT_EQ(sheet->shown[0].pages, (std::vector<std::string>{"General", "Spot colors", "Layout", "Everglaze"}));
    EXPECT_EQ(plugin.GetFlags(), PluginPrint::kPrint);
    EXPECT_STREQ(plugin.GetJobOptions().GetString("printing_filetype", ""), "QPM");
}

// The printer type is checked first, then the model, and either failure returns -1 with one
// message box and no sheet. The sheet's own answer, here 2, is passed on unchanged and raises no
// box, which is why three calls leave two boxes and one sheet.
TEST_F(ShowOptionsTest, ChecksComeBeforeTheSheet) {
    std::vector<std::string> boxes;
    // The sink answers in place of a real message box, so nothing waits for a user. It holds a
    // reference to the local list, so the previous sink must be put back before the test ends.
    auto previous = Win32SetMessageBoxSink([&](HWND, const char* text, const char*, unsigned) {
        boxes.push_back(text);
        return IDOK;
    });
    plugin.GetPrefs().SetString("printing_printer_type", "serial");
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), -1);
    plugin.GetPrefs().SetString("printing_printer_type", "file");
    plugin.GetPrefs().SetString("printing_printer_model", "EG3");
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), -1);
    plugin.GetPrefs().SetString("printing_printer_model", "eg3");
    sheet->answer = 2;
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), 2) << "a cancel is no failure";
    Win32SetMessageBoxSink(previous);
    EXPECT_EQ(sheet->shown.size(), 1u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("You must set up a printer and output directory first."), std::string::npos);
    EXPECT_NE(boxes[1].find("Bad printer model"), std::string::npos);
}

TEST_F(ShowOptionsTest, AnOldRipLibraryCannotPrint) {
    // This folder is made after the fixture's and takes its place for the test, so ShowOptions
    // finds the older library. The version is checked before the sheet is shown, and its message
    // reaches the user in a box.
    jobs_test::KelvFolder old{FAKE_KELV_V45};
    std::vector<std::string> boxes;
    auto previous = Win32SetMessageBoxSink([&](HWND, const char* text, const char*, unsigned) {
        boxes.push_back(text);
        return IDOK;
    });
    EXPECT_EQ(plugin.ShowOptions(nullptr, nullptr, nullptr, nullptr), -1);
    Win32SetMessageBoxSink(previous);
    EXPECT_TRUE(sheet->shown.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("you need version 5.360 or later to print."), std::string::npos) << boxes[0];
}

}  // namespace
