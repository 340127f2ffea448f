// The print stage on the fake RIP library and a recording printer model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>

#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "printers/VeltoEG.h"
#include "printing/PluginPrint.h"
#include "printing/PluginReprint.h"

// After the printer headers: the window layer's toolkit defines "slots".
#include "platform/mfc/CString.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/win32_messages.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/tools/fakekelv/FakeKelvHost.h"

namespace {

using Model = print_test::CallRecordingModel<VeltoEG>;

// A print job whose printer model is a recording one.
template <class Job>
class Recording : public Job {
  public:
    Model* model = nullptr;
    // Set before the job starts: the job makes its model on its own thread.
    std::function<void(Model&)> onModel;
    VeltoEG* CreatePrinterModel(ErrStack*) override {
        model = new Model;
        if (onModel) onModel(*model);
        return model;
    }
};
using RecordingPrintJob = Recording<PluginPrint>;

// Holds a printer as another job would.
class PrinterHolder : public PluginResources::User {
  public:
    explicit PrinterHolder(std::string name) : m_name(std::move(name)) {}
    bool FilterCandidates(PluginResources::Candidates& candidates, const std::type_info&) override {
        candidates.remove_if([&](const PluginResources::ResourcePtr& r) {
            auto* printer = dynamic_cast<PrinterResource*>(r.get());
            return !printer || printer->GetPrinterName() != m_name;
        });
        return !candidates.empty();
    }

  private:
    std::string m_name;
};

class PrintStageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake_kelv_host()->Reset();
        std::ofstream(input) << "%!PS\n1 0 0 0 setcmykcolor 0 0 72 72 rectfill showpage\n";
        FakeKelvPage page;
        page.width = 40;
        page.height = 12;
        page.bandHeights = {6, 6};
        page.name = sandbox.temp.file("out.qpm");
        fake_kelv_host()->script.pages = {page};
    }

    template <class Job = RecordingPrintJob>
    std::unique_ptr<Job> NewJob(VirtualLog& log, const std::string& name) {
        auto job = std::make_unique<Job>();
        EXPECT_EQ(job->Initialize(nullptr), 0);
        job->GetPrefs().Create();
        job->SetPrefsDefaults();
        job->GetPrefs().SetString("temp", sandbox.temp.path());
        job->DefineOptions();
        job->SetInputFile(input.c_str());
        QBXOptsDb& o = job->GetJobOptions();
        for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"chanInChannelName", "Cyan|Magenta|Yellow|Black"},
                 {"chanOutChannelName", "Cyan|Magenta|Yellow|Black"},
                 {"chanHandling", "as-is|as-is|as-is|as-is"},
                 {"printing_ink_ids", "1|2|3|4"},
                 {"output_channel_order", "3|2|1|4"},
                 {"output_channel_print_count", "1|1|1|1"},
                 {"printing_printer_type", "file"}})
            o.SetString(key, value);
        o.SetString("printing_printer", name);
        o.SetString("outputFile", sandbox.temp.file("out.qpm"));
        o.SetString("temp", sandbox.temp.path());
        // The registry is the process's: each printer is registered once.
        static std::set<std::string> registered;
        if (registered.insert(name).second) job->RegisterResource(new PrinterResource("file", name));
        EXPECT_EQ(log.Create(nullptr, sandbox.temp.path().c_str()), 0);
        job->SetJobLog(&log);
        return job;
    }

    void Start(PluginPrint& job) {
        ASSERT_TRUE(job.TryAcquireResources());
        ErrStack errors;
        ASSERT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
    }
    std::string Finish(VirtualLog& log) {
        EXPECT_TRUE(monitor.PumpUntilFinished(++finished));
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        return log.GetReadBackText();
    }
    bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    print_test::PrintSandbox sandbox;
    jobs_test::KelvFolder folder{FAKE_KELV};
    std::string input = sandbox.temp.file("input.ps");
    jobs_test::TestMonitor monitor;
    size_t finished = 0;
};

TEST_F(PrintStageTest, RipThenSetTheModelUpInOrderAndPrint) {
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-a.prn"));
    job->GetJobOptions().SetInt("printing_number_copies", 0);
    job->GetJobOptions().SetString("everglaze_jobname", "poster");
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    ASSERT_NE(job->model, nullptr);
    std::vector<std::string> calls;
    for (const std::string& call : job->model->calls)
        if (call != "Reset") calls.push_back(call.substr(0, call.find(' ')));
    const std::vector<std::string> expected = {"SetErrStack",    "OpenInput",       "SetPrinter",  "SetCompression",
                                               "SetJobName",     "SetDocumentName", "IsPrintFile", "SetCassettes",
                                               "SetXResolution", "BuildMediaList",  "SetTiling",   "SetOffsetCMYK",
                                               "SetProgress",    "SetLog",          "SetErrStack", "Print"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(job->model->calls.back(), "Reset");
    for (const char* line : {"RIP completed successfully.", "Printing file \"", "Printing completed successfully."})
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    EXPECT_TRUE(job->model->recorder->written.size() > 0) << "the model printed to its connection";
    EXPECT_TRUE(job->GetHeld().empty());
    EXPECT_EQ(PluginPrint::GetLastRippedFile(), job->GetOutputFiles()->GetPath());
    // The cut path file was made for the job and is gone with it.
    const std::string cutFile = job->GetJobOptions().GetString("qpmextractfn", "");
    EXPECT_NE(cutFile, "");
    EXPECT_FALSE(std::ifstream(cutFile).good());
}

TEST_F(PrintStageTest, RipOnlyTakesNoPrinter) {
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-b.prn"));
    job->GetJobOptions().SetBool("printing_riponly", true);
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    for (const std::string& call : job->model->calls) EXPECT_NE(call, "SetPrinter");
    EXPECT_TRUE(Has(text, "RIP completed successfully."));
    EXPECT_FALSE(Has(text, "Printing"));
    ASSERT_NE(job->GetOutputFiles(), nullptr);
}

TEST_F(PrintStageTest, ABusyPrinterMakesTheJobWaitUntilResumedOrCancelled) {
    const std::string printer = sandbox.temp.file("printer-c.prn");
    for (const bool cancel : {false, true}) {
        VirtualLog log;
        auto job = NewJob(log, printer);
        PrinterHolder other(printer);
        ASSERT_EQ(other.Acquire(typeid(PrinterResource)), 2);
        Start(*job);
        ASSERT_TRUE(monitor.PumpUntil([&] { return job->GetStatus() == Plugin::kWaiting; }));
        EXPECT_EQ(job->GetRow(job->GetRowCount() - 1).caption, "Waiting for printer...");
        if (cancel) {
            job->SetStatus(Plugin::kCancelled);
        } else {
            other.ReleaseAll();
            job->Resume();
        }
        const std::string text = Finish(log);
        if (cancel) {
            EXPECT_EQ(job->GetStatus(), Plugin::kCancelled);
            EXPECT_TRUE(Has(text, "Process aborted by user.")) << text;
            EXPECT_FALSE(Has(text, "Error printing.")) << text;
            for (const std::string& call : job->model->calls) EXPECT_NE(call, "Print");
        } else {
            EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
            EXPECT_TRUE(Has(text, "Printing completed successfully.")) << text;
        }
        other.ReleaseAll();
    }
}

TEST_F(PrintStageTest, RipViewHandsTheRippedFileToTheMainWindow) {
    std::vector<std::string> viewed;
    WIN32_WINDOW_HOOKS hooks{};
    hooks.context = &viewed;
    hooks.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_APP) {
            auto* path = reinterpret_cast<CString*>(wParam);
            static_cast<std::vector<std::string>*>(Win32GetWindowContext(hwnd))->push_back(path->str());
            delete path;
        }
        return 0;
    };
    CWinApp app("print test");
    CWnd main;
    main.m_hWnd = Win32CreateWindowHandle(&hooks);
    app.m_pMainWnd = &main;
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-h.prn"));
    job->GetJobOptions().SetBool("printing_ripview", true);
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_TRUE(monitor.PumpUntil(
        [&] {
            for (MSG msg; PeekMessageA(&msg, main.m_hWnd, 0, 0, PM_REMOVE);) DispatchMessageA(&msg);
            return !viewed.empty();
        },
        5000));
    app.m_pMainWnd = nullptr;
    DestroyWindow(main.m_hWnd);
    main.m_hWnd = nullptr;
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], job->GetOutputFiles()->GetPath());
    for (const std::string& call : job->model->calls) EXPECT_NE(call, "SetPrinter");
}

TEST_F(PrintStageTest, AReprintTakesTheStoredSettingsAndNoStaleCutFile) {
    VirtualLog ripLog;
    auto rip = NewJob(ripLog, sandbox.temp.file("printer-i.prn"));
    rip->GetJobOptions().SetBool("printing_riponly", true);
    rip->GetJobOptions().SetString("output_channel_order", "1|2|3|4");
    Start(*rip);
    Finish(ripLog);
    ASSERT_NE(rip->GetOutputFiles(), nullptr);
    const std::string ripped = rip->GetOutputFiles()->GetPath();

    VirtualLog log;
    auto job = std::make_unique<Recording<PluginReprintNoOpts>>();
    ASSERT_EQ(job->Initialize(nullptr), 0);
    job->GetPrefs().Create();
    job->SetPrefsDefaults();
    job->GetPrefs().SetString("printing_printer_type", "file");
    job->GetPrefs().SetString("printing_printer", sandbox.temp.file("printer-i.prn"));
    job->LoadJobDefaults(nullptr);
    // A name left from stored options must not make the job read and delete that file.
    const std::string bystander = sandbox.temp.file("bystander.txt");
    std::ofstream(bystander) << "keep me";
    job->GetJobOptions().SetString("qpmextractfn", bystander);
    job->SetInputFile(ripped.c_str());
    ASSERT_EQ(log.Create(nullptr, sandbox.temp.path().c_str()), 0);
    job->SetJobLog(&log);
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    EXPECT_STREQ(job->GetJobOptions().GetString("output_channel_order", ""), "1|2|3|4");
    EXPECT_STREQ(job->GetJobOptions().GetString("qpmextractfn", "none"), "");
    EXPECT_TRUE(std::ifstream(bystander).good());
    bool cassettes = false;
    for (const std::string& call : job->model->calls)
        cassettes = cassettes || call.rfind("SetCassettes 1:process:1", 0) == 0;
    EXPECT_TRUE(cassettes) << "the stored print order";
    EXPECT_TRUE(Has(text, "Printing completed successfully.")) << text;
}

// A printer that is not configured is never given: a print job fails at its print stage and
// says why, and a reprint for it starts (rather than stay pending for ever) and fails the same way.
TEST_F(PrintStageTest, APrinterThatIsNotConfiguredFailsTheJobAndSaysWhy) {
    const std::string nowhere = sandbox.temp.file("not-configured.prn");
    VirtualLog ripLog;
    auto rip = NewJob(ripLog, sandbox.temp.file("printer-j.prn"));
    rip->GetJobOptions().SetString("printing_printer", nowhere);
    Start(*rip);
    std::string text = Finish(ripLog);
    EXPECT_EQ(rip->GetStatus(), Plugin::kFailed) << text;
    EXPECT_TRUE(Has(text, "RIP completed successfully.")) << text;
    EXPECT_TRUE(Has(text, "The printer \"" + nowhere + "\" (file) is not one of the configured printers.")) << text;
    EXPECT_TRUE(Has(text, "Printing failed.")) << text;
    ASSERT_NE(rip->GetOutputFiles(), nullptr);

    VirtualLog log;
    auto job = std::make_unique<Recording<PluginReprintNoOpts>>();
    ASSERT_EQ(job->Initialize(nullptr), 0);
    job->GetPrefs().Create();
    job->SetPrefsDefaults();
    job->GetPrefs().SetString("printing_printer_type", "file");
    job->GetPrefs().SetString("printing_printer", nowhere);
    job->LoadJobDefaults(nullptr);
    job->SetInputFile(rip->GetOutputFiles()->GetPath().c_str());
    ASSERT_EQ(log.Create(nullptr, sandbox.temp.path().c_str()), 0);
    job->SetJobLog(&log);
    Start(*job);
    text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed) << text;
    EXPECT_TRUE(Has(text, "is not one of the configured printers.")) << text;
    for (const std::string& call : job->model->calls) EXPECT_NE(call, "Print");
}

TEST_F(PrintStageTest, CopiesAreSetOnlyWhenAsked) {
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-d.prn"));
    job->GetJobOptions().SetInt("printing_number_copies", 3);
    Start(*job);
    Finish(log);
    EXPECT_NE(std::find(job->model->calls.begin(), job->model->calls.end(), "SetCopies 3"), job->model->calls.end());
}

TEST_F(PrintStageTest, AFailedDeletionOfThePrintedFileIsOnlyReported) {
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-e.prn"));
    job->GetJobOptions().SetBool("printing_deleteprintfile", true);
    // The model takes the ripped file away itself, so the stage cannot delete it.
    job->onModel = [&](Model& model) {
        model.print = [&] {
            std::remove(job->GetOutputFiles()->GetPath().c_str());
            return 0;
        };
    };
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    EXPECT_TRUE(Has(text, "Error deleting RIP'ed file \"" + job->GetOutputFiles()->GetPath() + "\":  ")) << text;
    EXPECT_TRUE(Has(text, "Printing completed successfully."));
}

TEST_F(PrintStageTest, ARipWithoutPagesPrintsNothing) {
    fake_kelv_host()->script.pages.clear();
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-f.prn"));
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
    // The RIP stage stopped short without a word from the library: its report says it failed.
    EXPECT_TRUE(Has(text, "RIP failed.")) << text;
    EXPECT_FALSE(Has(text, "RIP completed successfully.")) << text;
    EXPECT_TRUE(Has(text, "Error printing.")) << text;
    EXPECT_TRUE(Has(text, "Printing failed.")) << text;
    for (const std::string& call : job->model->calls) EXPECT_NE(call, "Print");
}

TEST_F(PrintStageTest, OptionsMadeForNoFileTakeTheChannelsOfTheJobsInput) {
    const char* kChannelKeys[] = {"chanInChannelName", "chanOutChannelName",   "chanHandling",
                                  "printing_ink_ids",  "output_channel_order", "output_channel_print_count"};
    {
        // A hot folder's options: the job sets its channels up from its input's analysis.
        VirtualLog log;
        auto job = NewJob(log, sandbox.temp.file("printer-h.prn"));
        for (const char* key : kChannelKeys) job->GetJobOptions().Remove(key);
        Start(*job);
        const std::string text = Finish(log);
        EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
        EXPECT_STREQ(job->GetJobOptions().GetString("chanOutChannelName", ""), "Cyan|Magenta|Yellow|Black");
        EXPECT_TRUE(Has(text, "Printing completed successfully.")) << text;
    }
    {
        // Lists the job keeps but that name no output channel fail the RIP stage with a reason.
        VirtualLog log;
        auto job = NewJob(log, sandbox.temp.file("printer-i.prn"));
        job->GetJobOptions().Remove("chanOutChannelName");
        Start(*job);
        const std::string text = Finish(log);
        EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
        EXPECT_TRUE(Has(text, "The job's options name no output channels.")) << text;
        EXPECT_TRUE(Has(text, "RIP failed.")) << text;
        for (const std::string& call : job->model->calls) EXPECT_NE(call, "Print");
    }
}

TEST_F(PrintStageTest, AFailedRipPrintsNothing) {
    fake_kelv_host()->script.errText = "%%[ Error: undefined; OffendingCommand: foo ]%%\n";
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-g.prn"));
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
    EXPECT_TRUE(Has(text, "RIP failed.")) << text;
    for (const std::string& call : job->model->calls) EXPECT_NE(call, "Print");
}

// A pipe given as a job's input (dropped, or named on the command line) holds nobody: the RIP
// stage and the print stage refuse it at once instead of waiting for a writer.
TEST_F(PrintStageTest, APipeAsTheInputIsRefusedWithoutWaitingForAWriter) {
    const std::string pipe = sandbox.temp.file("pipe.ps");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (int flags : {PluginPrint::kRip | PluginPrint::kPrint, int(PluginPrint::kPrint)}) {
        SCOPED_TRACE(flags);
        VirtualLog log;
        auto job = NewJob(log, sandbox.temp.file("printer-p.prn"));
        job->SetInputFile(pipe.c_str());
        job->SetFlags(flags);
        Start(*job);
        // A job that waits on the pipe is let go by a writer that comes and goes (a hang bound
        // far past the second the job takes), and the test fails.
        if (!monitor.PumpUntil([&] { return monitor.finished.size() > finished; }, 60000)) {
            ADD_FAILURE() << "the job waits on the pipe";
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
        }
        const std::string text = Finish(log);
        EXPECT_EQ(job->GetStatus(), Plugin::kFailed) << text;
        EXPECT_TRUE(Has(text, "is not a regular file")) << text;
        for (const std::string& call : job->model->calls) EXPECT_NE(call, "Print");
    }
}

}  // namespace
