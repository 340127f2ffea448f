// The program's printer windows as a new user meets them, on an X server (a private Xvfb without
// a display), in this process: the first start without a system print spooler opens the
// preferences and says nothing about the spooler; File > Printer info shows the printer on the
// first USB port (a printer behind a terminal) with its status and cassettes; when the printer's
// USB library cannot be loaded, "Messages..." tells so. Screenshots: test-artefacts/
// first-start-preferences.png, printer-info-usb.png and printer-info-no-library.png.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/CDlgPrefs.h"
#include "dialogs/CDlgPrinterInfo.h"
#include "printers/connections/VeltoPrinter.h"
#include "tests/app/ProgramInProcess.h"
#include "tests/app/ProgramSettings.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"
#include "tests/tools/fakeprinter/FakePtyPrinter.h"

namespace {

using app_test::ClickButton;
using app_test::Save;
using app_test::Text;

// The first USB port's device file in usb/; the connections, and what they last heard, are the
// process's: each case makes its own.
class PrinterWindows : public app_test::ProgramInProcess {
  protected:
    void SetUp() override {
        ProgramInProcess::SetUp();
        for (const char* type : {"USB", "usb"})
            for (const char* port : {"0", "1", "2", "3"}) RegisterPrinter(type, port, {});
    }
    // File > Printer info, and step with the dialog as it shows.
    bool OpenPrinterInfo(const std::function<void(CDlgPrinterInfo&)>& step) {
        return Open<CDlgPrinterInfo>("File", "Printer info...", [&](CDlgPrinterInfo& dialog) {
            step(dialog);
            ClickButton(dialog, IDOK);
        });
    }
};

// The library is loaded once per process: this case, which must not find it, runs first.
TEST_F(PrinterWindows, WithoutTheUSBLibraryPrinterInformationSaysWhyInItsMessages) {
    tess_test::ScopedEnv library{"TESSALINE_USB_LIBRARY", dir.file("no-such-library.so")};
    ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "usb", "0"),
              0);
    Start();
    std::string status;
    bool messagesShown = false;
    ASSERT_TRUE(OpenPrinterInfo([&](CDlgPrinterInfo& dialog) {
        status = Text(dialog, CDlgPrinterInfo::kStatus);
        messagesShown = dialog.GetDlgItem(CDlgPrinterInfo::kMessages)->IsWindowVisible();
        Save(dialog.GetWidget(), "printer-info-no-library");
        if (messagesShown) ClickButton(dialog, CDlgPrinterInfo::kMessages);
    }));
    EXPECT_EQ(status, "Unknown");
    ASSERT_TRUE(messagesShown) << "the load failure is worth the button";
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].caption, "Error messages");
    EXPECT_NE(script.Boxes()[0].text.find("Error loading VeltoEG1.dll"), std::string::npos) << script.Boxes()[0].text;
}

TEST_F(PrinterWindows, AFirstStartWithoutASpoolerSaysNothingAndPrinterInformationShowsTheUSBPrinter) {
    tess_test::ScopedEnv library{"TESSALINE_USB_LIBRARY", TESS_USB_LIBRARY};
    tess_test::FakePtyPrinter printer;
    printer.SetAnswer(tess_test::FakeNetworkPrinter::Answer(
        {{"MODEL", "eg3"}, {"MEDIA_SIZE", "1275"}, {"RS_STATUS0", "1"}, {"RS_COLOR0", "4"}, {"RS_LENGTH0", "20"}}));
    ASSERT_EQ(::symlink(printer.DevicePath().c_str(), dir.file("usb/lp0").c_str()), 0);

    // No "Main.prf" yet: the preferences open first, with nothing to say about a spooler.
    app_test::WhenShown<CDlgPrefs> preferences([&](CDlgPrefs& dialog) {
        Save(dialog.GetWidget(), "first-start-preferences");
        ClickButton(dialog, IDCANCEL);
    });
    Start();
    EXPECT_TRUE(preferences.Seen());
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.caption << ": " << box.text;

    std::string chosen, status, model, slot, id;
    bool messagesShown = true;
    ASSERT_TRUE(OpenPrinterInfo([&](CDlgPrinterInfo& dialog) {
        chosen = Text(dialog, CDlgPrinterInfo::kPrinter);
        status = Text(dialog, CDlgPrinterInfo::kStatus);
        model = Text(dialog, CDlgPrinterInfo::kModel);
        slot = dialog.GetGrid().GetItemText(2, 1).str();
        id = dialog.GetGrid().GetItemText(2, 2).str();
        messagesShown = dialog.GetDlgItem(CDlgPrinterInfo::kMessages)->IsWindowVisible();
        Save(dialog.GetWidget(), "printer-info-usb");
    }));
    EXPECT_EQ(chosen, "USB1");
    EXPECT_EQ(status, "Online");
    EXPECT_EQ(model, "eg3");
    EXPECT_EQ(slot, "Present");
    EXPECT_EQ(id, "4");
    EXPECT_FALSE(messagesShown);
    EXPECT_GT(printer.Requests(), 0);
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.caption << ": " << box.text;
}

}  // namespace
