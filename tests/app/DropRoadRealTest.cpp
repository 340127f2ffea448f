// End to end without a window, on the real libkelv3nt.so: a corpus PDF dropped takes the road
// into the processing queue, is ripped and printed into a print file that passes the validator,
// and its ripped raster file, dropped in turn, opens in the viewer.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/ManualJob.h"
#include "app/queue/QueueDriver.h"
#include "app/road/DropRoad.h"
#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "core/options/QBXOptsDb.h"
#include "printers/models/PrintFileValidator.h"
#include "printing/PluginPrint.h"
#include "tests/app/RoadHost.h"
#include "tests/app/queue/PrintPrefsFixture.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

// Drives two drops through one road: the PDF becomes a pending job, which the driver starts and
// completes step by step, and the output file that job reports goes back in as the second drop,
// which must reach the viewer and not the queue.
TEST(DropRoadReal, ADroppedPdfIsQueuedRippedPrintedAndItsRasterFileOpens) {
    const std::string pdf = tess_test::CorpusFile("text_graphic_image.pdf");
    if (!std::ifstream(pdf)) GTEST_SKIP() << "no text_graphic_image.pdf in the corpus";
    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedRegistry registry{dir.file("registry.sqlite")};
    // The test never creates this socket, so no print server of the machine takes part.
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    for (const char* d : {"out", "tmp"}) ::mkdir(dir.file(d).c_str(), 0700);
    const std::string printFile = dir.file("job.prn");

    // The application's and the print plug-in's preferences, the print file as the printer.
    QBXOptsDb prefs;
    prefs.Create();
    prefs.SetString("dropRIP", "print");
    prefs.SetLong("maxHFJobs", 1L);
    prefs.SetLong("hfMinimumDiskSpace", 0L);
    // The road reads Main.prf from the resource folder, while the manager and the driver are given
    // this object directly, so it is saved and also stays alive to the end.
    ASSERT_EQ(prefs.SaveRes("Main.prf"), 0);
    {
        // This plug-in serves only to save its preferences and is gone before the host creates its
        // own.
        PluginPrint print;
        ASSERT_EQ(queue_test::SavePrintPrefs(print, dir.file("tmp"), dir.file("out"), "file", printFile), 0);
    }

    app_test::RoadHost host;
    ErrStack errors;
    ASSERT_EQ(host.plugins.CreateBuiltins(&errors), 0) << errors.Format("|");
    HotFolderMgr& manager = host.manager;
    manager.Init(nullptr, prefs, &host.plugins);
    // What the road queues goes into the real manager, where the driver finds it.
    host.queue = [&](std::shared_ptr<Plugin> plugin) { QueueManualJob(manager, std::move(plugin)); };
    jobs_test::TestMonitor monitor;
    QueueDriver driver{manager, prefs, monitor};
    DropRoad road{host};

    road.ProcessFileList({pdf});
    EXPECT_EQ(host.boxes, std::vector<std::string>{});
    ASSERT_NE(manager.GetPending(), nullptr);
    EXPECT_EQ(host.recent, std::vector<std::string>{pdf});

    // One tick takes the job from pending to running.
    ASSERT_EQ(driver.Tick(errors, false), 0) << errors.Format("|");
    HFJob* job = manager.GetRunning();
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(monitor.PumpUntilFinished(1, 120000));
    // The monitor only keeps the finish report, so the test passes it to the driver itself; the
    // job is looked up as completed after that.
    driver.OnFinished(monitor.finished[0].plugin, monitor.finished[0].result);
    job->GetLog().Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    const std::string log = job->GetLog().GetReadBackText();
    ASSERT_EQ(manager.GetCompleted(), job) << log;
    EXPECT_NE(log.find("Printing completed successfully."), std::string::npos) << log;
    const PrintFileCheck check = CheckPrintFile(printFile);
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;

    ASSERT_NE(job->GetPlugin()->GetOutputFiles(), nullptr);
    const std::string ripped = job->GetPlugin()->GetOutputFiles()->GetPath();
    // rfind with position 0 tries the start of the text only, so 0 means the path begins with the
    // output folder.
    EXPECT_EQ(ripped.rfind(dir.file("out/"), 0), 0u) << ripped;
    road.ProcessFileList({ripped});
    EXPECT_EQ(host.opened, std::vector<std::string>{ripped});
    // The tick took the PDF's job out of the pending place, so a job found here could come only
    // from the second drop.
    EXPECT_EQ(manager.GetPending(), nullptr) << "a ripped raster file is no new job";
}

}  // namespace
