#include "core/base/ErrStack.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "tests/printers/connections/FakePrinterClock.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A network connection to the fake printer, with the printer's resource registered for it.
class NetworkPrinter : public ::testing::Test {
  protected:
    NetworkPrinter() {
        printer->SetPorts(fake.QueryPort(), fake.DataPort());
        // Two seconds of silence end a read: far past the fake's answer even on a loaded machine
        // (200 ms was not), and short enough for the answers cut short that end by it.
        printer->Timeouts().receiveMs = 2000;
        printer->Timeouts().disconnectMs = 2000;
        printer->SetClock(clock);
        printer->Attach(&errs);
        static bool registered = false;
        if (!registered) job.RegisterResource(new PrinterResource("ethernet", "127.0.0.1"));
        registered = true;
    }
    ~NetworkPrinter() override { printer->Detach(&errs); }

    tess_test::FakeNetworkPrinter fake;
    std::shared_ptr<FakePrinterClock> clock = std::make_shared<FakePrinterClock>(true);
    boost::shared_ptr<VeltoIPPrinter> printer = boost::make_shared<VeltoIPPrinter>("127.0.0.1");
    ErrStack errs;
    PluginResources::User job;
};

TEST_F(NetworkPrinter, StatusQueryReadsTheAnswerAndIsCachedForAMinute) {
    PrinterStatus status;
    ASSERT_EQ(printer->GetStatus(status, false, nullptr), PrinterStatus::kOnline) << errs.Format("\n");
    EXPECT_EQ(status.model, "eg3");
    EXPECT_EQ(status.slots[2].cassetteId, 5);
    EXPECT_EQ(status.slots[2].colorName, "Red");
    EXPECT_EQ(status.head.ribbonLeft.GetValue(), 100);
    EXPECT_EQ(status.queryChannel, 1);
    EXPECT_EQ(status.channels, (std::set<int>{0, 1, 3}));
    EXPECT_EQ(fake.QueryConnections(), 1);
    EXPECT_EQ(fake.DataConnections(), 0) << "a status query opens no data connection";

    clock->AdvanceSeconds(59);
    PrinterStatus again;
    EXPECT_EQ(printer->GetStatus(again, false, nullptr), PrinterStatus::kOnline);
    EXPECT_EQ(again.model, "eg3");
    EXPECT_EQ(fake.QueryConnections(), 1);

    // Held by a job, the printer is not asked however old the cache is.
    ASSERT_EQ(job.Acquire(typeid(PrinterResource)), 2);
    clock->AdvanceSeconds(600);
    EXPECT_EQ(printer->GetStatus(again, false, nullptr), PrinterStatus::kOnline);
    EXPECT_EQ(fake.QueryConnections(), 1);
    job.Release(typeid(PrinterResource));

    EXPECT_EQ(printer->GetStatus(again, true, nullptr), PrinterStatus::kOnline);
    EXPECT_EQ(fake.QueryConnections(), 1) << "a cached read never asks";
    EXPECT_EQ(printer->GetStatus(again, false, nullptr), PrinterStatus::kOnline);
    EXPECT_EQ(fake.QueryConnections(), 2);
}

TEST_F(NetworkPrinter, AnswersWithoutItemsOrCutShortKeepTheCache) {
    PrinterStatus status;
    ASSERT_EQ(printer->GetStatus(status, false, nullptr), PrinterStatus::kOnline);
    const char* answers[] = {"INFO_MENU\r\n0 INFO_ITEMS\r\n>", "INFO_MENU\r\n-4 INFO_ITEMS\r\n>",
                             "no items at all\r\n>", "INFO_MENU\r\n2 INFO_ITEMS\r\nMODEL: = cut\r\n>",
                             // A count no answer holds: the items run out, the query ends in its time.
                             "INFO_MENU\r\n4000000000 INFO_ITEMS\r\nMODEL: = huge\r\n>"};
    for (const char* answer : answers) {
        fake.SetAnswer(answer);
        clock->AdvanceSeconds(61);
        PrinterStatus after;
        EXPECT_EQ(printer->GetStatus(after, false, nullptr), PrinterStatus::kOnline) << answer;
        EXPECT_EQ(after.model, "eg3") << answer;
        EXPECT_EQ(after.queryTime, clock->Now()) << "the query time is refreshed";
    }
}

TEST_F(NetworkPrinter, WriteAllDeliversEveryByteAndTheCloseAsksForTheStatus) {
    ASSERT_EQ(job.Acquire(typeid(PrinterResource)), 2);
    ASSERT_TRUE(printer->Open(job.FindHeld(typeid(PrinterResource))));
    std::string bytes(2500, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 1);
    const int64_t slept = clock->slept;
    testing::internal::CaptureStderr();
    EXPECT_EQ(printer->WriteAll(bytes.data(), 2500), 2500);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(clock->slept - slept, 1000) << "one second's pause after connecting";
    for (const char* line : {"called with 1024 bytes", "called with 452 bytes", "452 bytes written"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    EXPECT_TRUE(printer->IsOpen());
    printer->Close();
    EXPECT_FALSE(printer->IsOpen());
    job.Release(typeid(PrinterResource));
    EXPECT_EQ(fake.ReceivedData(), bytes);
    EXPECT_EQ(fake.Requests(), 1) << "the close of a job asks for the status once";
    PrinterStatus status;
    EXPECT_EQ(printer->GetStatus(status, true, nullptr), PrinterStatus::kOnline);
    EXPECT_EQ(status.model, "eg3");
}

TEST_F(NetworkPrinter, ACachedReadDoesNotWaitForARunningQuery) {
    // The answer comes long after the reads below, however loaded the machine: had
    // they waited for the running query, it would have ended before them.
    fake.SetAnswerDelayMs(5000);
    printer->Timeouts().receiveMs = 10000;
    std::atomic<bool> answered{false};
    std::thread query([&] {
        PrinterStatus status;
        EXPECT_EQ(printer->GetStatus(status, false, nullptr), PrinterStatus::kOnline);
        answered = true;
    });
    while (fake.Requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PrinterStatus cached;
    EXPECT_EQ(printer->GetStatus(cached, true, nullptr), PrinterStatus::kUnknown);
    EXPECT_EQ(printer->GetStatus(cached, false, nullptr), PrinterStatus::kUnknown) << "a query runs already";
    EXPECT_FALSE(answered) << "the reads waited for the running query";
    query.join();
    EXPECT_EQ(printer->GetStatus(cached, true, nullptr), PrinterStatus::kOnline);
}

// A connection on which the test can mark a status request as sent and not yet answered.
class PendingRequestPrinter : public VeltoIPPrinter {
  public:
    using VeltoIPPrinter::VeltoIPPrinter;
    void MarkRequestPending() { m_queryState = 1; }
};

TEST_F(NetworkPrinter, APendingRequestIsReadWithoutAskingAgain) {
    auto pending = boost::make_shared<PendingRequestPrinter>("127.0.0.1");
    pending->SetPorts(fake.QueryPort(), fake.DataPort());
    pending->Timeouts().receiveMs = 50;
    pending->SetClock(clock);
    pending->Attach(&errs);
    // The connection's own resource calls take, find and give back its printer.
    ASSERT_EQ(pending->Acquire(), 2);
    const PluginResources::LockPtr lock = pending->FindHeld();
    ASSERT_TRUE(lock);
    ASSERT_TRUE(pending->Open(lock));
    // Only a connection that is open for data keeps a request pending across queries.
    ASSERT_EQ(pending->WriteAll("job", 3), 3);
    ASSERT_TRUE(pending->IsOpen());

    // A request went out earlier and its whole answer waits unread.
    const char request[] = "\x1b;@:INFO_MENU.END.";
    ASSERT_TRUE(pending->SendQuery(request, sizeof request - 1));
    pending->MarkRequestPending();
    while (fake.Requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pending->QueryStatus(lock);
    EXPECT_EQ(fake.Requests(), 1) << "no second request while one is pending";
    PrinterStatus status;
    EXPECT_EQ(pending->GetStatus(status, true, nullptr), PrinterStatus::kOnline) << errs.Format("\n");
    EXPECT_EQ(status.model, "eg3");
    pending->QueryStatus(lock);
    EXPECT_EQ(fake.Requests(), 2) << "an answered request leaves nothing pending";

    // An answer cut short after its count leaves the request pending: the next query only reads
    // (and, finding nothing, ends it), the one after asks again.
    fake.SetAnswer("INFO_MENU\r\n2 INFO_ITEMS\r\nMODEL: = cut\r\n");
    pending->QueryStatus(lock);
    EXPECT_EQ(fake.Requests(), 3);
    pending->QueryStatus(lock);
    EXPECT_EQ(fake.Requests(), 3) << "the cut answer's request is still pending";
    pending->QueryStatus(lock);
    EXPECT_EQ(fake.Requests(), 4);
    EXPECT_EQ(pending->GetStatus(status, true, nullptr), PrinterStatus::kOnline);
    EXPECT_EQ(status.model, "eg3") << "cut answers keep the cache";

    pending->Close();
    EXPECT_EQ(fake.ReceivedData(), "job");
    pending->Release();
    EXPECT_FALSE(pending->FindHeld());
    pending->Detach(&errs);
}

TEST(NetworkPrinterAddress, MalformedAddressesCannotBeConnected) {
    for (const char* address : {"printer.example", "300.1.1.1", "127.0.0.1; rm -rf /", ""}) {
        VeltoIPPrinter printer(address);
        ErrStack errs;
        printer.Attach(&errs);
        PluginResources::User user;
        auto lock = boost::make_shared<PluginResources::Lock>(nullptr, PluginResources::ResourcePtr());
        EXPECT_FALSE(printer.Open(lock)) << address;
        ASSERT_EQ(errs.GetCount(), 1) << address;
        EXPECT_STREQ(errs.GetEntry(0).GetText(), "Error creating socket");
        printer.Detach(&errs);
    }
}

TEST(NetworkPrinterAddress, ARefusedConnectionFailsTheOpen) {
    int port = 0;
    {
        tess_test::FakeNetworkPrinter closed;
        port = closed.QueryPort();
    }
    VeltoIPPrinter printer("127.0.0.1");
    printer.SetPorts(port, port);
    ErrStack errs;
    printer.Attach(&errs);
    auto lock = boost::make_shared<PluginResources::Lock>(nullptr, PluginResources::ResourcePtr());
    EXPECT_FALSE(printer.Open(lock));
    EXPECT_EQ(errs.GetCount(), 1);
    printer.Detach(&errs);
}

}  // namespace
