// The program's commands that worked untested, driven in the real program in this process on X
// (a private Xvfb without a display): the recent-file entries of the File menu, the job counter,
// a RIP job asking for its input, a second file handed over while the print options are open,
// and the network printer added from the preferences.
// Screenshot: test-artefacts/add-network-printer.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QLineEdit>
#include <QList>
#include <QTreeWidget>
#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/options/QBXOptsDb.h"
#include "dialogs/CDlgIPPrinter.h"
#include "dialogs/CDlgPrefs.h"
#include "dialogs/CPagePrefsPrint.h"
#include "dialogs/CPrintPropertySheet.h"
#include "jobs/rip/PluginRIP.h"
#include "platform/mfc/DragDrop.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/RecentFileList.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printing/PluginManager.h"
#include "tests/app/ProgramInProcess.h"
#include "tests/app/ProgramSettings.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

namespace {

using app_test::ClickButton;
using app_test::ClickWidget;
using app_test::WhenShown;

// The program with its settings written, so that it starts without the preferences.
class ProgramCommands : public app_test::ProgramInProcess {
  protected:
    void SetUp() override {
        ProgramInProcess::SetUp();
        ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "file",
                                                 dir.file("out/job.prn")),
                  0);
    }
    std::string Page(const char* name) {
        const std::string path = dir.file(name);
        std::ofstream(path)
            << "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n0 0 50 50 rectfill\nshowpage\n";
        return path;
    }
    bool BoxesShown(size_t count) {
        return tess_test::RunEventsUntil([&] { return script.Boxes().size() >= count; }, app_test::kWindowBoundMs);
    }
};

// The shown control of that id anywhere in window (on one of its pages); null when none shows.
QWidget* ShownControl(CWnd& window, int id) {
    for (QWidget* child : window.GetWidget()->findChildren<QWidget*>()) {
        CWnd* control = CWnd::FromWidget(child);
        if (control && control->GetDlgCtrlID() == id && child->isVisible()) return child;
    }
    return nullptr;
}

// Beside the program's folder the File menu shows a recent entry by its file's name.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::string& folder) : m_before(::get_current_dir_name()) {
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    ~CurrentFolder() {
        EXPECT_EQ(::chdir(m_before), 0);
        std::free(m_before);
    }

  private:
    char* m_before;
};

// A recent entry whose file has vanished goes from the list after the file's error box, with a
// beep; an entry whose job options were never stored says so and runs nothing.
TEST_F(ProgramCommands, ARecentEntryThatVanishedGoesWithABeepAndOneWithoutOptionsSaysSo) {
    Start();
    const std::string kept = Page("kept.ps"), vanished = dir.file("vanished.ps");
    CRecentFileList& recent = *app.m_pRecentFileList;
    recent.Add(vanished.c_str());
    recent.Add(kept.c_str());
    CurrentFolder here(dir.path());
    tess_mfc::TakeBeeps();

    ASSERT_TRUE(tess_test::ClickMenuBarItem(app.GetMainFrame()->GetWidget(), "File", "2 vanished.ps"));
    ASSERT_TRUE(BoxesShown(1));
    EXPECT_NE(script.Boxes()[0].text.find(vanished), std::string::npos) << script.Boxes()[0].text;
    EXPECT_EQ(tess_mfc::TakeBeeps(), std::vector<UINT>{MB_OK});
    EXPECT_EQ(recent[0].str(), kept);
    EXPECT_TRUE(recent[1].IsEmpty()) << recent[1].str();

    ASSERT_TRUE(tess_test::ClickMenuBarItem(app.GetMainFrame()->GetWidget(), "File", "1 kept.ps"));
    ASSERT_TRUE(BoxesShown(2));
    EXPECT_EQ(script.Boxes()[1].text, "Previous options not found for this file.");
    EXPECT_EQ(script.Boxes()[1].caption, "Error");
    EXPECT_EQ(script.Boxes()[1].type, unsigned(MB_ICONWARNING));
    EXPECT_EQ(recent[0].str(), kept);
    EXPECT_EQ(app.GetQueueDocument(false), nullptr) << "nothing was queued";
}

// "FujiJobID" starts at 100 whatever start is given, wraps to the start past 999, and is kept
// in "Counters.prf"; another counter starts at its start.
TEST_F(ProgramCommands, TheFujiJobIdStartsAtAHundredAndWrapsToTheStartPast999) {
    Start();
    EXPECT_EQ(app.NextCounterValue("FujiJobID", 7), 100);
    int value = 0;
    for (int step = 0; step < 2000 && value != 999; ++step) value = app.NextCounterValue("FujiJobID", 7);
    EXPECT_EQ(value, 999);
    EXPECT_EQ(app.NextCounterValue("FujiJobID", 7), 7);
    EXPECT_EQ(app.NextCounterValue("Plates", 5), 5);
    EXPECT_EQ(app.NextCounterValue("Plates", 5), 6);
    app.ExitInstance();
    started = false;
    QBXOptsDb counters;
    ASSERT_EQ(counters.LoadRes("Counters.prf"), 0);
    EXPECT_EQ(counters.GetInt("FujiJobID", 0), 8);
    EXPECT_EQ(counters.GetInt("Plates", 0), 7);
}

// A RIP job (the first: a print job) started from its menu command asks for its input with the program's file dialog,
// which the program installs at start-up; cancelled, nothing is queued.
TEST_F(ProgramCommands, ARIPJobWithoutInputAsksForItWithTheFileDialog) {
    Start();
    int command = 0;
    for (Plugin* plugin = app.GetMainFrame()->GetPluginManager()->GetFirst(); plugin && !command;
         plugin = PluginManager::Next(plugin))
        if (dynamic_cast<PluginRIP*>(plugin)) command = plugin->GetCommandId();
    ASSERT_NE(command, 0) << "the RIP plug-in has a menu command";
    script.AnswerChooser({});
    app.GetMainFrame()->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
    EXPECT_EQ(script.Choosers().size(), 1u) << "one file dialog, with the plug-in's own title";
    EXPECT_EQ(app.GetQueueDocument(false), nullptr);
}

// A file handed over by a second start while the print options of a dropped file are open is
// refused with its message; the open sheet stays.
TEST_F(ProgramCommands, ASecondFileWhileThePrintOptionsAreOpenIsRefused) {
    Start();
    const std::string first = Page("first.ps"), second = Page("second.ps");
    CMainFrame& frame = *app.GetMainFrame();
    bool sheetStayed = false;
    WhenShown<CPrintPropertySheet> sheet([&](CPrintPropertySheet& shown) {
        COPYDATASTRUCT data{0, DWORD(second.size() + 1), const_cast<char*>(second.c_str())};
        frame.SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        sheetStayed = shown.IsWindowVisible() && CWnd::FromWidget(QApplication::activeModalWidget()) == &shown;
        ClickButton(shown, IDCANCEL);
    });
    frame.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop({first}, 40, 40)), 0);
    ASSERT_TRUE(sheet.Seen());
    EXPECT_TRUE(sheetStayed);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, "Can't process another file while the options dialog is open");
    EXPECT_EQ(script.Boxes()[0].caption, "Can't process file");
    EXPECT_EQ(app.GetQueueDocument(false), nullptr) << "neither file was queued";
}

// The print preferences' Add button takes a network printer's address: an incomplete one and one
// where no printer answers keep the dialog open with their messages; one that answers is added.
TEST_F(ProgramCommands, AddingANetworkPrinterRefusesAnIncompleteOrSilentAddress) {
    tess_test::FakeNetworkPrinter printer(tess_test::FakeNetworkPrinter::Misbehaviour::kNone, 0, "127.0.0.35");
    auto connection = boost::make_shared<VeltoIPPrinter>("127.0.0.35");
    connection->SetPorts(printer.QueryPort(), printer.DataPort());
    RegisterPrinter("ethernet", "127.0.0.35", connection);
    Start();

    std::vector<std::string> boxesWhileOpen;
    bool stayedOpen = true;
    WhenShown<CDlgIPPrinter> adding([&](CDlgIPPrinter& dialog) {
        const QList<QLineEdit*> fields = dialog.GetDlgItem(1950)->GetWidget()->findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 4);
        auto type = [&](int field, const char* text) {
            ClickWidget(fields[field]);
            fields[field]->selectAll();
            QTest::keyClicks(fields[field], text);
        };
        type(0, "127");
        type(1, "0");
        type(2, "0");
        ClickButton(dialog, IDOK);
        type(3, "34");  // nobody answers there
        ClickButton(dialog, IDOK);
        for (const auto& box : script.Boxes()) boxesWhileOpen.push_back(box.caption + ": " + box.text);
        stayedOpen = dialog.IsWindowVisible();
        app_test::Save(dialog.GetWidget(), "add-network-printer");
        type(3, "35");
        ClickButton(dialog, IDOK);
    });
    ASSERT_TRUE(Open<CDlgPrefs>("View", "Preferences...", [&](CDlgPrefs& prefs) {
        auto* tree = qobject_cast<QTreeWidget*>(prefs.GetDlgItem(CDlgPrefs::kTree)->GetWidget());
        ASSERT_NE(tree, nullptr);
        const QList<QTreeWidgetItem*> items = tree->findItems("Velto EG3", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1);
        ClickWidget(tree->viewport(), tree->visualItemRect(items[0]).center());
        QWidget* add = nullptr;
        ASSERT_TRUE(tess_test::RunEventsUntil([&] {
            add = ShownControl(prefs, CPagePrefsPrint::kAddNetworkPrinter);
            return add != nullptr;
        }));
        ClickWidget(add);
        ClickButton(prefs, IDCANCEL);
    }));
    ASSERT_TRUE(adding.Seen());
    ASSERT_EQ(boxesWhileOpen.size(), 2u);
    EXPECT_EQ(boxesWhileOpen[0], "Error Adding Printer: Need full IP address");
    EXPECT_EQ(boxesWhileOpen[1].rfind("Error Adding Printer: ", 0), 0u) << boxesWhileOpen[1];
    EXPECT_NE(boxesWhileOpen[1], "Error Adding Printer: Error trying to connect to printer")
        << "the connection's own message says what failed";
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(script.Boxes().size(), 2u) << "the answering printer is added without a word";
    const std::vector<std::string> configured = PluginPrint::GetConfiguredPrinters();
    EXPECT_NE(std::find(configured.begin(), configured.end(), "127.0.0.35"), configured.end());
    RegisterPrinter("ethernet", "127.0.0.35", {});
}

}  // namespace
