/*
 * Tests the chunked write loop, the error routing and the registry of printer connections without
 * a real device. ScriptedPrinter overrides the device calls of the connection class, so WriteAll
 * runs its own loop while DoWrite notes what reaches it and can refuse all of it. A
 * FakePrinterClock counts the sleeps of a stalled write, which lets a time limit be checked by
 * number. The registry tests go through GetPrinter instead and compare the pointers it hands out.
 */
#include "core/base/ErrStack.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoPrinter.h"
#include "tests/printers/connections/FakePrinterClock.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// A connection that records what it is asked to write and takes as much as the test says.
class ScriptedPrinter : public VeltoPrinter {
  public:
    ScriptedPrinter() : VeltoPrinter("scripted") {}
    bool Read(std::string&, const char*) override { return false; }
    bool IsOpen() override { return true; }
    bool CanQueryStatus() override { return false; }
    bool HasFlowControl() override { return flowControl; }
    int GetBufferSpace() override { return space; }
    bool DoOpen(const LockPtr&) override { return true; }
    bool ListChannels(PrinterStatus&) override { return true; }
    int DoWrite(const char* bytes, int length) override {
        chunks.push_back(length);
        // The length is noted before this choice, so chunks holds the attempts and written holds
        // the bytes taken. A result of 0 stands for no progress, which leaves the caller to wait
        // and try again.
        const int n = takeNothing ? 0 : length;
        written.append(bytes, static_cast<size_t>(n));
        return n;
    }
    void DoClose() override {}

    bool flowControl = false, takeNothing = false;
    int space = 0;
    std::vector<int> chunks;
    std::string written;
};

// 2500 bytes go out as 1024 + 1024 + 452, and their sum is the result. A length of 0 returns 0,
// which is not a failure.
TEST(WriteAll, SendsChunksOfAtMost1024Bytes) {
    ScriptedPrinter printer;
    std::string bytes(2500, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    EXPECT_EQ(printer.WriteAll(bytes.data(), 2500), 2500);
    EXPECT_EQ(printer.chunks, (std::vector<int>{1024, 1024, 452}));
    EXPECT_EQ(printer.written, bytes);
    EXPECT_EQ(printer.WriteAll(bytes.data(), 0), 0);
}

TEST(WriteAll, CancelAndTimeLimitEndFlowControlWaits) {
    auto clock = std::make_shared<FakePrinterClock>();
    {
        ScriptedPrinter printer;
        printer.SetClock(clock);
        printer.flowControl = printer.takeNothing = true;
        ErrStack errs;
        int asked = 0;
        // The callback first answers true on its sixth call, so a stalled WriteAll has to keep
        // asking while it waits; the cancel then ends it with -1.
        printer.Attach(&errs, [&] { return ++asked > 5; });
        EXPECT_EQ(printer.WriteAll("abcdefghij", 10), -1);
        EXPECT_GT(asked, 5);
        printer.Detach(&errs);
    }
    // Two kinds of stall: with flow control the reported space stays 0, without it DoWrite keeps
    // taking 0 bytes. Both must end at the same limit with the same single error.
    for (bool flowControl : {true, false}) {
        ScriptedPrinter printer;
        printer.SetClock(clock);
        printer.Timeouts().writeStallMs = 2000;
        printer.flowControl = flowControl;
        printer.takeNothing = true;
        ErrStack errs;
        printer.Attach(&errs);
        // The clock is shared by both rounds, so the sleeps are counted as a difference. 2000 ms
        // in steps of 100 ms makes 20, and the check accepts 20 to 22.
        const int sleeps = clock->sleeps;
        EXPECT_EQ(printer.WriteAll("abcdefghij", 10), -1);
        EXPECT_NEAR(clock->sleeps - sleeps, 21, 1) << "waits in steps of 100 ms up to the limit";
        ASSERT_EQ(errs.GetCount(), 1);
        EXPECT_STREQ(errs.GetEntry(0).GetText(), "Timed out writing to the printer");
    }
}

TEST(VeltoPrinter, DetachForgetsOnlyItsOwnErrorStack) {
    ScriptedPrinter printer;
    ErrStack first, second;
    printer.Attach(&first);
    // The attached stack is first, so detaching second must change nothing and "one" still lands
    // in first.
    printer.Detach(&second);
    printer.Error("one", -1);
    printer.Attach(&second);
    printer.Detach(&second);
    testing::internal::CaptureStderr();
    printer.Error("two", -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("m_pErrStack is NULL! -- \"two\""), std::string::npos);
    EXPECT_EQ(first.GetCount(), 1);
    EXPECT_EQ(second.GetCount(), 0);
}

TEST(VeltoPrinter, OpenRefusesAnEmptyLock) {
    ScriptedPrinter printer;
    EXPECT_FALSE(printer.Open({}));
}

TEST(PrinterRegistry, OneConnectionPerTypeAndName) {
    std::vector<VeltoPrinterPtr> got(8);
    std::vector<std::thread> threads;
    // Each thread fills its own element of a vector already sized to 8, so the slots need no lock.
    // All ask for the same type and name at once and must get the same object.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[i] = GetPrinter(nullptr, "ethernet", "10.1.2.3"); });
    for (std::thread& t : threads) t.join();
    for (const VeltoPrinterPtr& p : got) EXPECT_EQ(p, got[0]);
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0]->GetType(), VeltoPrinter::kEthernet);

    // Case does not matter when the type is mapped to a kind of connection, but it does in the
    // registry's key: "Ethernet" yields a second object of the same kind.
    VeltoPrinterPtr other = GetPrinter(nullptr, "Ethernet", "10.1.2.3");
    ASSERT_TRUE(other);
    EXPECT_NE(other, got[0]);
    EXPECT_EQ(other->GetType(), VeltoPrinter::kEthernet);

    struct Case {
        const char* type;
        int code;
    } cases[] = {{"port", 1}, {"file", 2}, {"usb", 3}, {"USB", 3}, {"Windows printer", 4}};
    for (const Case& c : cases) {
        VeltoPrinterPtr p = GetPrinter(nullptr, c.type, "0");
        ASSERT_TRUE(p) << c.type;
        EXPECT_EQ(p->GetType(), c.code) << c.type;
    }
    EXPECT_NE(GetPrinter(nullptr, "usb", "0"), GetPrinter(nullptr, "USB", "0"));

    ErrStack errs;
    // An unknown type gives an empty pointer and one error, while the status query answers with a
    // status value.
    EXPECT_FALSE(GetPrinter(&errs, "serial", "0"));
    ASSERT_EQ(errs.GetCount(), 1);
    EXPECT_STREQ(errs.GetEntry(0).GetText(), "Bad destination type");
    PrinterStatus status;
    EXPECT_EQ(GetPrinterStatus(status, false, "serial", "0", nullptr), PrinterStatus::kNotImplemented);
}

TEST(PrinterRegistry, ConnectionsKeepOnlyTheirOwnPrinterAmongTheCandidates) {
    VeltoPrinterPtr printer = GetPrinter(nullptr, "file", "/tmp/x.prn");
    // The type compares without case and the name with it, so "FILE" stays, "/tmp/X.prn" goes, and
    // "port" goes despite the equal name.
    PluginResources::Candidates candidates = {
        PluginResources::ResourcePtr(new PrinterResource("FILE", "/tmp/x.prn")),
        PluginResources::ResourcePtr(new PrinterResource("file", "/tmp/X.prn")),
        PluginResources::ResourcePtr(new PrinterResource("port", "/tmp/x.prn")),
    };
    const PluginResources::ResourcePtr first = candidates.front();
    EXPECT_TRUE(printer->FilterCandidates(candidates, typeid(PrinterResource)));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front(), first);
    EXPECT_FALSE(printer->FilterCandidates(candidates, typeid(PluginResources::Resource)));
}

}  // namespace
