// Printer models printing to a USB printer and to a local port, each a terminal standing in for
// the device: a job completes with no message, a device that stops taking bytes fails the job in
// its time, and a cancel ends it.
#include "core/base/ErrStack.h"
#include "jobs/PIProgress.h"
#include "printers/connections/VeltoPortPrinter.h"
#include "printers/connections/VeltoUSBPrinter.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/connections/HangGuard.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/tools/fakeprinter/FakePtyPrinter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct SilentProgress : PIProgress {
    HWND GetWindow() override { return nullptr; }
};

enum class Device { kUSB, kPort };

// The job of one ink on any model, uncompressed.
void SetUpJob(VeltoEG& model, const std::string& path, ErrStack& errs) {
    EXPECT_TRUE(printers_test::SetUpOneInkJob(model, path, errs)) << errs.Format("|");
    model.SetCompression(false);
    model.SetPrinter("device", "device");
}

class DevicePrinter : public ::testing::TestWithParam<Device> {
  protected:
    DevicePrinter() {
        connection = GetParam() == Device::kUSB
                         ? VeltoPrinterPtr(boost::make_shared<VeltoUSBPrinter>("0"))
                         : VeltoPrinterPtr(boost::make_shared<VeltoPortPrinter>(pty.DevicePath()));
    }

    // Prints a raster of width x height dots to the device as the print stage does (print,
    // then reset, which closes the connection); the stream the job should send in expected.
    int Print(int width, int height, const PrinterTimeouts& timeouts, std::string* expected = nullptr) {
        printers_test::RasterFile raster;
        raster.planes = {printers_test::RandomPlane(width, height, 3)};
        raster.inkNames = {"Black"};
        const std::string path = dir.file("job.qpm");
        EXPECT_TRUE(WriteRasterFile(path, raster));
        if (expected) {
            printers_test::RecordingModel<VeltoEG> recording;
            ErrStack ignored;
            SetUpJob(recording, path, ignored);
            EXPECT_EQ(recording.Print(), 0);
            *expected = recording.recorder->written;
            recording.SetErrStack(nullptr);
        }
        connection->Timeouts() = timeouts;
        printers_test::ModelOn<VeltoEG> model(connection);
        SetUpJob(model, path, errs);
        model.SetProgress(&progress, &row);
        int result = 1;
        printers_test::RunBounded(60s, [&] {
            result = model.Print();
            model.Reset();
        });
        model.SetErrStack(nullptr);
        return result;
    }

    tess_test::TempDir dir;
    tess_test::FakePtyPrinter pty;
    tess_test::ScopedEnv library{"TESSALINE_USB_LIBRARY", TESS_USB_LIBRARY};
    tess_test::ScopedEnv device{"VELTOEG1_DEVICE", pty.DevicePath()};
    VeltoPrinterPtr connection;
    ErrStack errs;
    SilentProgress progress;
    PIProgressRow row;
};

PrinterTimeouts Short() {
    PrinterTimeouts t;
    t.writeStallMs = 500;
    t.queryMs = 1500;
    t.portOpenMs = 5000;
    return t;
}

TEST_P(DevicePrinter, AJobCompletesWithNoMessageAndItsStatusIsRead) {
    std::string expected;
    ASSERT_EQ(Print(64, 3000, PrinterTimeouts(), &expected), 0) << errs.Format("|");
    EXPECT_TRUE(errs.IsEmpty()) << errs.Format("|");
    // The job is done once the device took its last byte; the printer reads it a moment later.
    for (int wait = 0; wait < 1000 && pty.ReceivedSize() < expected.size(); ++wait) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(pty.ReceivedSize(), expected.size());
    EXPECT_TRUE(pty.ReceivedData() == expected) << "byte for byte";
    PrinterStatus status;
    connection->GetStatus(status, true, nullptr);
    if (GetParam() == Device::kUSB) {
        EXPECT_EQ(pty.Requests(), 1) << "the close of the job asks for the status";
        EXPECT_EQ(status.code, PrinterStatus::kOnline);
        EXPECT_EQ(status.model, "eg3");
        EXPECT_EQ(status.slots[2].colorName, "Red");
    } else {
        EXPECT_EQ(pty.Requests(), 0) << "a port is never asked";
    }
}

TEST_P(DevicePrinter, ADeviceThatStopsTakingBytesFailsTheJobInItsTime) {
    pty.StopReading();
    EXPECT_EQ(Print(6000, 1280, Short()), -1);
    EXPECT_NE(errs.Format("|").find("Timed out writing to the printer"), std::string::npos) << errs.Format("|");
    EXPECT_LT(pty.ReceivedSize(), 6000u * 160);
}

TEST_P(DevicePrinter, ACancelEndsAJobOnADeviceThatStoppedTakingBytes) {
    pty.StopReading();
    std::thread cancel([&] {
        std::this_thread::sleep_for(500ms);
        progress.SetStatus(PIProgress::kCancel);
    });
    PrinterTimeouts endless;
    endless.writeStallMs = endless.queryMs = 3600 * 1000;
    EXPECT_EQ(Print(6000, 1280, endless), -1);
    cancel.join();
    EXPECT_NE(errs.Format("|").find("Cancelled"), std::string::npos) << errs.Format("|");
    EXPECT_EQ(errs.Format("|").find("Timed out"), std::string::npos) << errs.Format("|");
}

INSTANTIATE_TEST_SUITE_P(UsbAndPort, DevicePrinter, ::testing::Values(Device::kUSB, Device::kPort),
                         [](const auto& info) { return info.param == Device::kUSB ? "USB" : "Port"; });

}  // namespace
