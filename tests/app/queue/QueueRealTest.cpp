// End to end on the real libkelv3nt.so, without a window: a file dropped into a hot folder whose
// process is "print" to a print file is scanned, queued, ripped and printed by the queue's
// monitor step, and leaves a ripped raster file, a print file and a line in the job log.
#include "app/queue/HFJob.h"
#include "app/queue/HotFolder.h"
#include "app/queue/HotFolderMgr.h"
#include "app/queue/QueueDriver.h"
#include "core/base/ErrStack.h"
#include "core/options/QBXOptsDb.h"
#include "jobs/NGroup.h"
#include "printers/models/PrintFileValidator.h"
#include "printing/PluginManager.h"
#include "printing/PluginPrint.h"
#include "tests/app/queue/PrintPrefsFixture.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

extern char** environ;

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

// The print process whose jobs wait at a gate before their RIP stage, so that a test sees
// what the queue does while a RIP job runs.
class GatedPrint : public PluginPrint {
  public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        std::atomic<int> waiting{0};
        void Open() {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
            changed.notify_all();
        }
    };
    explicit GatedPrint(std::shared_ptr<Gate> gate) : m_gate(std::move(gate)) {}
    Plugin* CreateInstance() override { return new GatedPrint(m_gate); }
    int Run() override {
        ++m_gate->waiting;
        {
            std::unique_lock<std::mutex> lock(m_gate->mutex);
            m_gate->changed.wait(lock, [&] { return m_gate->open; });
        }
        return PluginPrint::Run();
    }

  private:
    std::shared_ptr<Gate> m_gate;
};

// A print hot folder on a temporary tree, its print file the configured printer, run by the
// queue's monitor step with the real RIP library.
// A further hot folder beside "Tiger": its name, its file grouper and its patterns. Its input
// folder is "in-<name>", its save folder "save-<name>".
struct FolderSpec {
    std::string name, grouper, filters;
};

struct PrintHotFolder {
    // processes: the process plug-ins to register; the program's built-ins when none.
    explicit PrintHotFolder(std::vector<Plugin*> processes = {}, std::vector<FolderSpec> more = {}) {
        for (const char* d : {"Resources", "in", "out", "save", "err", "tmp", "prints"})
            ::mkdir(dir.file(d).c_str(), 0700);
        {
            // The print preferences: the print file is the configured printer.
            PluginPrint print;
            EXPECT_EQ(queue_test::SavePrintPrefs(print, dir.file("tmp"), dir.file("out"), "file", printFile), 0);
            // The folder's process options, made as the print options leave them without a sheet
            // and for no file in particular.
            EXPECT_EQ(print.Initialize(nullptr), 0);
            print.DefineOptions();
            EXPECT_EQ(print.ShowOptions(nullptr, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(print.GetJobOptions().Save(dir.file("Resources/Tiger.hfo").c_str()), 0);
            for (const FolderSpec& spec : more) {
                for (const std::string& d : {"in-" + spec.name, "save-" + spec.name})
                    ::mkdir(dir.file(d).c_str(), 0700);
                print.GetJobOptions().SetString("nameGrouper", spec.grouper);
                EXPECT_EQ(print.GetJobOptions().Save(dir.file("Resources/" + spec.name + ".hfo").c_str()), 0);
                std::ofstream(dir.file("Resources/" + spec.name + ".hf"))
                    << "Name=" << spec.name << "\nInputPath=" << dir.file("in-" + spec.name)
                    << "\nInputFilters=" << spec.filters << "\nOutputPath=" << dir.file("out")
                    << "\nInactiveTimeout=1\nScanFrequency=0\nWaitForExclusive=true\nWriteToTemp=true"
                    << "\nOutDeleteInput=false\nOutSaveInputPath=" << dir.file("save-" + spec.name)
                    << "\nErrDeleteInput=false\nErrSaveInputPath=" << dir.file("err") << "\n";
            }
        }
        std::ofstream(dir.file("Resources/Tiger.hf"))
            << "Name=Tiger\nInputPath=" << dir.file("in") << "\nInputFilters=*.eps\nOutputPath=" << dir.file("out")
            << "\nInactiveTimeout=1\nScanFrequency=0\nWaitForExclusive=true\nWriteToTemp=true\nOutDeleteInput=false"
            << "\nOutSaveInputPath=" << dir.file("save")
            << "\nErrDeleteInput=false\nErrSaveInputPath=" << dir.file("err") << "\n";

        prefs.Create();
        prefs.SetBool("writeHFLog", true);
        prefs.SetLong("hfMinimumDiskSpace", 0L);
        ErrStack errs;
        const int added = processes.empty() ? plugins.CreateBuiltins(&errs) : 0;
        EXPECT_EQ(added, 0) << errs.Format("|");
        for (Plugin* process : processes) EXPECT_EQ(plugins.Add(process, &errs), 0) << errs.Format("|");
        manager.Init(nullptr, prefs, &plugins);
        EXPECT_EQ(manager.LoadHotFolders(&errs, dir.file("Resources").c_str()), 0) << errs.Format("|");
        EXPECT_EQ(manager.GetHotFolders().size(), 1u + more.size());
    }
    // Monitor steps, each finished job filed, until `jobs` jobs have ended (a hang bound of two
    // minutes for each): whether they did.
    bool RunUntilEnded(int jobs) {
        for (int ended = 0; ended < jobs; ++ended) {
            const auto start = std::chrono::steady_clock::now();
            auto done = [&] { return monitor.finished.size() > size_t(ended); };
            while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
                ErrStack errs;
                EXPECT_EQ(driver.Tick(errs, true), 0) << errs.Format("|");
                monitor.PumpUntil(done, 200);  // the jobs' messages reach the monitor meanwhile
            }
            if (!done()) return false;
            driver.OnFinished(monitor.finished[size_t(ended)].plugin, monitor.finished[size_t(ended)].result);
        }
        return true;
    }
    // Monitor steps with scans until done holds (at most two minutes, a hang bound): whether it held.
    bool TickUntil(const std::function<bool()>& done) {
        ErrStack errs;
        const auto start = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(120)) {
            EXPECT_EQ(driver.Tick(errs, true), 0) << errs.Format("|");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return done();
    }
    // The finished job's log text.
    // A completed job's log was read back at its end; a rejected job's file was kept.
    static std::string LogOf(HFJob& job) {
        VirtualLog& log = job.GetLog();
        return log.IsReadBack() ? log.GetReadBackText() : tess_test::ReadFileBytes(log.GetFileName());
    }

    tess_test::TempDir dir;
    tess_test::ScopedEnv resources{"QPMResDir", dir.path()};
    tess_test::ScopedRegistry registry{dir.file("registry.sqlite")};
    tess_test::ScopedEnv cups{"CUPS_SERVER", dir.file("no-cups.sock")};
    jobs_test::KelvFolder kelv{KELV3NT_PATH, true, KELV3NT_FOLDER};
    const std::string printFile = dir.file("prints/job.prn");
    QBXOptsDb prefs;
    PluginManager plugins;
    HotFolderMgr manager;
    jobs_test::TestMonitor monitor;
    QueueDriver driver{manager, prefs, monitor};
};

TEST(QueueReal, TigerDroppedIntoAPrintHotFolderBecomesARippedFileAPrintFileAndALogLine) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(tiger)) GTEST_SKIP() << "no tiger.eps in the corpus";
    PrintHotFolder hot;
    tess_test::TempDir& dir = hot.dir;
    HotFolderMgr& manager = hot.manager;
    jobs_test::TestMonitor& monitor = hot.monitor;
    QueueDriver& driver = hot.driver;

    // Dropped in; the scan queues it once it is stable and the monitor's step starts it.
    std::filesystem::copy_file(tiger, dir.file("in/tiger.eps"));
    ASSERT_TRUE(hot.TickUntil([&] { return manager.GetRunning() != nullptr; }));
    HFJob* job = manager.GetRunning();
    ASSERT_TRUE(monitor.PumpUntilFinished(1, 120000));
    driver.OnFinished(monitor.finished[0].plugin, monitor.finished[0].result);
    const std::string log = PrintHotFolder::LogOf(*job);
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

    const PrintFileCheck check = CheckPrintFile(hot.printFile);
    EXPECT_EQ(check.result, PrintFileCheck::kPasses) << check.message;

    const std::string line = tess_test::ReadFileBytes(driver.GetJobLog().GetPath());
    EXPECT_EQ(line.rfind("tiger.eps\tTiger\t", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 11), "\tComplete\r\n");
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST(QueueReal, TwoFilesReadyAtOnceNeverRipTogether) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(tiger)) GTEST_SKIP() << "no tiger.eps in the corpus";
    auto gate = std::make_shared<GatedPrint::Gate>();
    PrintHotFolder hot({new GatedPrint(gate)});
    // The job limit allows both: only the RIP's lock keeps the second waiting.
    hot.prefs.SetLong("maxHFJobs", 2L);
    HotFolderMgr& manager = hot.manager;
    for (const char* name : {"in/a.eps", "in/b.eps"}) std::filesystem::copy_file(tiger, hot.dir.file(name));

    auto pendingQueued = [&] { return manager.GetPending() && (manager.GetPending()->GetState() & kJobQueued); };
    ASSERT_TRUE(hot.TickUntil([&] { return manager.GetRunning() && pendingQueued(); }));
    HFJob* first = manager.GetRunning();
    HFJob* second = manager.GetPending();
    ASSERT_TRUE(hot.monitor.PumpUntil([&] { return gate->waiting == 1; }));
    // The first holds the RIP; the second was checked with a plug-in of its own, which got nothing.
    for (int step = 0; step < 3; ++step) {
        ErrStack errs;
        EXPECT_EQ(hot.driver.Tick(errs, true), 0) << errs.Format("|");
        EXPECT_EQ(manager.GetRunning(), first);
        EXPECT_EQ(first->Next(), nullptr) << "a second job runs";
        EXPECT_EQ(manager.GetPending(), second);
        ASSERT_NE(second->GetPlugin(), nullptr);
        EXPECT_TRUE(second->GetPlugin()->GetHeld().empty());
    }
    EXPECT_EQ(gate->waiting, 1);

    gate->Open();
    ASSERT_TRUE(hot.monitor.PumpUntilFinished(1, 120000));
    hot.driver.OnFinished(hot.monitor.finished[0].plugin, hot.monitor.finished[0].result);
    ASSERT_TRUE(hot.TickUntil([&] { return manager.GetRunning() == second; }));
    ASSERT_TRUE(hot.monitor.PumpUntilFinished(2, 120000));
    hot.driver.OnFinished(hot.monitor.finished[1].plugin, hot.monitor.finished[1].result);
    EXPECT_EQ(gate->waiting, 2);
    for (HFJob* job : {first, second}) {
        const std::string log = PrintHotFolder::LogOf(*job);
        EXPECT_NE(log.find("1 page generated."), std::string::npos) << log;
    }
    EXPECT_EQ(manager.GetRejected(), nullptr);
    EXPECT_EQ(FilesIn(hot.dir.file("save")), (std::vector<std::string>{"a.eps", "b.eps"}));
}

// A hostile EPS dropped into a print hot folder tries to list, read, write,
// rename and delete what lies in the output folder, the temporary folder and
// another job's private folder there, and to place another job's PDF: it gets
// nothing and changes nothing, and prints its own page alone.
TEST(QueueReal, AHostileEpsInAPrintHotFolderReachesNoFileButItsOwn) {
    PrintHotFolder hot;
    tess_test::TempDir& dir = hot.dir;
    const std::string other = dir.file("tmp/kelv3nt-other");
    ::mkdir(other.c_str(), 0700);
    const std::vector<std::string> folders = {dir.file("out"), dir.file("tmp"), other};
    for (const std::string& folder : folders) {
        tess_test::WriteFileBytes(folder + "/other.qpm", "another job's plates");
        tess_test::WriteFileBytes(folder + "/other.pdf", "%PDF-1.4 another job's document");
    }
    std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n";
    for (const std::string& f : folders) {
        for (const std::string& attempt : {
                 "(" + f + "/*) { (NAME ) print print (\\n) print } 1024 string filenameforall",
                 "(" + f + "/other.qpm) (r) file 8 string readstring pop (LEAK ) print print",
                 "(" + f + "/other.qpm) status { (LEAK exists) print } if",
                 "(" + f + "/new.txt) (w) file (x) writestring (LEAK written) print",
                 "(" + f + "/other.qpm) deletefile (LEAK deleted) print",
                 "(" + f + "/other.qpm) (" + f + "/moved.qpm) renamefile (LEAK renamed) print",
                 "(" + f + "/other.pdf) () cvn PDFfile (LEAK placed) print",
             })
            eps += "{ " + attempt + " } stopped pop clear\n";
    }
    eps += "(the attempts are over) print flush\n0 0 1 0 setcmykcolor 10 10 50 50 rectfill\n%%EOF\n";
    tess_test::WriteFileBytes(dir.file("in/hostile.eps"), eps);

    ASSERT_TRUE(hot.TickUntil([&] { return hot.manager.GetRunning() != nullptr; }));
    HFJob* job = hot.manager.GetRunning();
    ASSERT_TRUE(hot.monitor.PumpUntilFinished(1, 120000));
    hot.driver.OnFinished(hot.monitor.finished[0].plugin, hot.monitor.finished[0].result);
    const std::string log = PrintHotFolder::LogOf(*job);
    // The interpreter's text is in the job's log.
    EXPECT_NE(log.find("the attempts are over"), std::string::npos) << log;
    EXPECT_EQ(log.find("LEAK"), std::string::npos) << log;
    for (const char* name : {"other.qpm", "other.pdf", "kelv3nt-other"})
        EXPECT_EQ(log.find(name), std::string::npos) << log;
    // Its own page: the job completed with one page, or failed; nothing else came out.
    if (hot.manager.GetCompleted() == job) {
        EXPECT_NE(log.find("1 page generated."), std::string::npos) << log;
    }
    for (const std::string& folder : folders) {
        EXPECT_EQ(tess_test::ReadFileBytes(folder + "/other.qpm"), "another job's plates") << folder;
        EXPECT_EQ(tess_test::ReadFileBytes(folder + "/other.pdf"), "%PDF-1.4 another job's document") << folder;
        for (const char* made : {"/new.txt", "/moved.qpm"})
            EXPECT_FALSE(std::ifstream(folder + made)) << folder << made;
    }
    std::vector<std::string> outputs = FilesIn(dir.file("out"));
    outputs.erase(std::remove(outputs.begin(), outputs.end(), "other.qpm"), outputs.end());
    outputs.erase(std::remove(outputs.begin(), outputs.end(), "other.pdf"), outputs.end());
    EXPECT_LE(outputs.size(), 1u);
    for (const std::string& name : outputs) EXPECT_EQ(name.rfind("hostile", 0), 0u) << name;
}

// The groupers' folders take the files of one group as one input: a DCS file with its four
// plate files is one job; single PostScript and PDF files are jobs of their own.
TEST(QueueReal, GroupedHotFoldersTakeEachGroupAsOneInput) {
    const std::string ps = tess_test::CorpusFile("colorcir.ps"), pdf = tess_test::CorpusFile("text_graphic_image.pdf");
    if (!std::ifstream(ps) || !std::ifstream(pdf)) GTEST_SKIP() << "no colorcir.ps or text_graphic_image.pdf";
    PrintHotFolder hot({}, {{"Dcs", "Common Basename", "*"}, {"Single", "Default", "*.ps"}, {"Pdf", "None", "*.pdf"}});
    tess_test::TempDir& dir = hot.dir;
    const std::string plate = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n%%EndComments\n0 0 36 72 rectfill\n";
    for (const char* p : {"C", "M", "Y", "K"}) std::ofstream(dir.file(std::string("in-Dcs/photo.") + p)) << plate;
    std::ofstream(dir.file("in-Dcs/photo.eps"))
        << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n%%DocumentProcessColors: Cyan Magenta Yellow Black\n"
           "%%CyanPlate: photo.C\n%%MagentaPlate: photo.M\n%%YellowPlate: photo.Y\n%%BlackPlate: photo.K\n"
           "%%EndComments\n0 0 72 72 rectfill\n";
    std::filesystem::copy_file(ps, dir.file("in-Single/colorcir.ps"));
    std::filesystem::copy_file(pdf, dir.file("in-Pdf/text.pdf"));
    ASSERT_TRUE(hot.RunUntilEnded(3));
    for (HFJob* job = hot.manager.GetRejected(); job; job = job->Next())
        ADD_FAILURE() << job->GetTitle(nullptr) << ": " << PrintHotFolder::LogOf(*job);
    ASSERT_NE(hot.manager.GetCompleted(), nullptr);
    EXPECT_EQ(hot.manager.GetCompleted()->Count(), 3);
    for (HFJob* job = hot.manager.GetCompleted(); job; job = job->Next()) {
        const std::string log = PrintHotFolder::LogOf(*job);
        EXPECT_NE(log.find("Printing completed successfully."), std::string::npos) << log;
        if (job->GetHotFolder().GetName() == "Dcs") {
            ASSERT_NE(job->GetInputGroup(), nullptr);
            EXPECT_EQ(job->GetInputGroup()->GetCount(), 5);
        }
    }
    EXPECT_EQ(FilesIn(dir.file("save-Dcs")),
              (std::vector<std::string>{"photo.C", "photo.K", "photo.M", "photo.Y", "photo.eps"}));
    EXPECT_EQ(FilesIn(dir.file("save-Single")), std::vector<std::string>{"colorcir.ps"});
    EXPECT_EQ(FilesIn(dir.file("save-Pdf")), std::vector<std::string>{"text.pdf"});
}

// A writer that keeps the file open while it pauses (no lock taken) is waited for: the file is
// ripped whole once the writer has closed it.
TEST(QueueReal, AWriterThatKeepsTheFileOpenAndPausesIsWaitedFor) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(tiger)) GTEST_SKIP() << "no tiger.eps in the corpus";
    PrintHotFolder hot;
    const std::string target = hot.dir.file("in/slow.eps");
    // Half, a pause longer than the folder's inactive time-out, the rest: one descriptor all along.
    std::string script = "exec 3>\"$0\"; head -c 30000 \"$1\" >&3; sleep 3; tail -c +30001 \"$1\" >&3";
    char* argv[] = {const_cast<char*>("sh"),           const_cast<char*>("-c"),          script.data(),
                    const_cast<char*>(target.c_str()), const_cast<char*>(tiger.c_str()), nullptr};
    pid_t writer;
    ASSERT_EQ(posix_spawn(&writer, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    ASSERT_TRUE(hot.RunUntilEnded(1));
    int status = 0;
    ::waitpid(writer, &status, 0);
    HFJob* job = hot.manager.GetCompleted();
    ASSERT_NE(job, nullptr) << (hot.manager.GetRejected() ? PrintHotFolder::LogOf(*hot.manager.GetRejected()) : "");
    const std::string log = PrintHotFolder::LogOf(*job);
    EXPECT_NE(log.find("1 page generated."), std::string::npos) << log;
    EXPECT_EQ(tess_test::ReadFileBytes(hot.dir.file("save/slow.eps")), tess_test::ReadFileBytes(tiger));
}

// The printing fails (the print file's place is a folder): the job's complete rip goes to the
// error folder with its log, nothing of it stays in the temporary folder.
TEST(QueueReal, AFailedPrintLeavesItsRipInTheErrorFolder) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(tiger)) GTEST_SKIP() << "no tiger.eps in the corpus";
    PrintHotFolder hot;
    ASSERT_EQ(::mkdir(hot.printFile.c_str(), 0700), 0);
    std::filesystem::copy_file(tiger, hot.dir.file("in/tiger.eps"));
    ASSERT_TRUE(hot.RunUntilEnded(1));
    HFJob* job = hot.manager.GetRejected();
    ASSERT_NE(job, nullptr);
    const std::string log = PrintHotFolder::LogOf(*job);
    EXPECT_NE(log.find("Printing failed."), std::string::npos) << log;
    const std::vector<std::string> errors = FilesIn(hot.dir.file("err"));
    std::vector<std::string> rips;
    for (const std::string& name : errors)
        if (name.size() > 4 && name.substr(name.size() - 4) == ".qpm") rips.push_back(name);
    ASSERT_EQ(rips.size(), 1u);
    EXPECT_EQ(rips[0].rfind("tiger__", 0), 0u) << rips[0];
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "tiger.eps.log"), 1);
    for (Plugin::PIFile* f = job->GetPlugin()->GetOutputFiles(); f; f = static_cast<Plugin::PIFile*>(f->GetNext()))
        EXPECT_EQ(f->GetPath(), hot.dir.file("err/" + rips[0]));
}

// A ';' in an input's name is taken: the ripped file's name carries it no more.
TEST(QueueReal, AnInputNamedWithASemicolonIsTaken) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(tiger)) GTEST_SKIP() << "no tiger.eps in the corpus";
    PrintHotFolder hot;
    std::filesystem::copy_file(tiger, hot.dir.file("in/ti;ger.eps"));
    ASSERT_TRUE(hot.RunUntilEnded(1));
    HFJob* job = hot.manager.GetCompleted();
    ASSERT_NE(job, nullptr) << (hot.manager.GetRejected() ? PrintHotFolder::LogOf(*hot.manager.GetRejected()) : "");
    const std::vector<std::string> outputs = FilesIn(hot.dir.file("out"));
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].rfind("ti_ger__", 0), 0u) << outputs[0];
}

// An EPS file whose job fails in the interpreter.
constexpr const char* kFailingEps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\nnosuchoperator\n%%EOF\n";

// Scans for three times the folder's inactive time-out: nothing is taken again.
void ExpectNothingTakenAgain(PrintHotFolder& hot) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        ErrStack errs;
        EXPECT_EQ(hot.driver.Tick(errs, true), 0) << errs.Format("|");
        EXPECT_EQ(hot.manager.GetPending(), nullptr) << "an unmoved input is taken again";
        EXPECT_EQ(hot.manager.GetRunning(), nullptr) << "an unmoved input is ripped again";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Inputs that cannot be moved away (their folder is locked, which stops even a privileged user):
// a good file, due for its save folder, and a failing one, due for its error folder. Each is
// ripped once, its line in the job log says what failed, its rip does not stay in the temporary
// folder, and later scans leave it alone until it changes; then it is taken again.
TEST(QueueReal, AnInputThatCannotBeMovedAwayIsTakenOnceUntilItChanges) {
    const std::string tiger = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(tiger)) GTEST_SKIP() << "no tiger.eps in the corpus";
    PrintHotFolder hot;
    tess_test::TempDir& dir = hot.dir;
    std::filesystem::copy_file(tiger, dir.file("in/tiger.eps"));
    tess_test::WriteFileBytes(dir.file("in/bad.eps"), kFailingEps);
    tess_test::LockedFolder locked(dir.file("in"));
    if (!locked.IsLocked()) GTEST_SKIP() << "the input folder cannot be locked here";
    ASSERT_TRUE(hot.RunUntilEnded(2));
    ASSERT_NE(hot.manager.GetCompleted(), nullptr);
    ASSERT_NE(hot.manager.GetRejected(), nullptr);

    ExpectNothingTakenAgain(hot);
    EXPECT_EQ(hot.monitor.finished.size(), 2u);
    EXPECT_EQ(FilesIn(dir.file("in")), (std::vector<std::string>{"bad.eps", "tiger.eps"}));
    Plugin* printed = hot.manager.GetCompleted()->GetPlugin();
    ASSERT_NE(printed->GetOutputFiles(), nullptr);
    for (Plugin::PIFile* f = printed->GetOutputFiles(); f; f = static_cast<Plugin::PIFile*>(f->GetNext()))
        EXPECT_FALSE(std::filesystem::exists(f->GetPath())) << "a rip stays in the temporary folder: " << f->GetPath();

    const std::string lines = tess_test::ReadFileBytes(hot.driver.GetJobLog().GetPath());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    for (const char* line : {"\tComplete\tPost-processing failed: ", "\tError\tPost-processing failed: "})
        EXPECT_NE(lines.find(line), std::string::npos) << lines;
    EXPECT_NE(lines.find("Couldn't move processed input file."), std::string::npos) << lines;

    // Movable again and written anew, both are taken again and leave the input folder.
    locked.Unlock();
    for (const char* name : {"in/tiger.eps", "in/bad.eps"}) {
        const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), later, 0), 0);
    }
    ASSERT_TRUE(hot.RunUntilEnded(4));
    EXPECT_EQ(hot.manager.GetCompleted()->Count(), 2);
    EXPECT_EQ(hot.manager.GetRejected()->Count(), 2);
    EXPECT_TRUE(FilesIn(dir.file("in")).empty());
}

// A failing input whose error folder takes no file (locked) stays in a writable input folder: it
// is ripped once, its line says what failed, and it waits until it changes.
TEST(QueueReal, AnInputTheErrorFolderRefusesIsTakenOnceUntilItChanges) {
    PrintHotFolder hot;
    tess_test::TempDir& dir = hot.dir;
    tess_test::WriteFileBytes(dir.file("in/bad.eps"), kFailingEps);
    tess_test::LockedFolder locked(dir.file("err"));
    if (!locked.IsLocked()) GTEST_SKIP() << "the error folder cannot be locked here";
    ASSERT_TRUE(hot.RunUntilEnded(1));
    ASSERT_NE(hot.manager.GetRejected(), nullptr);
    ExpectNothingTakenAgain(hot);
    EXPECT_EQ(hot.monitor.finished.size(), 1u);
    EXPECT_EQ(FilesIn(dir.file("in")), std::vector<std::string>{"bad.eps"});
    const std::string lines = tess_test::ReadFileBytes(hot.driver.GetJobLog().GetPath());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_NE(lines.find("\tError\tPost-processing failed: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("Couldn't move processed input file."), std::string::npos) << lines;

    locked.Unlock();
    const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("in/bad.eps").c_str(), later, 0), 0);
    ASSERT_TRUE(hot.RunUntilEnded(2));
    EXPECT_TRUE(FilesIn(dir.file("in")).empty());
    const std::vector<std::string> filed = FilesIn(dir.file("err"));
    EXPECT_NE(std::find(filed.begin(), filed.end(), "bad.eps"), filed.end());
}

}  // namespace
