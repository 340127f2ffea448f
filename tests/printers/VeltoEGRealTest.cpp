// End to end: a corpus file ripped on the real libkelv3nt.so into a ripped raster file, printed by
// the models into a print file and to the fake network printer; the plates that come back out of
// the streams are the plates of the file.
#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "printers/PrintFileValidator.h"
#include "printers/VeltoEG.h"
#include "printers/VeltoIPPrinter.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/printers/RasterFixture.h"
#include "tests/printers/RecordingPrinter.h"
#include "tests/printers/StreamDecoder.h"
#include "tests/support/Corpus.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

using printers_test::DecodedStream;
using printers_test::Plane;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rips the corpus file into a 1-bit ripped raster file with the print job's sink.
std::string Rip(const std::string& input, tess_test::TempDir& temp) {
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

// The four process plates, cyan to black, printed yellow, magenta, cyan, black.
void SetProcessCassettes(VeltoEG& model) {
    const int ids[] = {1, 2, 3, 4}, orders[] = {3, 2, 1, 4}, passes[] = {1, 1, 1, 1};
    const char* handling[] = {"process", "process", "process", "process"};
    ASSERT_TRUE(model.SetCassettes(4, ids, handling, orders, passes, false));
}

// Each plate of the raster against the plane its cassette printed (entries in print order).
void ExpectPlates(const DecodedStream& stream, const std::vector<Plane>& planes) {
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
    EXPECT_GE(inked, 3) << "the page inks its plates";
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
        fake.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg3"}}));
        VeltoPrinterPtr connection = GetPrinter(nullptr, "ethernet", "127.0.0.1");
        auto* ip = dynamic_cast<VeltoIPPrinter*>(connection.get());
        ASSERT_NE(ip, nullptr);
        ip->SetPorts(fake.QueryPort(), fake.DataPort());
        ip->SetReceiveTimeout(200);
        VeltoEG3 model;
        ErrStack errs;
        model.SetErrStack(&errs);
        model.SetPrinterLock(printers_test::RecordingModel<VeltoEG>::AnyLock());
        ASSERT_TRUE(model.OpenInput(ripped.c_str()));
        SetProcessCassettes(model);
        ASSERT_TRUE(model.SetPrinter("127.0.0.1", "ethernet"));
        ASSERT_EQ(model.Print(), 0) << errs.Format("|");
        model.Reset();
        DecodedStream stream;
        for (int wait = 0; wait < 100; ++wait) {
            stream = printers_test::DecodeStream(fake.ReceivedData());
            if (stream.error.empty() && !stream.tiles.empty() && !stream.tiles[0].endText.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ExpectPlates(stream, planes);
        EXPECT_TRUE(stream.tiles.at(0).eg1Header);
        EXPECT_EQ(stream.tiles.at(0).endText, "\x1B;@: END.");
    }
}

}  // namespace
