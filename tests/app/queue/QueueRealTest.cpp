// End to end on the real libkelv3nt.so, without a window: a file dropped into a hot folder whose
// process is "print" to a print file is scanned, queued, ripped and printed by the queue's
// monitor step, and leaves a ripped raster file, a print file and a line in the job log.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/QueueDriver.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/PluginManager.h"
#include "jobs/print/PluginPrint.h"
#include "printers/PrintFileValidator.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(QueueReal, TigerDroppedIntoAPrintHotFolderBecomesARippedFileAPrintFileAndALogLine) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(tiger)) GTEST_SKIP() << "no tiger.eps in the corpus";
    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedEnv registry{"TESSALINE_REGISTRY_DB", dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    for (const char* d : {"Resources", "in", "out", "save", "err", "tmp", "prints"}) ::mkdir(dir.file(d).c_str(), 0700);
    const std::string printFile = dir.file("prints/job.prn");

    {
        // The print preferences: the print file is the configured printer.
        PluginPrint print;
        QBXOptsDb& prefs = print.GetPrefs();
        prefs.Create();
        print.SetPrefsDefaults();
        prefs.SetString("temp", dir.file("tmp"));
        prefs.SetString("outputDir", dir.file("out"));
        prefs.SetString("printing_printer_model", "eg0");
        prefs.SetString("printing_printer_type", "file");
        prefs.SetString("printing_printer", printFile);
        prefs.AddItem("printing_printer_list", printFile.c_str());
        ASSERT_EQ(prefs.SaveRes("print.prf"), 0);
        // The folder's process options, made as the print options leave them without a sheet and
        // for no file in particular.
        ASSERT_EQ(print.Initialize(nullptr), 0);
        print.DefineOptions();
        ASSERT_EQ(print.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(print.GetJobOptions().Save(dir.file("Resources/Tiger.hfo").c_str()), 0);
    }
    std::ofstream(dir.file("Resources/Tiger.hf"))
        << "Name=Tiger\nInputPath=" << dir.file("in") << "\nInputFilters=*.eps\nOutputPath=" << dir.file("out")
        << "\nInactiveTimeout=1\nScanFrequency=0\nWaitForExclusive=true\nWriteToTemp=true\nOutDeleteInput=false"
        << "\nOutSaveInputPath=" << dir.file("save") << "\nErrDeleteInput=false\nErrSaveInputPath=" << dir.file("err")
        << "\n";

    QBXOptsDb prefs;
    prefs.Create();
    prefs.SetBool("writeHFLog", true);
    prefs.SetLong("hfMinimumDiskSpace", 0L);
    PluginManager plugins;
    ErrStack errs;
    ASSERT_EQ(plugins.CreateBuiltins(&errs), 0) << errs.Format("|");
    HotFolderMgr manager;
    manager.Init(nullptr, prefs, &plugins);
    ASSERT_EQ(manager.LoadHotFolders(&errs, dir.file("Resources").c_str()), 0) << errs.Format("|");
    ASSERT_EQ(manager.GetHotFolders().size(), 1u);

    // Dropped in; the scan queues it once it is stable and the monitor's step starts it.
    std::filesystem::copy_file(tiger, dir.file("in/tiger.eps"));
    jobs_test::TestMonitor monitor;
    QueueDriver driver(manager, prefs, monitor);
    const auto start = std::chrono::steady_clock::now();
    while (!manager.GetRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        ASSERT_EQ(driver.Tick(errs, true), 0) << errs.Format("|");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    HFJob* job = manager.GetRunning();
    ASSERT_NE(job, nullptr) << errs.Format("|");
    ASSERT_TRUE(monitor.PumpUntilFinished(1, 120000));
    driver.OnFinished(monitor.finished[0].plugin, monitor.finished[0].result);
    job->GetLog().Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    const std::string log = job->GetLog().GetReadBackText();
    ASSERT_EQ(manager.GetCompleted(), job) << log;
    EXPECT_NE(log.find("1 page generated."), std::string::npos) << log;
    EXPECT_NE(log.find("Printing completed successfully."), std::string::npos) << log;

    // The ripped file is named after the input and moved from the temporary folder to the
    // output folder; the input is saved.
    const std::vector<std::string> outputs = FilesIn(dir.file("out"));
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].rfind("tiger__", 0), 0u) << outputs[0];
    EXPECT_EQ(outputs[0].substr(outputs[0].size() - 4), ".qpm");
    EXPECT_EQ(FilesIn(dir.file("save")), std::vector<std::string>{"tiger.eps"});
    EXPECT_TRUE(FilesIn(dir.file("in")).empty());
    EXPECT_TRUE(FilesIn(dir.file("err")).empty());

    const PrintFileCheck check = CheckPrintFile(printFile);
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;

    const std::string line = tess_test::ReadFileBytes(driver.GetJobLog().GetPath());
    EXPECT_EQ(line.rfind("tiger.eps\tTiger\t", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 11), "\tComplete\r\n");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

}  // namespace
