// End to end under an X server (a private Xvfb without a display), with the real libkelv3nt.so
// and the loopback network printer: a "print" hot folder takes two corpus files; the monitor
// window alone scans, starts, shows and files the jobs. Its pictures of the pending, running and
// completed stages are kept as test artefacts (test-artefacts/queue-print-{pending,running,
// completed}.png in the build tree).
// Before any Qt header, whose "slots" keyword would clash with the printer status's member.
#include "printers/connections/VeltoIPPrinter.h"
#include "printers/models/PrintFileValidator.h"
//
#include "app/CDlgHFMonitor.h"
#include "app/CQueueDoc.h"
#include "app/CQueueFrame.h"
#include "core/base/ErrStack.h"
#include "platform/mfc/CDocTemplate.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CTabCtrl.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/Controls.h"
#include "printing/PluginManager.h"
#include "printing/PluginPrint.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/app/QueueWindowSupport.h"
#include "tests/app/queue/PrintPrefsFixture.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/Corpus.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/support/XDisplay.h"
#include "tests/tools/fakeprinter/FakeNetworkPrinter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QWidget>
#include <filesystem>
#include <fstream>

namespace {

using app_test::MainFrame;
using app_test::TabText;

// A hang bound far above the seconds a page of the corpus takes to rip and print.
constexpr int kJobBoundMs = 240000;

TEST(QueueMonitorPrint, APrintHotFolderTakesTwoCorpusFilesToTheLoopbackPrinter) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps"), golfer = tess_test::CorpusFile("golfer.eps");
    if (!std::ifstream(tiger) || !std::ifstream(golfer)) GTEST_SKIP() << "no tiger.eps or golfer.eps in the corpus";
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    tess_mfc::RegisterResources(&TessalineResources());

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedRegistry registry{dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    for (const char* d : {"Resources", "in", "out", "save", "err", "tmp"}) ::mkdir(dir.file(d).c_str(), 0700);

    // The loopback printer stands for the network printer at 127.0.0.1, a model whose stream is
    // a print file as the validator knows it.
    tess_test::FakeNetworkPrinter printer;
    printer.SetAnswer(tess_test::FakeNetworkPrinter::Answer({{"MODEL", "eg0"}}));
    auto* ip = dynamic_cast<VeltoIPPrinter*>(GetPrinter(nullptr, "ethernet", "127.0.0.1").get());
    ASSERT_NE(ip, nullptr);
    ip->SetPorts(printer.QueryPort(), printer.DataPort());
    ip->Timeouts().receiveMs = 200;
    {
        PluginPrint print;
        ASSERT_EQ(queue_test::SavePrintPrefs(print, dir.file("tmp"), dir.file("out"), "ethernet", "127.0.0.1"), 0);
        ASSERT_EQ(print.Initialize(nullptr), 0);
        print.DefineOptions();
        ASSERT_EQ(print.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(print.GetJobOptions().Save(dir.file("Resources/Prints.hfo").c_str()), 0);
    }
    std::ofstream(dir.file("Resources/Prints.hf"))
        << "Name=Prints\nInputPath=" << dir.file("in") << "\nInputFilters=*.eps\nOutputPath=" << dir.file("out")
        << "\nInactiveTimeout=1\nScanFrequency=0\nWaitForExclusive=true\nWriteToTemp=true\nOutDeleteInput=false"
        << "\nOutSaveInputPath=" << dir.file("save") << "\nErrDeleteInput=false\nErrSaveInputPath=" << dir.file("err")
        << "\n";

    CWinApp app{"QueueMonitorPrintTest"};
    MainFrame main;
    ASSERT_TRUE(main.LoadFrame(IDR_MAINFRAME));
    main.ShowWindow(SW_SHOW);
    app.m_pMainWnd = &main;
    PluginManager plugins;
    ErrStack errors;
    ASSERT_EQ(plugins.CreateBuiltins(&errors), 0) << errors.Format("|");
    auto* queue = new CMultiDocTemplate(IDR_QUEUE, RUNTIME_CLASS(CQueueDoc), RUNTIME_CLASS(CQueueFrame),
                                        RUNTIME_CLASS(CDlgHFMonitor));
    auto* doc = static_cast<CQueueDoc*>(queue->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    CDlgHFMonitor* monitor = doc->GetMonitor();
    ASSERT_NE(monitor, nullptr);
    QBXOptsDb& prefs = doc->GetPrefs();
    prefs.SetLong("maxHFJobs", 1L);
    prefs.SetBool("writeHFLog", true);
    prefs.SetLong("hfMinimumDiskSpace", 0L);
    HotFolderMgr& manager = doc->GetManager();
    manager.Init(nullptr, prefs, &plugins);
    ASSERT_EQ(manager.LoadHotFolders(&errors, dir.file("Resources").c_str()), 0) << errors.Format("|");

    auto& tabs = *static_cast<CTabCtrl*>(monitor->GetDlgItem(IDC_HFM_TAB));
    auto& list = *static_cast<CListCtrl*>(monitor->GetDlgItem(IDC_HFM_LIST));
    auto& bar = *static_cast<CProgressCtrl*>(monitor->GetDlgItem(IDC_HFM_ROW_BAR0));
    QWidget* frame = monitor->GetParentFrame()->GetWidget();
    tess_test::Shoot(main.GetWidget());
    auto shot = [&](const char* stage) { frame->grab().save(tess_test::ArtefactPath(stage).c_str()); };

    std::filesystem::copy_file(tiger, dir.file("in/tiger.eps"));
    std::filesystem::copy_file(golfer, dir.file("in/golfer.eps"));
    // Both listed: one runs ("maxHFJobs" 1), the other waits behind it.
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(tabs, 0) == "Pending (2 files)"; }, kJobBoundMs))
        << TabText(tabs, 0);
    EXPECT_NE(std::string(list.GetItemText(1, 1)), "Processing...");
    shot("queue-print-pending");
    ASSERT_TRUE(tess_test::RunEventsUntil(
        [&] { return std::string(list.GetItemText(0, 1)) == "Processing..." && bar.GetPos() > 0; }, kJobBoundMs));
    shot("queue-print-running");

    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return TabText(tabs, 1) == "Completed (2 files)"; }, 2 * kJobBoundMs))
        << TabText(tabs, 0) << " " << TabText(tabs, 1) << " " << TabText(tabs, 2);
    EXPECT_EQ(TabText(tabs, 2), "Rejected (0 files)");
    EXPECT_EQ(TabText(tabs, 0), "Pending (0 files)");
    shot("queue-print-completed");

    // Both print files arrived, each on its own connection, and the first reads as a print file.
    EXPECT_EQ(printer.DataConnections(), 2);
    const std::string data = printer.ReceivedData();
    const PrintFileCheck check = CheckPrintFileBytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;
    EXPECT_EQ(std::filesystem::directory_iterator(dir.file("err")), std::filesystem::directory_iterator());

    queue->CloseAllDocuments(FALSE);
    delete queue;
    main.DestroyWindow();
    tess_test::RunEventsUntil([] { return false; }, 20);
}

}  // namespace
