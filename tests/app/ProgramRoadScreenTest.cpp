// The program's whole road on an X server (a private Xvfb without a display), in this process:
// the application object starts as the program does, a corpus PDF dropped on its main window
// opens the print-option sheet (no system spooler on the machine), Print queues it, the monitor
// shows it complete, the loopback printer receives a print file that passes the validator, and
// the ripped raster file, dropped in turn, opens in a viewer window, whose Reprint button prints
// it again. Screenshots of each step are kept in the build tree's test-artefacts folder
// (test-artefacts/program-road-*.png).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <fstream>

#include "app/CDlgHFMonitor.h"
#include "app/CFernhallApp.h"
#include "app/CQueueDoc.h"
#include "app/queue/HFJob.h"
#include "dialogs/CPrintPropertySheet.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/DialogScript.h"
#include "platform/mfc/DragDrop.h"
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/models/PrintFileValidator.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/app/KeptStdErr.h"
#include "tests/app/ProgramSettings.h"
#include "tests/app/QueueWindowSupport.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/Corpus.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"
#include "viewer/window/CZoomerFrame.h"

namespace {

// A hang bound far above the seconds a corpus page takes to rip and print.
constexpr int kJobBoundMs = 240000;

// The tool bar button of the main window whose text is text; null when there is none.
QToolButton* ToolBarButton(QWidget* window, const QString& text) {
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->text() == text) return qobject_cast<QToolButton*>(bar->widgetForAction(action));
    return nullptr;
}

void Save(QWidget* widget, const std::string& step) {
    tess_test::Shoot(widget).save(QString::fromStdString(tess_test::ArtefactPath("program-road-" + step)));
}

TEST(ProgramRoad, ADroppedPdfGoesThroughTheSheetToTheLoopbackPrinterAndItsRasterFileOpens) {
    const std::string pdf = tess_test::CorpusFile("text_graphic_image.pdf");
    if (!std::ifstream(pdf)) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_test::TempDir dir;
    for (const char* d : {"runtime", "tmp", "out"}) ::mkdir(dir.file(d).c_str(), 0700);
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.file("runtime")};
    tess_test::ScopedRegistry registry{dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    ASSERT_EQ(app_test::WriteProgramSettings(dir.path(), dir.file("tmp"), dir.file("out"), KELV3NT_FOLDER, "ethernet",
                                             "127.0.0.1"),
              0);
    // The loopback printer answers for the network printer at 127.0.0.1, with the four process
    // colours' cassettes (ids 1 to 4) in its slots.
    tess_test::FakeNetworkPrinter printer;
    printer.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg0"},
                                                             {"RS_STATUS0", "1"},
                                                             {"RS_COLOR0", "1"},
                                                             {"RS_STATUS1", "1"},
                                                             {"RS_COLOR1", "2"},
                                                             {"RS_STATUS2", "1"},
                                                             {"RS_COLOR2", "3"},
                                                             {"RS_STATUS3", "1"},
                                                             {"RS_COLOR3", "4"}}));
    auto* ip = dynamic_cast<VeltoIPPrinter*>(GetPrinter(nullptr, "ethernet", "127.0.0.1").get());
    ASSERT_NE(ip, nullptr);
    ip->SetPorts(printer.QueryPort(), printer.DataPort());
    ip->Timeouts().receiveMs = 200;

    tess_mfc::DialogScript script;
    app_test::KeptStdErr keptStdErr;
    CFernhallApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    Save(frame->GetWidget(), "started");

    // The user looks at the sheet and presses Print.
    std::vector<std::string> pages;
    bool sheetSeen = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* sheet = dynamic_cast<CPrintPropertySheet*>(CWnd::FromWidget(QApplication::activeModalWidget()));
        if (!sheet || !sheet->IsWindowVisible()) return;
        user.stop();
        sheetSeen = true;
        for (int i = 0; i < sheet->GetPageCount(); ++i) pages.push_back(sheet->GetPage(i)->GetCaption().str());
        Save(sheet->GetWidget(), "sheet");
        sheet->PressButton(CPropertySheet::PSBTN_OK);
    });
    user.start(50);
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop({pdf}, 40, 40)), 0);
    user.stop();
    ASSERT_TRUE(sheetSeen) << "the drop did not open the print-option sheet";
    // The program's own sheet, its General page open although no spooler can be asked.
    EXPECT_NE(std::find(pages.begin(), pages.end(), "General"), pages.end());
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.caption << ": " << box.text;

    CQueueDoc* queue = app.GetQueueDocument(false);
    ASSERT_NE(queue, nullptr) << "Print queued nothing";
    HotFolderMgr& manager = queue->GetManager();
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return !manager.GetPending() && !manager.GetRunning(); }, kJobBoundMs));
    HFJob* job = manager.GetCompleted();
    ASSERT_NE(job, nullptr) << "the job was rejected";
    EXPECT_EQ(manager.GetRejected(), nullptr);
    ASSERT_NE(queue->GetMonitor(), nullptr);
    auto& tabs = *static_cast<CTabCtrl*>(queue->GetMonitor()->GetDlgItem(IDC_HFM_TAB));
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return app_test::TabText(tabs, 1) == "Completed (1 file)"; }))
        << app_test::TabText(tabs, 1);
    Save(frame->GetWidget(), "completed");

    const std::string data = printer.ReceivedData();
    const PrintFileCheck check = CheckPrintFileBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;

    ASSERT_NE(job->GetPlugin()->GetOutputFiles(), nullptr);
    const std::string ripped = job->GetPlugin()->GetOutputFiles()->GetPath();
    frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(tess_mfc::MakeDrop({ripped}, 40, 40)), 0);
    auto* viewer = dynamic_cast<CZoomerFrame*>(frame->MDIGetActive());
    ASSERT_NE(viewer, nullptr) << "no viewer window opened";
    EXPECT_EQ(viewer->GetFileName(), ripped.substr(ripped.rfind('/') + 1));
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.caption << ": " << box.text;
    Save(frame->GetWidget(), "viewer");

    // The viewer's Reprint button prints the viewed file again, with the options it was ripped
    // with, to the same printer.
    const size_t printedOnce = printer.ReceivedSize();
    QToolButton* reprint = ToolBarButton(frame->GetWidget(), "Reprint...");
    ASSERT_NE(reprint, nullptr);
    QTest::mouseClick(reprint, Qt::LeftButton);
    ASSERT_TRUE(tess_test::RunEventsUntil(
        [&] {
            return !manager.GetPending() && !manager.GetRunning() &&
                   (manager.GetRejected() || (manager.GetCompleted() && manager.GetCompleted()->Count() == 2));
        },
        kJobBoundMs));
    if (HFJob* rejected = manager.GetRejected()) {
        std::ifstream log(rejected->GetLog().GetFileName());
        ADD_FAILURE() << "the reprint was rejected: " << std::string(std::istreambuf_iterator<char>(log), {});
    }
    const std::string again = printer.ReceivedData().substr(printedOnce);
    const PrintFileCheck reprinted = CheckPrintFileBytes(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    EXPECT_EQ(reprinted.result, PrintFileCheck::kPasses) << again.size() << " bytes: " << reprinted.message;
    for (const auto& box : script.Boxes()) ADD_FAILURE() << "unexpected box: " << box.caption << ": " << box.text;
    Save(frame->GetWidget(), "reprinted");

    app.ExitInstance();
    tess_test::RunEventsUntil([] { return false; }, 20);
}

}  // namespace
