// End to end on the real libkelv3nt.so: a file name becomes a print job that rips the file and
// prints it through the printer model to the fake network printer on loopback or into a print
// file; the plates that come back out of the stream are the ripped raster file's.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "core/base/ErrStack.h"
#include "core/base/SplitString.h"
#include "core/base/VirtualLog.h"
#include "printers/PrintFileValidator.h"
#include "printers/VeltoIPPrinter.h"
#include "printing/PluginPrint.h"
#include "tests/jobs/TestPdf.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/printers/RasterFixture.h"
#include "tests/printers/StreamDecoder.h"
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

class PrintRealTest : public ::testing::Test {
  protected:
    // Rips and prints the file as a dropped file is printed: options, then the job.
    void PrintFile(const std::string& input, const Destination& to, const std::string& printer,
                   const std::function<void(QBXOptsDb&)>& spotPage) {
        auto sheet = std::make_shared<print_test::RecordingSheet>();
        sheet->edit = spotPage;
        PluginPrint::SetOptionSheet(spotPage ? sheet : nullptr);
        PluginPrint job;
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

        VirtualLog log;
        ASSERT_EQ(log.Create(nullptr, sandbox.temp.path().c_str()), 0);
        job.SetJobLog(&log);
        jobs_test::TestMonitor monitor;
        ASSERT_TRUE(job.TryAcquireResources());
        ErrStack errors;
        ASSERT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
        ASSERT_TRUE(monitor.PumpUntilFinished(1, 120000));
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        const std::string text = log.GetReadBackText();
        ASSERT_EQ(job.GetStatus(), Plugin::kOk) << text;
        EXPECT_NE(text.find("Printing completed successfully."), std::string::npos) << text;
        ASSERT_NE(job.GetOutputFiles(), nullptr);
        ripped = job.GetOutputFiles()->GetPath();
        orders = job.GetJobOptions().GetString("output_channel_order", "");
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
    std::string ripped, orders;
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

}  // namespace
