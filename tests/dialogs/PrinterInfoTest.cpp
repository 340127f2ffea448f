/*
 * Checks the printer information dialog, first its static text helpers and then the running dialog
 * against a fake printer on loopback. Each dialog test registers a connection to its fake, hands
 * WhenModal a callback and calls DoModal; the callback chooses the printer, reads the controls
 * back and ends the dialog. The callback has to be handed over first, since DoModal returns only
 * once the dialog is ended. Registrations are not tied to a test's scope, so each test withdraws
 * its own printer and uses an address of its own.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <boost/make_shared.hpp>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "dialogs/CDlgPrinterInfo.h"
#include "platform/mfc/DialogScript.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

TEST(PrinterInfoTexts, SlotStatesChannelsAndLengths) {
    // The lowest set bit decides in these rows: 0x6 is "Unknown" through 0x2 although 0x4 alone
    // has a text, 0x30 is "No Button" through 0x10, and 0x10001 is "Present" through 1.
    const std::pair<int, const char*> states[] = {
        {0, "Empty"},           {1, "Present"},          {0x2, "Unknown"},    {0x6, "Unknown"},
        {0x4, "End Of Ribbon"}, {0x8, "End Of Button"},  {0x10, "No Button"}, {0x20, "Invalid Button"},
        {0x40, "No Ribbon"},    {0x80, "Ribbon Broken"}, {0x30, "No Button"}, {0x100, "Unknown"},
        {0x8000, "Unknown"},    {0x10001, "Present"},
    };
    for (auto [state, text] : states) EXPECT_STREQ(CDlgPrinterInfo::SlotStateText(state), text) << state;
    const std::pair<int, const char*> channels[] = {{0, "Read (0)"},  {1, "Query (1)"}, {2, "Status (2)"},
                                                    {3, "Write (3)"}, {4, "(unknown)"}, {-1, "(unknown)"}};
    for (auto [channel, text] : channels) EXPECT_STREQ(CDlgPrinterInfo::GetChannelName(channel), text) << channel;

    const Ostrel::Quantity ribbon(20.0, Ostrel::Unit_Meter, Ostrel::Unit_None);
    const Ostrel::Quantity media(1275.0, Ostrel::Unit_Millimeter, Ostrel::Unit_None);
    // Metric shows the length in its own unit; otherwise metres are led by feet and millimetres by
    // inches, with the original in brackets: 20 / 0.3048 gives 65.6 ft, 1275 / 25.4 gives 50.2 in.
    const std::tuple<const Ostrel::Quantity*, bool, const char*> lengths[] = {
        {&ribbon, true, "20 m"},
        {&ribbon, false, "65.6 ft (20 m)"},
        {&media, true, "1275 mm"},
        {&media, false, "50.2 in (1275 mm)"},
    };
    for (const auto& [length, metric, text] : lengths)
        EXPECT_EQ(CDlgPrinterInfo::FormatRibbonLength(*length, metric), text) << text;
}

class PrinterInfo : public dialogs_test::DialogTest {
  protected:
    dialogs_test::ResourceSandbox sandbox;
    // Points CUPS at a socket that nothing here creates, so that the machine's own printers stay
    // out of the list. It needs the sandbox's folder and must stay declared after it.
    tess_test::ScopedEnv cups{"CUPS_SERVER", sandbox.temp.file("no-cups.sock")};
    tess_mfc::DialogScript script;
};

// The loopback printer's head and slots fill the grid; a printer that is gone empties it.
TEST_F(PrinterInfo, TheSelectedPrinterShowsItsSlots) {
    tess_test::FakeNetworkPrinter fake(tess_test::FakeNetworkPrinter::Misbehaviour::kNone, 0, "127.0.0.32");
    // The HH values fill grid row 1 and the RS values the rows from 2 on, so RS_STATUS1 lands in
    // row 3; its 64 is 0x40, "No Ribbon".
    fake.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg3"},
                                                          {"MEDIA_SIZE", "1275"},
                                                          {"HH_STATUS", "1"},
                                                          {"HH_COLOR", "3"},
                                                          {"HH_LENGTH", "20"},
                                                          {"RS_STATUS0", "0"},
                                                          {"RS_STATUS1", "64"},
                                                          {"RS_COLOR1", "5"}}));
    static PluginResources::User resources;
    resources.RegisterResource(new PrinterResource("ethernet", "127.0.0.32"));
    auto connection = boost::make_shared<VeltoIPPrinter>("127.0.0.32");
    connection->SetPorts(fake.QueryPort(), fake.DataPort());
    RegisterPrinter("ethernet", "127.0.0.32", connection);
    // Written before the dialog exists; the metric display and the length without feet checked
    // below rest on it.
    sandbox.Write("Main.prf", "units = millimeters\n");

    CDlgPrinterInfo dialog;
    dialogs_test::WhenModal([&] {
        CGridCtrl& grid = dialog.GetGrid();
        // A heading row, the head's row and eight slots, labelled from 1, so row 9 reads "8".
        EXPECT_EQ(grid.GetRowCount(), 10);
        EXPECT_EQ(grid.GetColumnCount(), 5);
        EXPECT_EQ(grid.GetItemText(0, 4).str(), "Ribbon left");
        EXPECT_EQ(grid.GetItemText(9, 0).str(), "8");
        EXPECT_TRUE(dialog.ShowsMetric());
        auto* printers = static_cast<CComboBox*>(dialog.GetDlgItem(CDlgPrinterInfo::kPrinter));
        printers->SetCurSel(printers->AddString("127.0.0.32"));
        // SetCurSel sends no selection message, so the handler is called by hand; the answer is
        // expected in the controls as soon as it returns.
        dialog.OnSelchangePrinter();
        CString text;
        dialog.GetDlgItemText(CDlgPrinterInfo::kStatus, text);
        EXPECT_EQ(text.str(), "Online");
        dialog.GetDlgItemText(CDlgPrinterInfo::kModel, text);
        EXPECT_EQ(text.str(), "eg3");
        EXPECT_EQ(grid.GetItemText(1, 1).str(), "Present");
        EXPECT_EQ(grid.GetItemText(1, 2).str(), "3");
        EXPECT_EQ(grid.GetItemText(1, 4).str(), CDlgPrinterInfo::FormatRibbonLength(
                                                    Ostrel::Quantity(20, Ostrel::Unit_Meter, Ostrel::Unit_None), true));
        EXPECT_EQ(grid.GetItemText(2, 1).str(), "Empty");
        // The answer names no RS_COLOR0, and the cell stays blank.
        EXPECT_EQ(grid.GetItemText(2, 2).str(), "");
        EXPECT_EQ(grid.GetItemText(3, 1).str(), "No Ribbon");
        EXPECT_EQ(grid.GetItemText(3, 2).str(), "5");
        RegisterPrinter("ethernet", "127.0.0.32", {});
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// A printer that another query (the start's) is reading as the operator chooses it shows that
// it is being read, and then the answer, without being chosen again.
TEST_F(PrinterInfo, APrinterBeingReadShowsItsAnswerOnceItIsIn) {
    tess_test::FakeNetworkPrinter fake(tess_test::FakeNetworkPrinter::Misbehaviour::kNone, 0, "127.0.0.34");
    fake.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg3"}, {"HH_STATUS", "1"}}));
    // Keeps the first query open long enough for the dialog to come up and the printer to be
    // chosen meanwhile; with a quick answer "Reading..." might never be seen.
    fake.SetAnswerDelayMs(1500);
    static PluginResources::User resources;
    resources.RegisterResource(new PrinterResource("ethernet", "127.0.0.34"));
    auto connection = boost::make_shared<VeltoIPPrinter>("127.0.0.34");
    connection->SetPorts(fake.QueryPort(), fake.DataPort());
    RegisterPrinter("ethernet", "127.0.0.34", connection);
    // The query waits for the delayed answer, so it runs on a thread of its own while this one
    // opens the dialog.
    std::thread start([] {
        PrinterStatus status;
        GetPrinterStatus(status, false, "ethernet", "127.0.0.34", nullptr);
    });
    // A counted request proves that the first query is under way; without this wait the dialog's
    // own query could be first.
    if (!tess_test::RunEventsUntil([&] { return fake.Requests() > 0; }, 10000)) {
        // FAIL returns from the test, and destroying a thread that was not joined would terminate
        // the program.
        start.join();
        FAIL() << "the first query did not reach the printer";
    }

    CDlgPrinterInfo dialog;
    std::vector<std::string> shown;
    auto status = [&] {
        CString text;
        dialog.GetDlgItemText(CDlgPrinterInfo::kStatus, text);
        return text.str();
    };
    dialogs_test::WhenModal([&] {
        auto* printers = static_cast<CComboBox*>(dialog.GetDlgItem(CDlgPrinterInfo::kPrinter));
        printers->AddString("127.0.0.34");
        // A real key press goes through the list's own notification, so no handler is called by
        // hand here.
        QTest::keyClick(printers->GetWidget(), Qt::Key_End);  // the last entry, as the keyboard chooses
        shown.push_back(status());
        // Ends at the first change of the status. A timeout needs no check of its own, as
        // "Reading..." would then be recorded twice and fail the comparison at the end.
        tess_test::RunEventsUntil([&] { return status() != shown.front(); }, 10000);
        shown.push_back(status());
        CString model;
        dialog.GetDlgItemText(CDlgPrinterInfo::kModel, model);
        shown.push_back(model.str());
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The first query is over before its printer is withdrawn and the fake goes out of scope.
    start.join();
    RegisterPrinter("ethernet", "127.0.0.34", {});
    EXPECT_EQ(shown, (std::vector<std::string>{"Reading...", "Online", "eg3"}));
}

}  // namespace
