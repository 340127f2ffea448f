// The printer and cassette check before printing, against printers on loopback registered in the
// printer registry as the General page's choice would name them.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/DialogScript.h"
#include "printers/connections/PrinterResource.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

using Fake = tess_test::FakeNetworkPrinter;

// A network printer at address, answering through fake, registered for the check to find.
void Register(const char* address, const Fake& fake, int limitMs = 2000) {
    // Being static, this one resource user is shared by all calls and outlives the test, so an
    // address registered here stays registered; TearDown takes back only the printers.
    static PluginResources::User resources;
    resources.RegisterResource(new PrinterResource("ethernet", address));
    auto printer = boost::make_shared<VeltoIPPrinter>(address);
    printer->SetPorts(fake.QueryPort(), fake.DataPort());
    // The accessors give references, so the limits are changed in the connection itself, and
    // before it is registered for the check to find.
    for (int* limit : {&printer->Timeouts().connectMs, &printer->Timeouts().receiveMs, &printer->Timeouts().queryMs})
        *limit = limitMs;
    RegisterPrinter("ethernet", address, printer);
}

// The sheet is never shown: the tests write options and call its CheckPrinter directly. The sheet
// keeps working on this same options object, so a value set between two calls counts for the
// second.
class PrinterCheck : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        options.Create();
    }
    void TearDown() override {
        // An empty pointer withdraws a printer. The fakes are locals of the test bodies and
        // already gone here, so an entry left behind would lead to a closed port.
        for (const char* address : {"127.0.0.21", "127.0.0.22", "127.0.0.23"}) RegisterPrinter("ethernet", address, {});
        DialogTest::TearDown();
    }
    void Choose(const char* type, const std::string& name) {
        options.SetString("printing_printer_type", type);
        options.SetString("printing_printer", name);
    }

    tess_mfc::DialogScript script;
    QBXOptsDb options;
    // Declared after options, whose address it takes, so it is built later and destroyed earlier.
    CPrintPropertySheet sheet{&options, 799};
};

TEST_F(PrinterCheck, RipOnlyJobsAndPrintersThatCannotBeAskedPass) {
    // With this choice and no rip view the next test gets a warning, so passing here without a box
    // is due to the rip view alone.
    options.SetBool("printing_ripview", true);
    Choose("carrier pigeon", "nowhere");
    EXPECT_TRUE(sheet.CheckPrinter());
    options.SetBool("printing_ripview", false);
    tess_test::TempDir dir;
    Choose("file", dir.file("job.prn"));  // never asked for cassettes
    // An as-is channel with ink 40 would be reported for a network printer without that cassette,
    // as the last test shows; for a file no box may come up.
    options.SetString("chanHandling", "as-is");
    options.SetString("printing_ink_ids", "40");
    EXPECT_TRUE(sheet.CheckPrinter());
    EXPECT_TRUE(script.Boxes().empty());
}

TEST_F(PrinterCheck, AnUnknownPrinterMayBeUsedAfterAWarning) {
    Choose("carrier pigeon", "nowhere");
    // The answer is set before each check because the box is answered while CheckPrinter runs. The
    // boxes add up over the passes, so back() is the latest.
    for (int answer : {IDOK, IDCANCEL}) {
        script.AnswerBox(answer);
        EXPECT_EQ(sheet.CheckPrinter(), answer == IDOK);
        EXPECT_EQ(script.Boxes().back().text, "Selected printer is invalid");
        EXPECT_EQ(script.Boxes().back().caption, "Invalid printer");
        EXPECT_EQ(script.Boxes().back().type, unsigned(MB_ICONWARNING | MB_OKCANCEL));
    }
}

TEST_F(PrinterCheck, ANetworkPrinterThatIsNotThereStopsThePrint) {
    int queryPort, dataPort;
    {
        // Lives only in this block: it picks the two ports and gives them up again, which leaves
        // numbers on which this test has nothing listening.
        Fake gone;
        queryPort = gone.QueryPort();
        dataPort = gone.DataPort();
    }
    // Registered by hand from the saved port numbers, as Register needs a living fake; the
    // connection keeps its own time limits.
    static PluginResources::User resources;
    resources.RegisterResource(new PrinterResource("ethernet", "127.0.0.22"));
    auto printer = boost::make_shared<VeltoIPPrinter>("127.0.0.22");
    printer->SetPorts(queryPort, dataPort);
    RegisterPrinter("ethernet", "127.0.0.22", printer);
    Choose("ethernet", "127.0.0.22");
    EXPECT_FALSE(sheet.CheckPrinter());
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, "Printer not found");
    EXPECT_EQ(script.Boxes()[0].caption, "No printer");
    // An error box with OK alone leaves no way to go on, unlike the warning for an unknown printer
    // type.
    EXPECT_EQ(script.Boxes()[0].type, unsigned(MB_ICONERROR | MB_OK));
}

TEST_F(PrinterCheck, APrinterThatNeverAnswersIsGivenUpInTheSheetsTime) {
    // The connection would wait an hour; the sheet, on the user's thread, waits seconds.
    Fake silent(Fake::Misbehaviour::kNeverAnswer, 0, "127.0.0.23");
    // One hour, 3,600,000 ms, for connecting, receiving and querying alike. No elapsed time is
    // asserted; a check that kept to these limits would hold up the test instead of failing it.
    Register("127.0.0.23", silent, 3600 * 1000);
    Choose("ethernet", "127.0.0.23");
    EXPECT_FALSE(sheet.CheckPrinter());
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, "Printer not found");
}

TEST_F(PrinterCheck, TheCassettesTheJobNeedsAndThePrinterLacksAreListed) {
    Fake printer(Fake::Misbehaviour::kNone, 0, "127.0.0.21");
    printer.SetAnswer(Fake::Answer({{"MODEL", "eg3"}, {"RS_COLOR0", "3"}, {"RS_COLOR1", "5"}}));
    Register("127.0.0.21", printer);
    Choose("ethernet", "127.0.0.21");
    // The items of handling and ids belong together by position, and an id counts only where its
    // handling is exactly "as-is". In the second row cassette 3 is loaded, the first 11 belongs to
    // a "process" channel and is passed over, and the last 11 is as-is and missing, so Gold is
    // listed once.
    const struct {
        const char *handling, *ids;
        bool cutout, seethrough;
        const char* masks;
        const char* missing;  // null: no message
    } cases[] = {
        {"as-is|as-is", "3|40", false, false, "", "\n   40"},
        {"as-is|process|as-is", "3|11|11", false, false, "", "\n   11 Gold"},
        {"as-is|as-is|as-is", "40|3|40", false, false, "", "\n   40\n   40"},  // once per channel
        {"as-is|as-is", "3|-2", false, false, "", nullptr},                    // no cassette
        {"as-is|as-is", "x7|11", false, false, "", "\n   11 Gold"},            // not an id: skipped
        {"As-Is|as-is", "40|5", false, false, "", nullptr},
        {"as-is||as-is", "5||3", false, false, "", nullptr},  // empty items dropped
        {"as-is", "3", false, false, "40", nullptr},          // no masking: not checked
        {"as-is", "3", true, false, "40||11", "\n   40\n   11 Gold"},
        {"as-is", "3", false, true, "5|99", "\n   99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.handling) + " " + c.ids + " " + c.masks);
        options.SetString("chanHandling", c.handling);
        options.SetString("printing_ink_ids", c.ids);
        options.SetBool("printing_mask_cutout", c.cutout);
        options.SetBool("printing_mask_seethrough", c.seethrough);
        // Off for all rows, so that the mask inks are looked at only where a row turns on cutout
        // or see-through.
        options.SetBool("printing_mask_halftone", false);
        options.SetString("printing_mask_ink_ids", c.masks);
        // The script keeps the boxes of earlier rows, so each row is judged by how many it adds.
        const size_t before = script.Boxes().size();
        // True even for rows with a warning: no answer has been set yet, and the script's default
        // lets the print go on.
        EXPECT_TRUE(sheet.CheckPrinter());
        if (!c.missing) {
            EXPECT_EQ(script.Boxes().size(), before);
            continue;
        }
        ASSERT_EQ(script.Boxes().size(), before + 1);
        EXPECT_EQ(script.Boxes().back().text, std::string("Missing cartridges:") + c.missing);
        EXPECT_EQ(script.Boxes().back().caption, "Missing cartridges");
        EXPECT_EQ(script.Boxes().back().type, unsigned(MB_ICONWARNING | MB_OKCANCEL));
    }
    // The last row's mask settings still hold, so 99 is missing here besides 40; refusing the
    // warning must stop the print.
    script.AnswerBox(IDCANCEL);
    options.SetString("printing_ink_ids", "40");
    options.SetString("chanHandling", "as-is");
    EXPECT_FALSE(sheet.CheckPrinter());
}

}  // namespace
