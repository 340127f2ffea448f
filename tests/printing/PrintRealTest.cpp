// End to end on the real libkelv3nt.so: a file name becomes a print job that rips the file and
// prints it through the printer model to the fake network printer on loopback or into a print
// file; the plates that come back out of the stream are the ripped raster file's.
#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/base/ErrStack.h"
#include "core/base/SplitString.h"
#include "core/base/VirtualLog.h"
#include "core/tiff/TIFFFile.h"
#include "jobs/raster/RasterEverglaze.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/models/PrintFileValidator.h"
#include "printing/PluginPrint.h"
#include "tests/core/base/MessageBoxCapture.h"
#include "tests/jobs/TestPdf.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/StreamDecoder.h"
#include "tests/printing/FullDisk.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/Corpus.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

using printers_test::DecodedStream;
using printers_test::Plane;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A page of CMYK with two spot colours over it.
std::string SpotPdf() {
    const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>";
    const std::string orange = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.6 1 0] /N 1 >>";
    return jobs_test::TestPdf(
        {{"0.6 0.3 0.2 0.4 k 0 0 144 144 re f /CS0 cs 1 scn 20 20 60 60 re f /CS1 cs 1 scn 60 60 70 70 re f",
          "<< /ColorSpace << /CS0 [/Separation /Gold /DeviceCMYK 5 0 R] /CS1 [/Separation /Orange /DeviceCMYK 6 0 R] "
          ">> >>",
          "/MediaBox [0 0 144 144]"}},
        {tint, orange});
}

struct Destination {
    const char* model;
    const char* type;
};

// A print job whose first page report on the worker runs `onPage` (a cancel, say) while the
// page is being rendered.
class WatchedPrint : public PluginPrint {
  public:
    std::function<void(WatchedPrint&)> onPage;
    bool WantsPlateProgress() override {
        if (onPage && GetPageNumber() > 0) std::exchange(onPage, nullptr)(*this);
        return true;
    }
};

class PrintRealTest : public ::testing::Test {
  protected:
    // A print job set up as a dropped file is: preferences, options, input, the option sheet.
    void SetUpJob(PluginPrint& job, const std::string& input, const Destination& to, const std::string& printer,
                  const std::function<void(QBXOptsDb&)>& spotPage) {
        auto sheet = std::make_shared<print_test::RecordingSheet>();
        sheet->edit = spotPage;
        PluginPrint::SetOptionSheet(spotPage ? sheet : nullptr);
        ASSERT_EQ(job.Initialize(nullptr), 0);
        job.GetPrefs().Create();
        job.SetPrefsDefaults();
        job.GetPrefs().SetString("temp", sandbox.temp.path());
        job.GetPrefs().SetString("printing_printer_model", to.model);
        job.GetPrefs().SetString("printing_printer_type", to.type);
        job.GetPrefs().SetString("printing_printer", printer);
        job.DefineOptions();
        job.GetJobOptions().SetString("outputFile", sandbox.temp.file("ripped.qpm"));
        job.GetJobOptions().SetString("temp", sandbox.temp.path());
        job.SetInputFile(input.c_str());
        static std::set<std::string> registered;
        if (registered.insert(printer).second) job.RegisterResource(new PrinterResource(to.type, printer));
        ASSERT_EQ(job.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
        PluginPrint::SetOptionSheet(nullptr);
        ASSERT_EQ(job.GetFlags(), PluginPrint::kRip | PluginPrint::kPrint);
    }

    // Runs the job to its end on its worker; its log.
    std::string RunJob(PluginPrint& job) {
        VirtualLog log;
        EXPECT_EQ(log.Create(nullptr, sandbox.temp.path().c_str()), 0);
        job.SetJobLog(&log);
        EXPECT_TRUE(job.TryAcquireResources());
        ErrStack errors;
        EXPECT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
        EXPECT_TRUE(monitor.PumpUntilFinished(++finished, 120000));
        job.SetJobLog(nullptr);
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        return log.GetReadBackText();
    }

    // Rips and prints the file as a dropped file is printed: options, then the job.
    void PrintFile(const std::string& input, const Destination& to, const std::string& printer,
                   const std::function<void(QBXOptsDb&)>& spotPage) {
        PluginPrint job;
        SetUpJob(job, input, to, printer, spotPage);
        if (HasFatalFailure()) return;
        const std::string text = RunJob(job);
        ASSERT_EQ(job.GetStatus(), Plugin::kOk) << text;
        EXPECT_NE(text.find("Printing completed successfully."), std::string::npos) << text;
        ASSERT_NE(job.GetOutputFiles(), nullptr);
        ripped = job.GetOutputFiles()->GetPath();
        pages = job.GetOutputFiles()->Count();
        orders = job.GetJobOptions().GetString("output_channel_order", "");
        log = text;
    }

    // The ripped raster files left in the job's folder.
    int RippedFilesLeft() {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(sandbox.temp.path()))
            count += entry.path().extension() == ".qpm";
        return count;
    }

    // Each plate of the ripped file against the plane its cassette-table entry printed.
    void ExpectPlates(const DecodedStream& stream) {
        const std::vector<Plane> planes = printers_test::ReadRasterPlanes(ripped);
        ASSERT_EQ(stream.error, "");
        ASSERT_EQ(stream.tiles.size(), 1u);
        std::vector<std::string> entries;
        SplitString(orders, entries, "|");
        ASSERT_EQ(entries.size(), planes.size()) << orders;
        int inked = 0;
        for (size_t p = 0; p < planes.size(); ++p) {
            EXPECT_TRUE(printers_test::TilePlane(stream.tiles[0], std::stoi(entries[p]), false) == planes[p])
                << "plate " << p;
            inked += std::count(planes[p].dots.begin(), planes[p].dots.end(), 1) > 0;
        }
        EXPECT_GE(inked, int(planes.size()) - 1) << "the page inks its plates";
    }

    void PrintEverywhere(const std::string& input, const std::function<void(QBXOptsDb&)>& spotPage) {
        {
            SCOPED_TRACE("to the network printer");
            tess_test::FakeNetworkPrinter fake;
            fake.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg3"}}));
            VeltoPrinterPtr connection = GetPrinter(nullptr, "ethernet", "127.0.0.1");
            auto* ip = dynamic_cast<VeltoIPPrinter*>(connection.get());
            ASSERT_NE(ip, nullptr);
            ip->SetPorts(fake.QueryPort(), fake.DataPort());
            ip->Timeouts().receiveMs = 200;
            PrintFile(input, {"eg3", "ethernet"}, "127.0.0.1", spotPage);
            DecodedStream stream;
            for (int wait = 0; wait < 600; ++wait) {
                stream = printers_test::DecodeStream(fake.ReceivedData());
                if (stream.error.empty() && !stream.tiles.empty() && !stream.tiles[0].endText.empty()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ExpectPlates(stream);
        }
        {
            SCOPED_TRACE("into a print file");
            const std::string file = sandbox.temp.file("job.prn");
            PrintFile(input, {"eg0", "file"}, file, spotPage);
            const PrintFileCheck check = CheckPrintFile(file);
            EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;
            ExpectPlates(printers_test::DecodeStream(ReadFile(file)));
        }
    }

    print_test::PrintSandbox sandbox;
    jobs_test::KelvFolder folder{KELV3NT_PATH, true, KELV3NT_FOLDER};
    jobs_test::TestMonitor monitor;
    size_t finished = 0;
    std::string ripped, orders, log;
    int pages = 0;
};

TEST_F(PrintRealTest, TigerGoesFromItsNameToThePrinter) {
    const std::string input = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
    PrintEverywhere(input, nullptr);
}

TEST_F(PrintRealTest, TwoSpotColoursGetPlatesAndCassettesOfTheirOwn) {
    const std::string input = sandbox.temp.file("spots.pdf");
    std::ofstream(input, std::ios::binary) << SpotPdf();
    // The user prints both spots after the process colours, as the Spot colors page lets them.
    PrintEverywhere(input, [](QBXOptsDb& options) {
        EXPECT_STREQ(options.GetString("printing_ink_ids", ""), "1|2|3|4|8|11");
        options.SetString("chanOutChannelName", options.GetString("chanInChannelName", ""));
        options.SetString("chanHandling", "as-is|as-is|as-is|as-is|as-is|as-is");
        options.SetString("output_channel_order", "3|2|1|4|5|6");
        options.SetString("output_channel_print_count", "1|1|1|1|1|1");
    });
}

// Without the option sheet the analysis' simulations of the spots reach the ripped file, on the
// scale readers take them (a fraction times 65535).
TEST_F(PrintRealTest, SpotSimulationsReachTheRippedFileWithoutTheSheet) {
    const std::string input = sandbox.temp.file("sims.pdf");
    std::ofstream(input, std::ios::binary) << SpotPdf();
    WatchedPrint job;
    SetUpJob(job, input, {"eg0", "file"}, sandbox.temp.file("sims.prn"), nullptr);
    if (HasFatalFailure()) return;
    job.GetJobOptions().SetString("output_channel_order", "3|2|1|4|5|6");  // the spots get plates
    const std::string text = RunJob(job);
    ASSERT_EQ(job.GetStatus(), Plugin::kOk) << text;
    ASSERT_NE(job.GetOutputFiles(), nullptr);
    Ostrel::TIFFFile tiff;
    ASSERT_TRUE(tiff.Open(job.GetOutputFiles()->GetPath(), "r"));
    uint32_t count = 0;
    const uint16_t* values = nullptr;
    ASSERT_TRUE(TIFFGetField(tiff.GetTIFF().get(), RasterEverglaze::kTagCMYKEquivalent, &count, &values));
    ASSERT_EQ(count, 24u);
    // The spot plates in either order: Gold 0 0.2 1 0, Orange 0 0.6 1 0 (truncated, so within one).
    std::vector<int> magentas = {values[17], values[21]};
    std::sort(magentas.begin(), magentas.end());
    EXPECT_NEAR(magentas[0], 13107, 1);
    EXPECT_NEAR(magentas[1], 39321, 1);
    for (int plate : {16, 20}) {
        EXPECT_EQ(values[plate], 0);
        EXPECT_EQ(values[plate + 2], 65535);
        EXPECT_EQ(values[plate + 3], 0);
    }
}

TEST_F(PrintRealTest, EveryPageOfADocumentIsPrintedInOrder) {
    const std::string input = tess_test::CorpusFile("annots.pdf");
    if (!std::ifstream(input)) GTEST_SKIP() << "no annots.pdf in the corpus";
    const std::string file = sandbox.temp.file("annots.prn");
    PrintFile(input, {"eg0", "file"}, file, nullptr);
    EXPECT_EQ(pages, 6);
    const DecodedStream stream = printers_test::DecodeStream(ReadFile(file));
    EXPECT_EQ(stream.error, "");
    EXPECT_EQ(stream.tiles.size(), 6u) << "one tile for each page";
}

// A spot named like PostScript code, and one named in UTF-8, each print on a plate of its own
// and nothing of their names is run.
TEST_F(PrintRealTest, SpotNamesAreNeverRunAndNonAsciiSpotsPrint) {
    const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>";
    const std::string input = sandbox.temp.file("names.pdf");
    std::ofstream(input, std::ios::binary) << jobs_test::TestPdf(
        {{"0.6 0.3 0.2 0.4 k 0 0 144 144 re f /CS0 cs 1 scn 10 10 50 50 re f /CS1 cs 1 scn 70 30 50 50 re f",
          "<< /ColorSpace << /CS0 [/Separation /#28INJECTED#29#20print#20flush#20#28x#29 /DeviceCMYK 5 0 R] "
          "/CS1 [/Separation /#C3#9Cber /DeviceCMYK 5 0 R] >> >>",
          "/MediaBox [0 0 144 144]"}},
        {tint});
    const std::string injected = "(INJECTED) print flush (x)", utf8 = "\303\234ber";
    const std::string file = sandbox.temp.file("names.prn");
    PrintFile(input, {"eg0", "file"}, file, [&](QBXOptsDb& options) {
        std::vector<std::string> names;
        SplitString(options.GetString("chanInChannelName", ""), names, "|");
        ASSERT_EQ(names.size(), 6u);
        EXPECT_NE(std::find(names.begin(), names.end(), injected), names.end());
        EXPECT_NE(std::find(names.begin(), names.end(), utf8), names.end());
        options.SetString("chanOutChannelName", options.GetString("chanInChannelName", ""));
        options.SetString("chanHandling", "as-is|as-is|as-is|as-is|as-is|as-is");
        options.SetString("printing_ink_ids", "1|2|3|4|8|11");
        options.SetString("output_channel_order", "3|2|1|4|5|6");
        options.SetString("output_channel_print_count", "1|1|1|1|1|1");
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(log.find("INJECTED"), std::string::npos) << log;
    std::vector<std::string> inks;
    {
        Ostrel::TIFFFile tiff;
        ASSERT_TRUE(tiff.Open(ripped, "r"));
        ASSERT_TRUE(tiff.GetInkNames(inks));
    }
    ASSERT_EQ(inks.size(), 6u);
    const std::vector<Plane> planes = printers_test::ReadRasterPlanes(ripped);
    for (const std::string& spot : {injected, utf8}) {
        const size_t plate = size_t(std::find(inks.begin(), inks.end(), spot) - inks.begin());
        ASSERT_LT(plate, inks.size()) << spot;
        EXPECT_GT(std::count(planes[plate].dots.begin(), planes[plate].dots.end(), 1), 0) << spot << " has ink";
    }
    ExpectPlates(printers_test::DecodeStream(ReadFile(file)));
}

// The disk fills just as the page's directory is written: the page is no success, its file goes,
// and the input stays although the job would delete it after a good rip.
TEST_F(PrintRealTest, AFullDiskAtThePagesEndFailsTheJobAndKeepsTheInput) {
    const std::string input = sandbox.temp.file("full.pdf");
    std::ofstream(input, std::ios::binary) << SpotPdf();
    PluginPrint job;
    SetUpJob(job, input, {"eg0", "file"}, sandbox.temp.file("full.prn"), nullptr);
    if (HasFatalFailure()) return;
    job.GetJobOptions().SetBool("printing_deletepsfile", true);
    print_test::SetRasterDirectoryWritesFail(true);
    const std::string text = RunJob(job);
    print_test::SetRasterDirectoryWritesFail(false);
    EXPECT_EQ(job.GetStatus(), Plugin::kFailed) << text;
    EXPECT_NE(text.find("RIP failed."), std::string::npos) << text;
    EXPECT_EQ(text.find("RIP completed successfully."), std::string::npos) << text;
    size_t reported = 0;
    for (size_t at = text.find("Error writing"); at != std::string::npos; at = text.find("Error writing", at + 1))
        ++reported;
    EXPECT_EQ(reported, 1u) << text;
    EXPECT_EQ(job.GetOutputFiles(), nullptr);
    EXPECT_EQ(RippedFilesLeft(), 0);
    EXPECT_TRUE(std::ifstream(input).good()) << "the input is kept";
}

// A cancel while the page renders, through the monitor's channel or the job's own status, is a
// cancel, and the page that was being written leaves no file.
TEST_F(PrintRealTest, ACancelWhileRippingIsACancelAndLeavesNoRippedFile) {
    const std::string input = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
    const struct {
        const char* how;
        std::function<void(WatchedPrint&)> cancel;
    } cases[] = {
        {"monitor", [this](WatchedPrint&) { monitor.SetStatus(PIProgress::kCancel); }},
        {"job", [](WatchedPrint& job) { job.SetStatus(Plugin::kCancelled); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WatchedPrint job;
        SetUpJob(job, input, {"eg0", "file"}, sandbox.temp.file("cancel.prn"), nullptr);
        if (HasFatalFailure()) return;
        job.onPage = c.cancel;
        const std::string text = RunJob(job);
        monitor.SetStatus(PIProgress::kRun);
        EXPECT_EQ(job.GetStatus(), Plugin::kCancelled) << text;
        // Said once, and as a cancel only.
        const size_t said = text.find("Process aborted by user.");
        EXPECT_NE(said, std::string::npos) << text;
        EXPECT_EQ(text.find("Process aborted by user.", said + 1), std::string::npos) << text;
        EXPECT_EQ(text.find("Error printing."), std::string::npos) << text;
        EXPECT_EQ(text.find("RIP failed."), std::string::npos) << text;
        EXPECT_EQ(job.GetOutputFiles(), nullptr);
        EXPECT_EQ(RippedFilesLeft(), 0);
    }
}

// "%%Pages:" counts that no file this small holds: a clear error on the window's thread (the
// option sheet's analysis) and on the worker (a job started without the sheet), and the
// analysis stays within bounds of memory.
TEST_F(PrintRealTest, PageCountsTheFileCannotHoldAreRefusedOnBothThreads) {
    // The peak of the process's memory hardly moves while the three are analysed (their counts
    // would take gigabytes).
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    for (const char* count : {"1e30", "2000000000", "20000000"}) {
        const std::string input = sandbox.temp.file(std::string("pages") + count + ".ps");
        std::ofstream(input) << "%!PS-Adobe-3.0\n%%Pages: " << count << "\n0 0 72 72 rectfill showpage\n";
        ColorUsageScanner scanner;
        EXPECT_NE(scanner.AddFile(input), 0) << count;
    }
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024) << "kilobytes";
    for (const char* count : {"1e30", "2000000000", "20000000"}) {
        SCOPED_TRACE(count);
        const std::string input = sandbox.temp.file(std::string("pages") + count + ".ps");
        const std::string reason = std::string(count) + " pages (%%Pages:)";
        {
            tess_test::MessageBoxCapture boxes;
            PluginPrint sheet;
            ASSERT_EQ(sheet.Initialize(nullptr), 0);
            sheet.GetPrefs().Create();
            sheet.SetPrefsDefaults();
            sheet.GetPrefs().SetString("printing_printer_type", "file");
            sheet.GetPrefs().SetString("printing_printer", sandbox.temp.file("pages.prn"));
            sheet.DefineOptions();
            sheet.SetInputFile(input.c_str());
            EXPECT_LT(sheet.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_NE(boxes.boxes[0].text.find(reason), std::string::npos) << boxes.boxes[0].text;
        }
        {
            PluginPrint job;
            ASSERT_EQ(job.Initialize(nullptr), 0);
            job.GetPrefs().Create();
            job.SetPrefsDefaults();
            job.GetPrefs().SetString("temp", sandbox.temp.path());
            job.DefineOptions();
            job.GetJobOptions().SetString("outputFile", sandbox.temp.file("pages.qpm"));
            job.SetInputFile(input.c_str());
            const std::string text = RunJob(job);
            EXPECT_EQ(job.GetStatus(), Plugin::kFailed) << text;
            EXPECT_NE(text.find(reason), std::string::npos) << text;
        }
    }
}

TEST_F(PrintRealTest, APdfWithoutPagesFailsAndKeepsItsInput) {
    const std::string input = sandbox.temp.file("empty.pdf");
    std::ofstream(input, std::ios::binary) << jobs_test::TestPdf({});
    PluginPrint job;
    SetUpJob(job, input, {"eg0", "file"}, sandbox.temp.file("empty.prn"), nullptr);
    if (HasFatalFailure()) return;
    job.GetJobOptions().SetBool("printing_deletepsfile", true);
    const std::string text = RunJob(job);
    EXPECT_EQ(job.GetStatus(), Plugin::kFailed) << text;
    EXPECT_NE(text.find("No page was generated"), std::string::npos) << text;
    EXPECT_NE(text.find("RIP failed."), std::string::npos) << text;
    EXPECT_TRUE(std::ifstream(input).good()) << "the input is kept";
}

}  // namespace

// A job's disk budget is its temporary folder's free space less the hot folders' minimum: a job
// that writes past it fails with the library's own error. The folder is on a memory file system
// that nothing else here writes to, so that its free space holds still while the job starts.
TEST_F(PrintRealTest, AJobPastItsTemporaryFoldersFreeSpaceFails) {
    struct statfs memory;
    if (::statfs("/dev/shm", &memory) != 0 || memory.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no /dev/shm";
    std::string temp = "/dev/shm/tess-budget-XXXXXX";
    ASSERT_NE(::mkdtemp(temp.data()), nullptr);
    const std::unique_ptr<std::string, void (*)(std::string*)> removed(&temp, [](std::string* path) {
        std::error_code ignored;
        std::filesystem::remove_all(*path, ignored);
    });
    const std::string input = sandbox.temp.file("writer.ps");
    // Four MiB in a scratch file of the job's own folder, then a page.
    std::ofstream(input) << "%!PS\nnull (w) .tempfile exch pop 65536 string exch 64 { dup 2 index writestring } "
                            "repeat closefile\n0 0 72 72 rectfill showpage\n";
    PluginPrint job;
    SetUpJob(job, input, {"eg0", "file"}, sandbox.temp.file("budget.prn"), nullptr);
    if (HasFatalFailure()) return;
    job.GetPrefs().SetString("temp", temp);
    job.GetJobOptions().SetString("temp", temp);
    struct statvfs space;
    ASSERT_EQ(::statvfs(temp.c_str(), &space), 0);
    const long freeMegabytes = long((static_cast<unsigned long long>(space.f_bavail) * space.f_frsize) >> 20);
    job.GetPrefs().SetLong("hfMinimumDiskSpace", freeMegabytes - 2);
    const std::string text = RunJob(job);
    EXPECT_EQ(job.GetStatus(), Plugin::kFailed) << text;
    EXPECT_NE(text.find("wrote more to disk than its limit of "), std::string::npos) << text;
    EXPECT_EQ(text.find("RIP completed successfully."), std::string::npos) << text;
}

// The program gives each job a time limit ("ripJobTimeLimit", seconds): a job that loops for ever
// ends past it with the library's timeout error, and the job after it rips.
TEST_F(PrintRealTest, AJobThatLoopsForEverEndsAtItsTimeLimit) {
    const std::string input = sandbox.temp.file("loop.ps");
    std::ofstream(input) << "%!PS\nstatusdict begin 0 setjobtimeout end\n{ } loop\n";
    PluginPrint job;
    SetUpJob(job, input, {"eg0", "file"}, sandbox.temp.file("loop.prn"), nullptr);
    if (HasFatalFailure()) return;
    job.GetPrefs().SetLong("ripJobTimeLimit", 2L);
    const auto start = std::chrono::steady_clock::now();
    const std::string text = RunJob(job);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "a hang bound";
    EXPECT_EQ(job.GetStatus(), Plugin::kFailed) << text;
    EXPECT_NE(text.find("the job ran past its time limit of 2 s"), std::string::npos) << text;
    const std::string next = sandbox.temp.file("next.ps");
    std::ofstream(next) << "%!PS\n0 0 1 0 setcmykcolor 0 0 72 72 rectfill showpage\n";
    PrintFile(next, {"eg0", "file"}, sandbox.temp.file("after.prn"), nullptr);
}

// A cancel of the job alone (not of every job, through the channel) once its print stage has
// begun ends the print: the printer gets a print cut short, and the log says the cancel once.
TEST_F(PrintRealTest, ACancelOfTheJobWhilePrintingEndsThePrint) {
    const std::string input = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
    // The job is cancelled as its printer model is given the progress row, just before it prints.
    class CancelledAtPrint : public PluginPrint {
        VeltoEG* CreatePrinterModel(ErrStack* errors) override {
            struct Model : VeltoEG {
                Model(ErrStack* e, PluginPrint& job) : VeltoEG(e), job(job) {}
                void SetProgress(PIProgress* progress, PIProgressRow* row) override {
                    VeltoEG::SetProgress(progress, row);
                    if (row) job.SetStatus(Plugin::kCancelled);
                }
                PluginPrint& job;
            };
            return new Model(errors, *this);
        }
    };
    CancelledAtPrint job;
    const std::string printFile = sandbox.temp.file("cancelled.prn");
    SetUpJob(job, input, {"eg0", "file"}, printFile, nullptr);
    if (HasFatalFailure()) return;
    const std::string text = RunJob(job);
    EXPECT_EQ(job.GetStatus(), Plugin::kCancelled) << text;
    EXPECT_NE(text.find("RIP completed successfully."), std::string::npos) << text;
    EXPECT_EQ(text.find("Printing completed successfully."), std::string::npos) << text;
    const size_t said = text.find("Process aborted by user.");
    EXPECT_NE(said, std::string::npos) << text;
    EXPECT_EQ(text.find("Process aborted by user.", said + 1), std::string::npos) << text;
    EXPECT_NE(CheckPrintFile(printFile).result, PrintFileCheck::kPasses) << "the print was not cut short";
}
