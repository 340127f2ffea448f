/*
 * Runs a print job from a small PostScript input through to its log text, with a model that notes
 * the calls it gets. Before each test the fake library is told to deliver one page; NewJob then
 * builds a job with four-channel options, Start runs it, and Finish waits for it and returns the
 * log. A test may repeat these steps, because the monitor and the count of finished jobs carry on
 * from one job to the next.
 */
#pragma once
// The print stage's test fixture: print jobs on the fake RIP library with a recording printer
// model, into a file printer of the sandbox.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "printers/models/VeltoEG.h"
#include "printing/PluginPrint.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/tools/fakekelv/FakeKelvHost.h"

namespace print_test {

using Model = CallRecordingModel<VeltoEG>;

// A print job whose printer model is a recording one.
template <class Job>
class Recording : public Job {
  public:
    Model* model = nullptr;
    // Set before the job starts: the job makes its model on its own thread.
    std::function<void(Model&)> onModel;
    VeltoEG* CreatePrinterModel(ErrStack*) override {
        model = new Model;
        // The hook runs before the job receives the model, so whatever it replaces is in place for
        // the job's first call.
        if (onModel) onModel(*model);
        return model;
    }
};
using RecordingPrintJob = Recording<PluginPrint>;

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
        // An expectation, not an assertion: the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(job->Initialize(nullptr), 0);
        job->GetPrefs().Create();
        job->SetPrefsDefaults();
        job->GetPrefs().SetString("temp", sandbox.temp.path());
        job->DefineOptions();
        job->SetInputFile(input.c_str());
        QBXOptsDb& o = job->GetJobOptions();
        // The channel lists run in parallel: Cyan is the first entry in each, so it has ink id 1,
        // order 3 and print count 1.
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

    // A failed assertion leaves only Start, not the test that called it.
    void Start(PluginPrint& job) {
        ASSERT_TRUE(job.TryAcquireResources());
        ErrStack errors;
        ASSERT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
    }
    std::string Finish(VirtualLog& log) {
        // The monitor counts over the whole test, so a second job waits for a total of 2; call
        // this once per started job.
        EXPECT_TRUE(monitor.PumpUntilFinished(++finished));
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        return log.GetReadBackText();
    }
    bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // Declared before input, which takes its path from the sandbox during member initialisation.
    print_test::PrintSandbox sandbox;
    jobs_test::KelvFolder folder{FAKE_KELV};
    std::string input = sandbox.temp.file("input.ps");
    jobs_test::TestMonitor monitor;
    size_t finished = 0;
};

}  // namespace print_test
