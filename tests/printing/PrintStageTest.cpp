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
#include "printers/models/VeltoEG.h"
#include "printing/PluginPrint.h"
#include "printing/PluginReprint.h"
#include "tests/printing/PrintStageFixture.h"

namespace {

using print_test::Model;
using print_test::PrintStageTest;
using print_test::Recording;
using print_test::RecordingPrintJob;

// Holds a printer as another job would.
class PrinterHolder : public PluginResources::User {
  public:
    explicit PrinterHolder(std::string name) : m_name(std::move(name)) {}
    // Narrows the candidates to printers with the wanted name. A resource of another type gives a
    // null cast and is dropped too; false means that nothing is left to hold.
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

TEST_F(PrintStageTest, RipThenSetTheModelUpInOrderAndPrint) {
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-a.prn"));
    // With 0 copies no SetCopies call is expected, so the list below has none;
    // CopiesAreSetOnlyWhenAsked covers a count of 3.
    job->GetJobOptions().SetInt("printing_number_copies", 0);
    job->GetJobOptions().SetString("everglaze_jobname", "poster");
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    ASSERT_NE(job->model, nullptr);
    std::vector<std::string> calls;
    // Keeps just the method name: the recorder adds arguments after a space, so "SetCopies 3"
    // would become "SetCopies", and a call without a space is kept whole. Reset is left out here
    // and checked on its own below.
    for (const std::string& call : job->model->calls)
        if (call != "Reset") calls.push_back(call.substr(0, call.find(' ')));
    // The order matters as much as the presence. SetErrStack comes twice, once as the first call
    // and again right before Print.
    const std::vector<std::string> expected = {"SetErrStack",    "OpenInput",       "SetPrinter",  "SetCompression",
                                               "SetJobName",     "SetDocumentName", "IsPrintFile", "SetCassettes",
                                               "SetXResolution", "BuildMediaList",  "SetTiling",   "SetOffsetCMYK",
                                               "SetProgress",    "SetLog",          "SetErrStack", "Print"};
    EXPECT_EQ(calls, expected);
    // Whatever resets happen earlier, the model must be reset after printing as its last call.
    EXPECT_EQ(job->model->calls.back(), "Reset");
    for (const char* line : {"RIP completed successfully.", "Printing file \"", "Printing completed successfully."})
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    EXPECT_TRUE(job->model->recorder->written.size() > 0) << "the model printed to its connection";
    // The job must have given its printer back by the time it finishes, or the next job for that
    // printer would have to wait.
    EXPECT_TRUE(job->GetHeld().empty());
    // A static call: the last ripped file is known without the job that made it, and must be the
    // same path the job reports.
    EXPECT_EQ(PluginPrint::GetLastRippedFile(), job->GetOutputFiles()->GetPath());
    // The cut path file was made for the job and is gone with it.
    const std::string cutFile = job->GetJobOptions().GetString("qpmextractfn", "");
    EXPECT_NE(cutFile, "");
    // The options still carry the name after the job, so the test can show that the file itself
    // can no longer be opened.
    EXPECT_FALSE(std::ifstream(cutFile).good());
}

// A RIP-only job still makes its model, which is why the calls can be read here, but it must never
// reach the point of choosing a printer. The log must not contain the word "Printing" anywhere.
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
    // Both rounds use one printer name, so the first must leave the printer free for the second.
    for (const bool cancel : {false, true}) {
        VirtualLog log;
        auto job = NewJob(log, printer);
        PrinterHolder other(printer);
        // Taken before the job starts, so that the job is sure to find the printer held when it
        // wants it.
        ASSERT_EQ(other.Acquire(typeid(PrinterResource)), 2);
        // Start asserts that the job gets its resources, so a held printer does not stop it from
        // starting; the wait comes later, while the job is running.
        Start(*job);
        ASSERT_TRUE(monitor.PumpUntil([&] { return job->GetStatus() == Plugin::kWaiting; }));
        EXPECT_EQ(job->GetRow(job->GetRowCount() - 1).caption, "Waiting for printer...");
        if (cancel) {
            job->SetStatus(Plugin::kCancelled);
        } else {
            // The printer is released before the job is resumed; the other way round, the job
            // could look again while it is still held.
            other.ReleaseAll();
            job->Resume();
        }
        const std::string text = Finish(log);
        if (cancel) {
            EXPECT_EQ(job->GetStatus(), Plugin::kCancelled);
            // A cancelled wait is reported as an abort, not as a printing error, and the model is
            // never told to print.
            EXPECT_TRUE(Has(text, "Process aborted by user.")) << text;
            EXPECT_FALSE(Has(text, "Error printing.")) << text;
            for (const std::string& call : job->model->calls) EXPECT_NE(call, "Print");
        } else {
            EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
            EXPECT_TRUE(Has(text, "Printing completed successfully.")) << text;
        }
        // The cancelled round still holds the printer at this point. In the resumed round it was
        // released above, and this call finds nothing more to release.
        other.ReleaseAll();
    }
}

TEST_F(PrintStageTest, AReprintTakesTheStoredSettingsAndNoStaleCutFile) {
    VirtualLog ripLog;
    auto rip = NewJob(ripLog, sandbox.temp.file("printer-i.prn"));
    rip->GetJobOptions().SetBool("printing_riponly", true);
    // Differs on purpose from the "3|2|1|4" that NewJob sets, so that this order turning up in the
    // reprint shows that it came with the ripped file.
    rip->GetJobOptions().SetString("output_channel_order", "1|2|3|4");
    Start(*rip);
    Finish(ripLog);
    ASSERT_NE(rip->GetOutputFiles(), nullptr);
    const std::string ripped = rip->GetOutputFiles()->GetPath();

    VirtualLog log;
    // Built by hand and not with NewJob, which would set the channel options itself and hide
    // whether the reprint took them from the stored settings.
    auto job = std::make_unique<Recording<PluginReprintNoOpts>>();
    ASSERT_EQ(job->Initialize(nullptr), 0);
    job->GetPrefs().Create();
    job->SetPrefsDefaults();
    job->GetPrefs().SetString("printing_printer_type", "file");
    // The NewJob call above has already registered this printer name, so the reprint asks for a
    // configured printer.
    job->GetPrefs().SetString("printing_printer", sandbox.temp.file("printer-i.prn"));
    // Comes after the printer preferences are set, so that the defaults are loaded with them in
    // place.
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
    // The recorder writes each cassette as id:handling:order:passes. Ink 1 with order 1 gives
    // "1:process:1"; under NewJob's order it would end in 3. Only the start of the text is
    // compared, so the passes and the other inks are left open.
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
    // NewJob registers printer-j, then the option is pointed at a name that was never registered.
    // That gives a job that is complete except for its printer.
    rip->GetJobOptions().SetString("printing_printer", nowhere);
    Start(*rip);
    std::string text = Finish(ripLog);
    EXPECT_EQ(rip->GetStatus(), Plugin::kFailed) << text;
    // The missing printer does not spoil the RIP: that stage succeeds and the job fails
    // afterwards.
    EXPECT_TRUE(Has(text, "RIP completed successfully.")) << text;
    EXPECT_TRUE(Has(text, "The printer \"" + nowhere + "\" (file) is not one of the configured printers.")) << text;
    EXPECT_TRUE(Has(text, "Printing failed.")) << text;
    // The ripped file outlives the failed print, and the reprint below takes it as its input.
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
    // The count is part of the recorded text, so this checks the number passed as well as the
    // call.
    EXPECT_NE(std::find(job->model->calls.begin(), job->model->calls.end(), "SetCopies 3"), job->model->calls.end());
}

TEST_F(PrintStageTest, AFailedDeletionOfThePrintedFileIsOnlyReported) {
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-e.prn"));
    job->GetJobOptions().SetBool("printing_deleteprintfile", true);
    // The model takes the ripped file away itself, so the stage cannot delete it.
    job->onModel = [&](Model& model) {
        // Replaces the model's own Print and returns 0, which the stage takes as success. It runs
        // while the job is printing; Finish waits for the end, so the captured job is still alive.
        model.print = [&] {
            std::remove(job->GetOutputFiles()->GetPath().c_str());
            return 0;
        };
    };
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    // The text is matched up to the colon and its two spaces; the system's reason after it is left
    // open.
    EXPECT_TRUE(Has(text, "Error deleting RIP'ed file \"" + job->GetOutputFiles()->GetPath() + "\":  ")) << text;
    EXPECT_TRUE(Has(text, "Printing completed successfully."));
}

TEST_F(PrintStageTest, ARipWithoutPagesPrintsNothing) {
    // Takes away the page that SetUp scripted. This has to happen before Start, since the job
    // reads the script as it runs.
    fake_kelv_host()->script.pages.clear();
    VirtualLog log;
    auto job = NewJob(log, sandbox.temp.file("printer-f.prn"));
    Start(*job);
    const std::string text = Finish(log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
    // The RIP stage stopped short without a word from the library: its report says it failed.
    EXPECT_TRUE(Has(text, "RIP failed.")) << text;
    EXPECT_FALSE(Has(text, "RIP completed successfully.")) << text;
    // The print stage reports its own failure too, although the RIP had already failed.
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
        // With all six lists gone, the job has nothing to go by but its input, whose PostScript
        // sets a CMYK colour; hence the four process names expected below.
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
        // Removes one list and leaves five. The job then keeps what it has and does not derive the
        // channels again, unlike the case above where none was left.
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
    // The page from SetUp stays scripted, so it is the error text alone that makes this RIP fail.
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
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and no
    // writer exists here. A job that simply opened its input would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The first round runs both stages, the second the print stage alone, so each has to refuse
    // the pipe by itself.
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
            // ADD_FAILURE does not leave the test, so the next line still runs. Opening the write
            // end wakes a blocked reader, and closing it gives that reader end of file. O_NONBLOCK
            // makes the open fail at once, not block, if nobody is reading.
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
