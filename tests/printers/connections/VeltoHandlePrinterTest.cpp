/*
 * Runs the file, port and USB connections against ordinary files, a FIFO and /dev/null, so that no
 * printer is needed. Tests that drive a connection directly attach an error stack, open with a
 * lock, write and close, then compare the bytes in the file and the messages on the stack. One
 * test runs a whole model job instead, because whether the output file stays depends on how the
 * job ended. The USB tests find their library and device through environment variables set by the
 * fixture.
 */
#include "core/base/ErrStack.h"
#include "jobs/PIProgress.h"
#include "printers/connections/VeltoFilePrinter.h"
#include "printers/connections/VeltoPortPrinter.h"
#include "printers/connections/VeltoUSBPrinter.h"
#include "printers/models/VeltoEG.h"
#include "tests/printers/connections/FakePrinterClock.h"
#include "tests/printers/models/RasterFixture.h"
#include "tests/printers/models/RecordingPrinter.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// A lock of no registered printer: enough to open a connection directly.
PluginResources::LockPtr AnyLock() {
    return boost::make_shared<PluginResources::Lock>(nullptr, PluginResources::ResourcePtr());
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // mismatch of bytes.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Texts(const ErrStack& errs) { return errs.Format("|"); }

TEST(FilePrinter, MakesMissingFoldersAndWritesEveryByte) {
    tess_test::TempDir dir;
    const std::string path = dir.file("a/b/c/out.prn");
    VeltoFilePrinter printer(path);
    ErrStack errs;
    printer.Attach(&errs);
    std::string bytes(5000, '\0');
    // The cast keeps the low byte, so i = 9 gives 279 - 256 = 23. As 31 is odd, each run of 256
    // bytes holds every value once, zero and line ends included, and any text handling on the way
    // would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
    for (int pass = 0; pass < 2; ++pass) {  // each open starts the file afresh
        ASSERT_TRUE(printer.Open(AnyLock())) << Texts(errs);
        EXPECT_EQ(printer.WriteAll(bytes.data(), static_cast<int>(bytes.size())), 5000);
        printer.Close();
    }
    // Two passes leave 5000 bytes, not 10000: the second open dropped what the first had written.
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_TRUE(errs.IsEmpty()) << Texts(errs);
    // The stack is declared after the printer and so destroyed before it; detaching first keeps
    // the printer from holding a pointer to a dead stack.
    printer.Detach(&errs);
}

TEST(FilePrinter, AnUnwritablePathCannotBeOpened) {
    tess_test::TempDir dir;
    // A regular file where the path needs a folder makes the open fail for any user, even one whom
    // permissions would not stop.
    std::ofstream(dir.file("plain")) << "x";
    VeltoFilePrinter printer(dir.file("plain/sub/out.prn"));
    ErrStack errs;
    printer.Attach(&errs);
    EXPECT_FALSE(printer.Open(AnyLock()));
    ASSERT_GE(errs.GetCount(), 2);
    // The general message comes last, on top of the one that names the file, so the check looks at
    // the end of the stack and not at its start.
    EXPECT_STREQ(errs.GetEntry(errs.GetCount() - 1).GetText(), "Can't open output");
    EXPECT_NE(Texts(errs).find("Problem opening File '"), std::string::npos) << Texts(errs);
    printer.Detach(&errs);
}

// A progress channel without a window: rows go nowhere, the status is the test's.
struct SilentProgress : PIProgress {
    HWND GetWindow() override { return nullptr; }
};

// A job that does not end leaves nothing under the output name: neither the half file of a
// failure nor the empty file of a job cancelled before its first byte. A plain file is all
// that is ever removed.
TEST(FilePrinter, AFailedOrCancelledJobLeavesNoPrintFile) {
    tess_test::TempDir dir;
    printers_test::RasterFile raster;
    raster.planes = {printers_test::RandomPlane(32, 20, 1)};
    raster.inkNames = {"Black"};
    // A curve the cutter cannot cut: the tile's print data is written, its cut document fails.
    raster.cutPath = "Cut path (ASCII)\n0 0 32 20\r\n1 1 m\r\n2 2 3 3 4 4 c\r\n";
    ASSERT_TRUE(WriteRasterFile(dir.file("job.qpm"), raster));
    for (bool cancelled : {false, true}) {
        const std::string out = dir.file(cancelled ? "cancelled.prn" : "failed.prn");
        // The name is taken before the job starts, so its absence at the end proves a removal and
        // not just that nothing was ever created.
        std::ofstream(out) << "an older print file";
        VeltoEG1 model;
        ErrStack errs;
        SilentProgress progress;
        PIProgressRow row;
        model.SetPrinterLock(AnyLock());
        ASSERT_TRUE(printers_test::SetUpOneInkJob(model, dir.file("job.qpm"), errs));
        ASSERT_TRUE(model.SetPrinter(out.c_str(), "file"));
        model.SetProgress(&progress, &row);
        // The cancel is in place before Print starts, so no second thread is needed and the job
        // ends at the same point each time.
        if (cancelled) progress.SetStatus(PIProgress::kCancel);
        EXPECT_EQ(model.Print(), -1);
        model.Reset();
        model.SetErrStack(nullptr);
        // A cancelled job reports that alone, as it never gets to the cut path. The failed one
        // accepts the "m" line and stops at "c", with the parser's message first and the sender's
        // after it.
        EXPECT_EQ(Texts(errs),
                  cancelled ? "Cancelled|" : "[VeltoCutter::InputPSPath] Bad token \"c\"|Error sending path|");
        EXPECT_FALSE(std::filesystem::exists(out)) << out;
    }
    // Printed into a device, the failed job removes nothing.
    VeltoFilePrinter device("/dev/null");
    ASSERT_TRUE(device.Open(AnyLock()));
    // Closing with the document begun and nothing to mark it as finished is how a failed job looks
    // to the connection.
    ASSERT_TRUE(device.BeginDocument("job", "tile"));
    device.Close();
    EXPECT_TRUE(std::filesystem::exists("/dev/null"));
}

TEST(PortPrinter, NamesOfParallelPorts) {
    EXPECT_EQ(VeltoPortPrinter::DevicePath("LPT1"), "/dev/lp0");
    // The name is matched in any case and the number drops by one, as the device files count from
    // 0: lpt3 becomes /dev/lp2.
    EXPECT_EQ(VeltoPortPrinter::DevicePath("lpt3"), "/dev/lp2");
    EXPECT_EQ(VeltoPortPrinter::DevicePath("/dev/usb/lp1"), "/dev/usb/lp1");
    // Ports count from 1. LPT0 would map to -1, so it passes through unchanged, as a name that is
    // already a path does.
    EXPECT_EQ(VeltoPortPrinter::DevicePath("LPT0"), "LPT0");
}

TEST(PortPrinter, WritesToAnExistingDeviceAndRefusesAMissingOne) {
    tess_test::TempDir dir;
    // The port must exist before it is opened, unlike a print file, which is created on demand; an
    // empty regular file serves as the device.
    std::ofstream(dir.file("lp")) << "";
    VeltoPortPrinter port(dir.file("lp"));
    ErrStack errs;
    port.Attach(&errs);
    ASSERT_TRUE(port.Open(AnyLock())) << Texts(errs);
    // The hex escape ends at "j", which is no hex digit, so the literal is the escape byte and
    // three letters: 4 bytes.
    EXPECT_EQ(port.WriteAll("\x1bjob", 4), 4);
    port.Close();
    EXPECT_EQ(ReadFile(dir.file("lp")), "\x1bjob");
    port.Detach(&errs);

    VeltoPortPrinter missing(dir.file("none"));
    missing.Attach(&errs);
    EXPECT_FALSE(missing.Open(AnyLock()));
    EXPECT_NE(Texts(errs).find("Problem opening '" + dir.file("none") + "':  "), std::string::npos) << Texts(errs);
    missing.Detach(&errs);
}

TEST(PortPrinter, APortThatHangsOnOpenTimesOutAndItsLateHandleIsClosed) {
    tess_test::TempDir dir;
    const std::string fifo = dir.file("hanging");
    // Opening a FIFO for writing blocks until something opens it for reading, which gives a port
    // that hangs for as long as the test wants.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    VeltoPortPrinter port(fifo);
    port.Timeouts().portOpenMs = 200;
    ErrStack errs;
    port.Attach(&errs);
    EXPECT_FALSE(port.Open(AnyLock()));
    EXPECT_NE(Texts(errs).find("Timed out attempting to open port '" + fifo + "'"), std::string::npos);
    port.Detach(&errs);
    // A reader lets the abandoned open finish; the opener closes what it got, so the reader
    // sees the end of the stream.
    std::ifstream reader(fifo, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. The read ends
    // only when no writer holds the FIFO, so a late handle left open would hang the test here.
    std::string rest((std::istreambuf_iterator<char>(reader)), {});
    EXPECT_EQ(rest, "");
}

class USBPrinter : public ::testing::Test {
  protected:
    // Must stay above m_device, whose initializer asks this directory for a path; members are
    // built in order of declaration.
    tess_test::TempDir m_dir;
    tess_test::ScopedEnv m_library{"TESSALINE_USB_LIBRARY", TESS_USB_LIBRARY};
    // The port number takes the place of %d, so port 1 opens the file lp1 in the temporary
    // directory.
    tess_test::ScopedEnv m_device{"VELTOEG1_DEVICE", m_dir.file("lp%d")};
};

TEST_F(USBPrinter, PortNumbersOutsideZeroToThreeAreRefused) {
    // One number above the range, one text that is no number and one number below the range; each
    // is refused with a single message.
    for (const char* name : {"7", "usb", "-1"}) {
        VeltoUSBPrinter printer(name);
        ErrStack errs;
        printer.Attach(&errs);
        EXPECT_FALSE(printer.Open(AnyLock())) << name;
        EXPECT_EQ(Texts(errs), "Invalid USB port number|") << name;
        printer.Detach(&errs);
    }
    EXPECT_EQ(GetUSBPortCount(), 4);
}

TEST_F(USBPrinter, WritesThroughTheVendorLibraryAndQueriesAtTheClose) {
    std::ofstream(m_dir.file("lp1")) << "";
    // The library reads the port's status from this second file, and the value comes back below as
    // the buffer space. Port 2 has no file at all, so its probe fails.
    std::ofstream(m_dir.file("lp1.status")) << "65536";
    EXPECT_TRUE(ProbeUSBPort(1));
    EXPECT_FALSE(ProbeUSBPort(2));

    VeltoUSBPrinter printer("1");
    // Sleeps on this clock return at once, so the waits of the connection cost the test no real
    // time.
    auto clock = std::make_shared<FakePrinterClock>();
    printer.SetClock(clock);
    ErrStack errs;
    printer.Attach(&errs);
    const PluginResources::LockPtr lock = AnyLock();
    ASSERT_TRUE(printer.Open(lock)) << Texts(errs);
    EXPECT_EQ(printer.GetBufferSpace(), 65536);
    PrinterStatus channels;
    printer.ListChannels(channels);
    EXPECT_EQ(channels.queryChannel, 3) << "without a query pipe queries go through the write pipe";
    std::string bytes(3000, 'x');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    EXPECT_EQ(printer.WriteAll(bytes.data(), 3000), 3000);
    printer.Close();
    const std::string device = ReadFile(m_dir.file("lp1"));
    EXPECT_EQ(device.substr(0, 3000), bytes);
    // With no query pipe the request takes the write pipe and lands in the same file as the job:
    // 3000 bytes of data, then 18 of request.
    EXPECT_EQ(device.substr(3000), "\x1b;@:INFO_MENU.END.") << "the final status query follows the job";
    printer.Detach(&errs);
}

}  // namespace
