// End to end: a corpus file ripped on the real libkelv3nt.so into a ripped raster file, printed by
// the models into a print file and to the fake network printer; the plates that come back out of
// the streams are the plates of the file.
#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/models/PrintFileValidator.h"
#include "printers/models/VeltoEG.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/printers/models/StreamDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using printers_test::DecodedStream;
using printers_test::Plane;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rips the file into a 1-bit ripped raster file with the print job's sink, with the job options
// given on top of the defaults.
std::string Rip(const std::string& input, tess_test::TempDir& temp,
                const std::vector<std::pair<const char*, std::string>>& options = {}) {
    jobs_test::KelvFolder folder(KELV3NT_PATH, true, KELV3NT_FOLDER);
    jobs_test::TestMonitor monitor;
    jobs_test::TestRIPPlugin job;
    EXPECT_EQ(job.Initialize(nullptr), 0);
    job.GetPrefs().Create();
    job.SetPrefsDefaults();
    job.DefineOptions();
    job.GetJobOptions().SetString("rasterBitDepth", "1bit");
    job.GetJobOptions().SetString("outputFile", temp.file("ripped.qpm").c_str());
    job.GetJobOptions().SetString("temp", temp.path().c_str());
    job.GetPrefs().SetString("temp", temp.path());
    for (const auto& [key, value] : options) job.GetJobOptions().SetString(key, value.c_str());
    job.SetInputFile(input.c_str());
    VirtualLog log;
    EXPECT_EQ(log.Create(nullptr, temp.path().c_str()), 0);
    job.SetJobLog(&log);
    EXPECT_TRUE(job.TryAcquireResources());
    ErrStack errors;
    EXPECT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
    EXPECT_TRUE(monitor.PumpUntilFinished(1, 120000));
    EXPECT_EQ(job.GetStatus(), Plugin::kOk);
    return job.GetOutputFiles() ? job.GetOutputFiles()->GetPath() : std::string();
}

// Waits for the fake printer to have the whole stream of one tile.
DecodedStream ReceivedTile(const tess_test::FakeNetworkPrinter& fake) {
    DecodedStream stream;
    for (int wait = 0; wait < 600; ++wait) {
        stream = printers_test::DecodeStream(fake.ReceivedData());
        if (stream.error.empty() && !stream.tiles.empty() && !stream.tiles[0].endText.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return stream;
}

// A connection to the fake printer, answering as the model named.
VeltoPrinterPtr FakeConnection(tess_test::FakeNetworkPrinter& fake, const char* model) {
    fake.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", model}}));
    VeltoPrinterPtr connection = GetPrinter(nullptr, "ethernet", "127.0.0.1");
    auto* ip = dynamic_cast<VeltoIPPrinter*>(connection.get());
    EXPECT_NE(ip, nullptr);
    if (ip) {
        ip->SetPorts(fake.QueryPort(), fake.DataPort());
        ip->Timeouts().receiveMs = 200;
    }
    return connection;
}

// The four process plates, cyan to black, printed yellow, magenta, cyan, black.
void SetProcessCassettes(VeltoEG& model) {
    const int ids[] = {1, 2, 3, 4}, orders[] = {3, 2, 1, 4}, passes[] = {1, 1, 1, 1};
    const char* handling[] = {"process", "process", "process", "process"};
    ASSERT_TRUE(model.SetCassettes(4, ids, handling, orders, passes, false));
}

// Each plate of the raster against the plane its cassette printed (entries in print order).
void ExpectPlates(const DecodedStream& stream, const std::vector<Plane>& planes, int inkedPlates = 3) {
    ASSERT_EQ(stream.error, "");
    ASSERT_EQ(stream.tiles.size(), 1u);
    const DecodedStream::Tile& tile = stream.tiles[0];
    EXPECT_EQ(std::vector<uint8_t>(tile.table + 4, tile.table + 8), (std::vector<uint8_t>{3, 2, 1, 4}));
    const int entryOfPlane[] = {3, 2, 1, 4};
    int inked = 0;
    for (size_t p = 0; p < 4; ++p) {
        EXPECT_TRUE(printers_test::TilePlane(tile, entryOfPlane[p], false) == planes[p]) << "plate " << p;
        inked += std::count(planes[p].dots.begin(), planes[p].dots.end(), 1) > 0;
    }
    EXPECT_GE(inked, inkedPlates) << "the page inks its plates";
}

TEST(VeltoEGReal, ARippedCorpusFileComesBackOutOfTheStreams) {
    const std::string input = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
    tess_test::TempDir temp;
    const std::string ripped = Rip(input, temp);
    ASSERT_FALSE(ripped.empty());
    const std::vector<Plane> planes = printers_test::ReadRasterPlanes(ripped);
    ASSERT_EQ(planes.size(), 4u);

    // The base model into a print file, which the validator takes for one.
    {
        VeltoEG model;
        ErrStack errs;
        model.SetErrStack(&errs);
        model.SetPrinterLock(printers_test::RecordingModel<VeltoEG>::AnyLock());
        ASSERT_TRUE(model.OpenInput(ripped.c_str())) << errs.Format("|");
        ASSERT_EQ(model.GetInkCount(), 4);
        SetProcessCassettes(model);
        ASSERT_TRUE(model.SetJobName("tiger"));
        ASSERT_TRUE(model.SetPrinter(temp.file("tiger.prn").c_str(), "file"));
        ASSERT_EQ(model.Print(), 0) << errs.Format("|");
        model.Reset();
        const PrintFileCheck check = CheckPrintFile(temp.file("tiger.prn"));
        EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;
        const DecodedStream stream = printers_test::DecodeStream(ReadFile(temp.file("tiger.prn")));
        ExpectPlates(stream, planes);
        EXPECT_EQ(stream.tiles.at(0).name, "tiger");
        EXPECT_EQ(stream.tiles.at(0).flags, 1);
    }

    // A cutting model to the fake network printer.
    {
        tess_test::FakeNetworkPrinter fake;
        VeltoPrinterPtr connection = FakeConnection(fake, "eg3");
        VeltoEG3 model;
        ErrStack errs;
        model.SetErrStack(&errs);
        model.SetPrinterLock(printers_test::RecordingModel<VeltoEG>::AnyLock());
        ASSERT_TRUE(model.OpenInput(ripped.c_str()));
        SetProcessCassettes(model);
        ASSERT_TRUE(model.SetPrinter("127.0.0.1", "ethernet"));
        ASSERT_EQ(model.Print(), 0) << errs.Format("|");
        model.Reset();
        const DecodedStream stream = ReceivedTile(fake);
        ExpectPlates(stream, planes);
        EXPECT_TRUE(stream.tiles.at(0).eg1Header);
        EXPECT_EQ(stream.tiles.at(0).endText, "\x1B;@: END.");
    }
}

// A page of 2 x 2 inches with a stroked rectangle in the cut separation "Contour" and a black box
// in the same place, low on the page, so that a cut turned upside down would miss it. (A plain
// rectangle filled before the first cut would become the cut path's page rectangle.)
const char kContourPage[] = R"(%!PS
<< /PageSize [144 144] >> setpagedevice
[/Separation /Contour /DeviceCMYK {dup dup dup}] setcolorspace 1 setcolor
1 setlinewidth 36 24 moveto 108 24 lineto 108 60 lineto 36 60 lineto closepath stroke
0 0 0 1 setcmykcolor 36 24 72 36 rectfill
showpage
)";

// The points of a cutter text "U x,y D x,y x,y ...", in cutter units.
std::vector<std::pair<double, double>> CutPoints(const std::string& text) {
    std::vector<std::pair<double, double>> points;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        double x, y;
        if (std::sscanf(word.c_str(), "%lf,%lf", &x, &y) == 2 && word.find(',') == word.rfind(','))
            points.emplace_back(x, y);
    }
    return points;
}

TEST(VeltoEGReal, TheCutDocumentFollowsThePrintDataAndCutsAroundTheContour) {
    tess_test::TempDir temp;
    const std::string input = temp.file("contour.ps");
    std::ofstream(input) << kContourPage;
    const std::string ripped = Rip(input, temp,
                                   {{"chanOutChannelName", "Cyan,Magenta,Yellow,Black,Contour"},
                                    {"chanInChannelName", "Cyan,Magenta,Yellow,Black,Contour"},
                                    {"chanHandling", "as-is|as-is|as-is|as-is|Cut line"},
                                    {"printing_ink_ids", "1|2|3|4|-1"},
                                    {"qpmextractfn", temp.file("cut.txt")}});
    ASSERT_FALSE(ripped.empty());
    const std::vector<Plane> planes = printers_test::ReadRasterPlanes(ripped);
    ASSERT_EQ(planes.size(), 4u);
    const Plane& black = planes[3];
    int x0 = black.width, y0 = black.height, x1 = -1, y1 = -1;
    for (int y = 0; y < black.height; ++y)
        for (int x = 0; x < black.width; ++x)
            if (black.at(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    // 72 x 36 points at 300 dpi, 12 points (50 rows) above the page's bottom edge.
    ASSERT_NEAR(x1 - x0 + 1, 300, 2);
    ASSERT_NEAR(y1 - y0 + 1, 150, 2);
    ASSERT_NEAR(black.height - 1 - y1, 100, 2);

    tess_test::FakeNetworkPrinter fake;
    VeltoPrinterPtr connection = FakeConnection(fake, "eg1");
    VeltoEG1 model;
    ErrStack errs;
    model.SetErrStack(&errs);
    model.SetPrinterLock(printers_test::RecordingModel<VeltoEG>::AnyLock());
    ASSERT_TRUE(model.OpenInput(ripped.c_str())) << errs.Format("|");
    SetProcessCassettes(model);
    ASSERT_TRUE(model.SetPrinter("127.0.0.1", "ethernet"));
    ASSERT_EQ(model.Print(), 0) << errs.Format("|");
    model.Reset();
    const DecodedStream stream = ReceivedTile(fake);
    ExpectPlates(stream, planes, 1);
    const DecodedStream::Tile& tile = stream.tiles.at(0);
    // The print data ends before the cut document, which ends before the end text.
    const std::string received = fake.ReceivedData(), endText = "\x1B;@: END.";
    const size_t jobEnd = received.find("\x1B:"), cut = received.find(";: EC1 A U "), end = received.rfind(endText);
    ASSERT_NE(cut, std::string::npos) << received.substr(received.size() - std::min<size_t>(received.size(), 200));
    EXPECT_LT(jobEnd, cut);
    EXPECT_LT(cut, end);
    EXPECT_EQ(end + endText.size(), received.size());
    EXPECT_EQ(tile.endText, endText);

    // Cutter units are thousandths of an inch; a forward tile's head columns run from its right
    // edge and its rows from its top, the cutter's across and down.
    const double scale = 1000.0 / (12 * 25.4);
    const auto points = CutPoints(tile.cutText.substr(tile.cutText.find(" U ", 12)));
    ASSERT_GE(points.size(), 4u) << tile.cutText;
    double cx0 = 1e9, cx1 = -1e9, cy0 = 1e9, cy1 = -1e9;
    for (const auto& [x, y] : points) {
        const double column = x / scale, row = y / scale;
        const double dot = tile.width - column;
        cx0 = std::min(cx0, dot), cx1 = std::max(cx1, dot), cy0 = std::min(cy0, row), cy1 = std::max(cy1, row);
    }
    EXPECT_NEAR(cx0, x0, 2) << tile.cutText;
    EXPECT_NEAR(cx1, x1 + 1, 2) << tile.cutText;
    EXPECT_NEAR(cy0, y0, 2) << tile.cutText;
    EXPECT_NEAR(cy1, y1 + 1, 2) << tile.cutText;
}

}  // namespace
