// The program's printer windows as a new user meets them, on an X server (a private Xvfb without
// a display), in this process: the first start without a system print spooler opens the
// preferences and says nothing about the spooler; File > Printer info shows the printer on the
// first USB port (a printer behind a terminal) with its status and cassettes; when the printer's
// USB library cannot be loaded, "Messages..." tells so. Screenshots: test-artefacts/
// first-start-preferences.png, printer-info-usb.png and printer-info-no-library.png.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <string>

#include "app/CFernhallApp.h"
#include "dialogs/CDlgPrefs.h"
#include "dialogs/CDlgPrinterInfo.h"
#include "platform/mfc/DialogScript.h"
#include "printers/VeltoPrinter.h"
#include "printing/PluginPrint.h"
#include "tests/app/KeptStdErr.h"
#include "tests/app/ProgramSettings.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"
#include "tests/tools/fakeprinter/FakePtyPrinter.h"

namespace {

// A bound far above the seconds a window takes to come up (it asks the printers first).
constexpr int kWindowBoundMs = 60000;

void Save(QWidget* widget, const std::string& name) {
    tess_test::Shoot(widget).save(QString::fromStdString(tess_test::ArtefactPath(name)));
}

// The user's click on a dialog's button.
void ClickButton(CWnd& dialog, int id) {
    QWidget* button = dialog.GetDlgItem(id)->GetWidget();
    QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(button->window(), button->rect().center()));
}

std::string Text(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.str();
}

// Runs step once with the modal dialog of class Dialog that is up and visible.
template <class Dialog>
class WhenShown {
  public:
    explicit WhenShown(std::function<void(Dialog&)> step) : m_step(std::move(step)) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<Dialog*>(CWnd::FromWidget(QApplication::activeModalWidget()));
            if (!dialog || !dialog->IsWindowVisible()) return;
            m_poll.stop();
            m_seen = true;
            m_step(*dialog);
        });
        m_poll.start(20);
    }
    bool Seen() const { return m_seen; }

  private:
    std::function<void(Dialog&)> m_step;
    QTimer m_poll;
    bool m_seen = false;
};

// The program in a folder of its own, the RIP library beside it, no spooler, the first USB
// port's device file in usb/.
class PrinterWindows : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
        for (const char* d : {"runtime", "tmp", "out", "usb"}) ::mkdir(dir.file(d).c_str(), 0700);
        // The connections, and what they last heard, are the process's: each case makes its own.
        for (const char* type : {"USB", "usb"})
            for (const char* port : {"0", "1", "2", "3"}) RegisterPrinter(type, port, {});
    }
    void TearDown() override {
        if (started) app.ExitInstance();
        tess_test::RunEventsUntil([] { return false; }, 20);
    }
    void Start() {
        ASSERT_TRUE(app.InitApplication());
        ASSERT_TRUE(app.InitInstance());
        started = true;
        // The print plug-in's one status query of every printer is over before the user looks.
        PluginPrint::JoinStatusThread();
    }
    // File > Printer info, and step with the dialog as it shows.
    bool OpenPrinterInfo(const std::function<void(CDlgPrinterInfo&)>& step) {
        WhenShown<CDlgPrinterInfo> info([&](CDlgPrinterInfo& dialog) {
            step(dialog);
            ClickButton(dialog, IDOK);
        });
        if (!tess_test::ClickMenuBarItem(app.GetMainFrame()->GetWidget(), "File", "Printer info...")) return false;
        return tess_test::RunEventsUntil([&] { return info.Seen() && !QApplication::activeModalWidget(); },
                                         kWindowBoundMs);
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.file("runtime")};
    tess_test::ScopedEnv registry{"TESSALINE_REGISTRY_DB", dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    tess_test::ScopedEnv devices{"VELTOEG1_DEVICE", dir.file("usb/lp%d")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    tess_mfc::DialogScript script;
    app_test::KeptStdErr keptStdErr;
    CFernhallApp app;
    bool started = false;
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
    WhenShown<CDlgPrefs> preferences([&](CDlgPrefs& dialog) {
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
