// Printer models printing to network printers that misbehave: each job ends in its time limits
// with a clear message, and a cancel ends it whatever the printer does.
#include "core/base/ErrStack.h"
#include "jobs/PIProgress.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/connections/HangGuard.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/TempDir.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <thread>

namespace {

using Misbehaviour = tess_test::FakeNetworkPrinter::Misbehaviour;
using namespace std::chrono_literals;

// A progress channel without a window: rows go nowhere, the status is the test's.
struct SilentProgress : PIProgress {
    HWND GetWindow() override { return nullptr; }
};

// Limits far above anything a test waits for: a job that ends under them ended by its cancel.
PrinterTimeouts Endless() {
    PrinterTimeouts t;
    t.connectMs = t.receiveMs = t.queryMs = t.writeStallMs = t.disconnectMs = 3600 * 1000;
    t.firstWritePauseMs = 0;
    return t;
}

// Limits that a healthy printer meets however loaded the machine, but for the one wait under
// test, which is short.
PrinterTimeouts OneShort(int PrinterTimeouts::*wait, int ms) {
    PrinterTimeouts t;
    t.connectMs = t.receiveMs = t.queryMs = t.writeStallMs = 30000;
    // A printer that never reads never closes either; waiting for its close is no failure.
    t.disconnectMs = 300;
    t.firstWritePauseMs = 0;
    t.*wait = ms;
    return t;
}

// A job on a network printer, one band of each ink. Only a printer that stops reading needs
// more than the few megabytes that the sockets between the two ends hold.
struct NetworkJob {
    NetworkJob(Misbehaviour misbehaviour, int parameter, const PrinterTimeouts& timeouts)
        : fake(misbehaviour, parameter) {
        printer->SetPorts(fake.QueryPort(), fake.DataPort());
        printer->Timeouts() = timeouts;
        // More than the sockets hold, so that the printer's stop (or its close) meets a write.
        const bool stall = misbehaviour == Misbehaviour::kStallData || misbehaviour == Misbehaviour::kCloseMidStream;
        const int inks = stall ? 3 : 1;
        printers_test::RasterFile raster;
        for (int i = 0; i < inks; ++i) {
            raster.planes.push_back(printers_test::RandomPlane(stall ? 15000 : 6000, 1280, 7 + i));
            raster.inkNames.push_back("Ink " + std::to_string(i));
        }
        const std::string path = dir.file("job.qpm");
        EXPECT_TRUE(WriteRasterFile(path, raster));
        model.SetErrStack(&errs);
        EXPECT_TRUE(model.OpenInput(path.c_str()));
        const int ids[] = {1, 2, 3}, orders[] = {1, 2, 3}, passes[] = {1, 1, 1};
        const char* handling[] = {"process", "process", "process"};
        EXPECT_TRUE(model.SetCassettes(inks, ids, handling, orders, passes, false));
        model.SetCompression(false);
        model.SetPrinter("127.0.0.1", "ethernet");
        model.SetProgress(&progress, &row);
    }
    ~NetworkJob() { model.SetErrStack(nullptr); }

    // The job as the print stage runs it: print, then reset (which closes the connection and
    // asks for the printer's status).
    void Run() {
        printers_test::RunBounded(60s, [&] {
            result = model.Print();
            model.Reset();
        });
    }
    bool Reported(const char* text) const { return errs.Format("|").find(text) != std::string::npos; }

    tess_test::TempDir dir;
    tess_test::FakeNetworkPrinter fake;
    boost::shared_ptr<VeltoIPPrinter> printer = boost::make_shared<VeltoIPPrinter>("127.0.0.1");
    printers_test::ModelOn<VeltoEG> model{printer};
    ErrStack errs;
    SilentProgress progress;
    PIProgressRow row;
    int result = 1;
};

TEST(MisbehavingPrinter, EachEndsTheJobInItsTimeWithAClearMessage) {
    using T = PrinterTimeouts;
    const struct {
        Misbehaviour misbehaviour;
        int parameter;
        PrinterTimeouts timeouts;
        int result;
        const char* message;  // null: no message at all
    } cases[] = {
        {Misbehaviour::kStallData, 0, OneShort(&T::writeStallMs, 500), -1,
         "Timed out sending data to printer 127.0.0.1"},
        {Misbehaviour::kNoHandshake, 0, OneShort(&T::connectMs, 500), -1, "Timed out connecting to printer 127.0.0.1"},
        {Misbehaviour::kCloseMidStream, 100000, OneShort(&T::connectMs, 30000), -1, "Error sending data"},
        // The status asked for at the close does not come, or never ends: the job has printed.
        {Misbehaviour::kNeverAnswer, 0, OneShort(&T::receiveMs, 300), 0, nullptr},
        {Misbehaviour::kTrickle, 50, OneShort(&T::queryMs, 1500), 0, "Timed out reading the printer's status"},
        {Misbehaviour::kGarbage, 0, OneShort(&T::queryMs, 1500), 0, "Timed out reading the printer's status"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.misbehaviour));
        NetworkJob job(c.misbehaviour, c.parameter, c.timeouts);
        job.Run();
        EXPECT_EQ(job.result, c.result) << job.errs.Format("|");
        if (c.message) EXPECT_TRUE(job.Reported(c.message)) << job.errs.Format("|");
        else EXPECT_TRUE(job.errs.IsEmpty()) << job.errs.Format("|");
        EXPECT_FALSE(job.Reported("Cancelled"));
        // The stream of one band: 60 bytes of commands around the band's head columns.
        if (c.result == 0) {
            EXPECT_EQ(job.fake.ReceivedSize(), 6000u * 160 + 60) << "the whole stream arrived";
        }
    }
}

TEST(MisbehavingPrinter, ACancelEndsTheJobWhereverItWaits) {
    // Each printer holds the job in another wait: the handshake, a full socket, the status
    // answer of the close. With limits of an hour, only the cancel can end them.
    using Fake = tess_test::FakeNetworkPrinter;
    const struct {
        Misbehaviour misbehaviour;
        int parameter;
        int (Fake::*reached)() const;  // what shows the job in its wait; null: nothing can
    } cases[] = {
        {Misbehaviour::kNoHandshake, 0, nullptr},
        {Misbehaviour::kStallData, 0, &Fake::DataConnections},
        {Misbehaviour::kNeverAnswer, 0, &Fake::Requests},
        {Misbehaviour::kTrickle, 200, &Fake::Requests},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.misbehaviour));
        NetworkJob job(c.misbehaviour, c.parameter, Endless());
        std::thread cancel([&] {
            for (int i = 0; i < 3000 && c.reached && (job.fake.*c.reached)() == 0; ++i)
                std::this_thread::sleep_for(10ms);
            std::this_thread::sleep_for(300ms);
            job.progress.SetStatus(PIProgress::kCancel);
        });
        job.Run();
        cancel.join();
        if (c.misbehaviour == Misbehaviour::kNeverAnswer || c.misbehaviour == Misbehaviour::kTrickle) {
            EXPECT_EQ(job.result, 0) << "the job had printed: the cancel ended its status query";
        } else {
            EXPECT_EQ(job.result, -1);
            EXPECT_TRUE(job.Reported("Cancelled")) << job.errs.Format("|");
            EXPECT_FALSE(job.Reported("Timed out")) << job.errs.Format("|");
        }
    }
}

}  // namespace
