// The RIP job flow on the fake library: the callbacks, the log, the raster files, the RIP lock.
#include "jobs/rip/PluginRIP.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "core/base/VirtualLog.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/TiffPlanes.h"
#include "tests/tools/fakekelv/FakeKelvHost.h"

namespace {

using jobs_test::TestMonitor;
using jobs_test::TestRIPPlugin;

// Every test gets its own temporary folder, input file and freshly reset fake library. A test
// fills the fake's script before the job runs, since that decides what the library will report,
// and reads the fake's record afterwards to see what the job asked of it.
class PluginRIPTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fake host is reached through one global accessor, so what an earlier test scripted
        // or recorded would still be there without this reset.
        fake_kelv_host()->Reset();
        std::ofstream(input) << "%!PS\n1 0 0 0 setcmykcolor 0 0 72 72 rectfill showpage\n";
        FakeKelvPage page;
        page.width = 30;
        page.height = 12;
        // The bands add up to the page height, 5 + 5 + 2 = 12, and the last one is shorter than
        // the others.
        page.bandHeights = {5, 5, 2};
        page.name = temp.file("out.qpm");
        fake_kelv_host()->script.pages = {page};
    }

    // A job set up as the queue sets one up.
    std::unique_ptr<TestRIPPlugin> NewJob(VirtualLog& log) {
        // The order matters: DefineOptions takes the resolution units from the preferences, so
        // these are created and filled first, and the single options are set once the job's
        // options are defined. The job is handed the address of the log, so callers declare the
        // log before the job and it is destroyed after it.
        auto job = std::make_unique<TestRIPPlugin>();
        EXPECT_EQ(job->Initialize(nullptr), 0);
        job->GetPrefs().Create();
        job->SetPrefsDefaults();
        job->DefineOptions();
        job->SetInputFile(input.c_str());
        job->GetJobOptions().SetString("outputFile", temp.file("out.qpm").c_str());
        job->GetJobOptions().SetString("temp", temp.path().c_str());
        job->GetPrefs().SetString("temp", temp.path());
        EXPECT_EQ(log.Create(nullptr, temp.path().c_str()), 0);
        job->SetJobLog(&log);
        return job;
    }

    // Runs the job to its end; its log.
    std::string Run(TestRIPPlugin& job, VirtualLog& log) {
        // The job must hold its resources before Process. A return of 0 says just that the job has
        // started; how it ended is in GetStatus, so a job that fails later still passes these
        // checks.
        EXPECT_TRUE(job.TryAcquireResources());
        ErrStack errors;
        EXPECT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
        EXPECT_TRUE(monitor.PumpUntilFinished(++finished));
        // The text is read back as the log closes, so GetReadBackText comes after Close.
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        return log.GetReadBackText();
    }

    jobs_test::KelvFolder folder{FAKE_KELV};
    tess_test::TempDir temp;
    // Uses temp in its initialiser, so it has to stay declared after it.
    std::string input = temp.file("input.ps");
    TestMonitor monitor;
    // Jobs of one test share the monitor, so each wait asks for one more finished job than the
    // last: the first waits for 1, a second for 2.
    size_t finished = 0;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(PluginRIPTest, PagesBecomeRippedRasterFilesInTheOutputList) {
    fake_kelv_host()->script.statusCodes = {1, 3, 0};
    fake_kelv_host()->script.outText = "interpreter says hello\n";
    VirtualLog log;
    auto job = NewJob(log);
    const std::string text = Run(*job, log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    for (const char* line : {"Ripping file: ", "    at 300 ", "Processing started: ", "interpreter says hello",
                             "1 page generated.", "Processing time: ", "RIP completed successfully."})
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    ASSERT_NE(job->GetOutputFiles(), nullptr);
    const std::string path = job->GetOutputFiles()->GetPath();
    // One scripted page gives one entry in the list.
    EXPECT_EQ(job->GetOutputFiles()->GetNext(), nullptr);
    EXPECT_TRUE(Has(path, "/out__"));
    // The planes are the library's bands.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    // Stops here on a null handle, which TIFFGetField below could not take.
    ASSERT_TRUE(tif);
    uint16_t inkset = 0;
    TIFFGetField(tif.get(), TIFFTAG_INKSET, &inkset);
    EXPECT_EQ(inkset, INKSET_CMYK);  // the host store's colour space reached the page
    tess_test::TiffPlanes tiff;
    ASSERT_TRUE(tiff.Read(path));
    ASSERT_EQ(tiff.planes.size(), 4u);
    // The file may be larger than the page, so these are lower bounds. They also keep the loops
    // below inside the 12 lines and 4 bytes they read.
    ASSERT_GE(tiff.height, 12u);
    ASSERT_GE(tiff.line_bytes, 4u);
    for (int p = 0; p < 4; ++p)
        for (int y = 0; y < 12; ++y) {
            // Lines are counted through the whole page, not within a band. With bands of 5, 5 and
            // 2 lines, y = 5 and y = 10 are the first lines of the second and third band, so a
            // band written at the wrong offset shows here.
            const uint8_t* line = tiff.Line(size_t(p), uint32_t(y));
            for (int x = 0; x < 4; ++x) ASSERT_EQ(line[x], FakeKelvByte(p, y, x, 30)) << p << " " << y << " " << x;
        }
    // The library saw the job's set-up and its input, and was finished and unloaded.
    const FakeKelvRecord& record = fake_kelv_host()->record;
    // The order is that of the channel names which TestRIPPlugin::DefineOptions puts into the job.
    EXPECT_TRUE(Has(record.input, "/SeparationOrder [\n(Cyan) cvn\n(Magenta) cvn\n(Yellow) cvn\n(Black) cvn\n]"));
    EXPECT_TRUE(Has(record.input, "0 0 72 72 rectfill"));
    EXPECT_FLOAT_EQ(record.config.lwdpi, 300);
    EXPECT_EQ(record.calls.back(), "kelv_finish");
    EXPECT_EQ(record.loads, record.unloads);
    EXPECT_TRUE(job->GetHeld().empty());
    // Progress reached the rows: the page on row 0, the plate on row 1.
    bool page = false, plate = false;
    // Rows are kept as they were reported, so the loop looks for a match anywhere among them
    // instead of at a fixed place. The plate counts only when it reached 100.
    for (const PIProgressRow& row : monitor.rows) {
        page = page || (row.index == 0 && row.text == "Page 1");
        plate = plate || (row.index == 1 && row.text == "Cyan" && row.done == 100);
    }
    EXPECT_TRUE(page);
    EXPECT_TRUE(plate);
}

// The fake keeps the registered callbacks in its record, so they can still be called after the job
// has ended, here from the test's own thread.
TEST_F(PluginRIPTest, TheQbxCallbacksAreRegisteredAndAnswerNeutrallyOffTheWorker) {
    VirtualLog log;
    auto job = NewJob(log);
    Run(*job, log);
    const auto& qbx = fake_kelv_host()->record.qbx;
    // Off the job's worker no plug-in answers: no handle for an open, 1 for the others.
    ASSERT_NE(qbx.open, nullptr);
    EXPECT_EQ(qbx.open("page.qpm", 0, "w", 0), nullptr);
    uint8_t line[4] = {};
    char record[64] = {};
    // A callback that was not registered counts as 0, so the loop below fails for a missing
    // callback as well as for a wrong answer.
    const int answers[] = {qbx.close ? qbx.close(nullptr) : 0,
                           qbx.geometry ? qbx.geometry(nullptr, 8, 8, 1, 1, 1, 4, 0, 0) : 0,
                           qbx.palette ? qbx.palette(nullptr, 0, nullptr, 0) : 0,
                           qbx.compression ? qbx.compression(nullptr, 0, 0) : 0,
                           qbx.writeLine ? qbx.writeLine(nullptr, line, 0, 0) : 0,
                           qbx.endPlate ? qbx.endPlate(nullptr) : 0,
                           qbx.outputName ? qbx.outputName(0, record) : 0,
                           qbx.names ? qbx.names(nullptr, "Cyan", nullptr) : 0};
    for (int answer : answers) EXPECT_EQ(answer, 1);
    EXPECT_EQ(job->GetOutputFiles()->GetNext(), nullptr);  // nothing was added off the worker
}

TEST_F(PluginRIPTest, RejectedPreflightFindingIsLoggedOnceAndFailsTheJob) {
    fake_kelv_host()->script.statusCodes = {202, 202};
    VirtualLog log;
    auto job = NewJob(log);
    // This option is off by default; without it the same status changes nothing, as the next test
    // shows.
    job->GetJobOptions().SetBool("PFE_RGBImages", true);
    const std::string text = Run(*job, log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
    const std::string reject = "Reject condition encountered: RGB images";
    // This has to stop the test on failure: with the text missing, find and rfind would both give
    // npos and the comparison below would pass.
    ASSERT_TRUE(Has(text, reject)) << text;
    // The first and the last occurrence are at the same place, so there is exactly one.
    EXPECT_EQ(text.find(reject), text.rfind(reject));
    EXPECT_TRUE(Has(text, "RIP failed."));
    EXPECT_FALSE(Has(text, "page generated"));
    // The first report was answered with "stop".
    EXPECT_TRUE(Has(fake_kelv_host()->record.calls[4] + fake_kelv_host()->record.calls[5], "status 202 -> 1"));
    EXPECT_EQ(job->GetPreflightType(), 3);
}

TEST_F(PluginRIPTest, PreflightFindingNotRejectedChangesNothing) {
    // 202 is the status that fails the job above; here its option keeps the default, off.
    fake_kelv_host()->script.statusCodes = {202, 209, 210};
    VirtualLog log;
    auto job = NewJob(log);
    const std::string text = Run(*job, log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    EXPECT_FALSE(Has(text, "Reject condition"));
}

// The input's own analysis reports its spot colour before the input is sent; only a job that
// rejects spot colours fails on it.
TEST_F(PluginRIPTest, AnalysedSpotColourIsAFindingTheOptionsMayReject) {
    // The file is rewritten before NewJob, which passes on its path. Both rounds of the loop read
    // the same input, so the option alone makes the difference.
    std::ofstream(input, std::ios::trunc) << "%!PS-Adobe-3.0\n%%DocumentCustomColors: (Gold)\n"
                                             "%%CMYKCustomColor: 0 0.2 1 0 (Gold)\n%%EndComments\nshowpage\n";
    for (const bool reject : {false, true}) {
        VirtualLog log;
        auto job = NewJob(log);
        job->GetJobOptions().SetBool("PFE_SpotColors", reject);
        // The analysis is called by hand before Process, and what it found has to last in the job
        // until the run, whose log is then checked.
        ASSERT_EQ(job->AnalyseInput(), 0);
        const std::string text = Run(*job, log);
        EXPECT_EQ(job->GetStatus(), reject ? Plugin::kFailed : Plugin::kOk) << text;
        EXPECT_EQ(Has(text, "Reject condition encountered"), reject) << text;
        // The type stays 0 when the finding is not rejected, although the input has the spot
        // colour in both rounds.
        EXPECT_EQ(job->GetPreflightType(), reject ? 9 : 0);
    }
}

TEST_F(PluginRIPTest, FlushedJobLogsFlushingAndFails) {
    fake_kelv_host()->script.statusCodes = {5};
    VirtualLog log;
    auto job = NewJob(log);
    const std::string text = Run(*job, log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
    EXPECT_EQ(job->GetRipState(), PluginRIP::kStateFlushing);
    // The line end in the pattern makes sure that the word closes its log line.
    EXPECT_TRUE(Has(text, "Flushing\r\n")) << text;
    EXPECT_TRUE(Has(text, "RIP failed."));
}

TEST_F(PluginRIPTest, ErrorTextFailsTheJob) {
    // The error text is the sole thing scripted here beyond the page, and a job with the page
    // alone succeeds, so the text by itself must cause the failure.
    fake_kelv_host()->script.errText = "%%[ Error: undefined; OffendingCommand: foo ]%%\n";
    VirtualLog log;
    auto job = NewJob(log);
    const std::string text = Run(*job, log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
    EXPECT_TRUE(Has(text, "OffendingCommand: foo"));
    EXPECT_TRUE(Has(text, "RIP failed."));
}

TEST_F(PluginRIPTest, SecondJobPendsUntilTheFirstReleasesTheRip) {
    VirtualLog log1, log2;
    auto first = NewJob(log1);
    auto second = NewJob(log2);
    ASSERT_TRUE(first->TryAcquireResources());
    EXPECT_FALSE(second->TryAcquireResources());
    // Asking again checks that a refused request leaves nothing behind that the next one would
    // take for a granted one.
    EXPECT_FALSE(second->TryAcquireResources());
    ErrStack errors;
    // Run is not used for the first job because it would acquire the resources a second time.
    ASSERT_EQ(first->Process(&errors, &monitor), 0);
    ASSERT_TRUE(monitor.PumpUntilFinished(++finished));
    EXPECT_TRUE(first->GetHeld().empty());
    // The library was finished and let go before the RIP became free.
    EXPECT_EQ(fake_kelv_host()->record.loads, fake_kelv_host()->record.unloads);
    // Run asks for the resources again, and this time the second job must get them.
    const std::string text = Run(*second, log2);
    EXPECT_EQ(second->GetStatus(), Plugin::kOk) << text;
}

// The input goes in chunks of 1 MiB and 4 bytes, each counted on row 0.
TEST_F(PluginRIPTest, ThreeMillionBytesArriveInThreeChunks) {
    std::string file = "%!PS-Adobe-3.0\n";
    // Pads the header with spaces to 3000000 bytes. Two full chunks take 2 x 1048580 = 2097160 of
    // them, which leaves 902840 for the third.
    file.resize(3000000, ' ');
    std::ofstream(input, std::ios::binary | std::ios::trunc) << file;
    VirtualLog log;
    auto job = NewJob(log);
    const std::string text = Run(*job, log);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << text;
    const std::vector<std::string>& calls = fake_kelv_host()->record.calls;
    // The search for the first full chunk skips shorter inputs sent ahead of the file.
    const auto first = std::find(calls.begin(), calls.end(), "kelv_input 1048580");
    ASSERT_NE(first, calls.end());
    std::vector<std::string> inputs;
    // rfind with position 0 matches only at the start of the string, so this picks the calls that
    // begin with kelv_input.
    for (auto call = first; call != calls.end(); ++call)
        if (call->rfind("kelv_input", 0) == 0) inputs.push_back(*call);
    // Guards begin() + 3 below; further inputs may follow the file's three.
    ASSERT_GE(inputs.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(inputs.begin(), inputs.begin() + 3),
              (std::vector<std::string>{"kelv_input 1048580", "kelv_input 1048580", "kelv_input 902840"}));
    // Both numbers are the size of the file alone, without the set-up that is sent as well.
    EXPECT_EQ(job->GetRow(0).total, 3000000);
    EXPECT_EQ(job->GetRow(0).done, 3000000);
}

TEST_F(PluginRIPTest, FailedPrepareStillReleasesTheLibraryAndTheNextJobRips) {
    VirtualLog log;
    auto broken = NewJob(log);
    broken->GetJobOptions().SetInt("bandsize", 7);  // the configuration is refused
    const std::string text = Run(*broken, log);
    EXPECT_EQ(broken->GetStatus(), Plugin::kFailed);
    EXPECT_TRUE(Has(text, "[PluginRIP::Process]Configuring the RIP failed.")) << text;
    EXPECT_TRUE(Has(text, "Invalid bandsize value (>1MB). BADVALUE(bandsize=7)"));
    EXPECT_TRUE(Has(text, "RIP failed."));
    const std::vector<std::string>& calls = fake_kelv_host()->record.calls;
    // The job stops between loading the library and starting it, so there is no start-up call, yet
    // the loads and unloads must still balance.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "kelv_startup"), 0);
    EXPECT_EQ(fake_kelv_host()->record.loads, fake_kelv_host()->record.unloads);
    EXPECT_TRUE(broken->GetHeld().empty());
    EXPECT_EQ(broken->GetDLL(), nullptr);

    // A second job on the same fake gets through only if the failed one gave back both the RIP and
    // the library.
    VirtualLog next;
    auto job = NewJob(next);
    const std::string ok = Run(*job, next);
    EXPECT_EQ(job->GetStatus(), Plugin::kOk) << ok;
}

TEST_F(PluginRIPTest, MissingStartUpFilesFailTheJobWithTheirMessage) {
    // Made without the start-up files. It has to live until Run returns, because the job looks for
    // them during the run.
    jobs_test::KelvFolder bare(FAKE_KELV, false);
    VirtualLog log;
    auto job = NewJob(log);
    const std::string text = Run(*job, log);
    EXPECT_EQ(job->GetStatus(), Plugin::kFailed);
    EXPECT_TRUE(Has(text, "The required RIP library file '")) << text;
    EXPECT_TRUE(Has(text, "RIP failed."));
}

TEST_F(PluginRIPTest, UnloadableLibraryDoesNotStartTheJob) {
    tess_test::TempDir empty;
    KelvDLL::SetProgramFolder(empty.path());
    VirtualLog log;
    auto job = NewJob(log);
    ASSERT_TRUE(job->TryAcquireResources());
    ErrStack errors;
    // Loading happens within Process itself, so the failure comes back as -1 and there is no
    // finish to wait for. Run, which expects 0, does not fit here.
    EXPECT_EQ(job->Process(&errors, &monitor), -1);
    // The program folder is a static setting of KelvDLL. It is put back before the next ASSERT,
    // which could leave the test early.
    KelvDLL::SetProgramFolder(folder.path());
    // Entries are added from the inside out: the last is from Process, the one before it from
    // Process_LoadDLL, and at least one more below them tells the cause.
    ASSERT_GE(errors.GetCount(), 3);
    EXPECT_STREQ(errors.GetEntry(errors.GetCount() - 1).GetText(), "[PluginRIP::Process] RIP DLL couldn't be loaded.");
    EXPECT_EQ(std::string(errors.GetEntry(errors.GetCount() - 2).GetText()),
              "[PluginRIP::Process_LoadDLL] RIP DLL couldn't be loaded.");
    // No worker runs that could finish the job, so the test itself lets go of what
    // TryAcquireResources took.
    job->ReleaseAll();
}

TEST_F(PluginRIPTest, StateNamesAndPreflightTexts) {
    // 0 and 12 lie just outside the named states 1 and 11 and get the placeholder.
    const std::pair<int, const char*> states[] = {{1, "Initializing"}, {4, "Interpreting"}, {6, "Flushing"},
                                                  {11, "Terminated"},  {0, "???"},          {12, "???"}};
    for (const auto& [state, name] : states) EXPECT_EQ(PluginRIP::StateName(state), name);
    EXPECT_EQ(PluginRIP::PreflightErrorText(6), "Reject condition encountered: Lab colors");
    EXPECT_EQ(PluginRIP::PreflightErrorText(13), "Preflight Error: JBIG2 compression detected");
    // 5 has no text of its own and falls back to the general one.
    EXPECT_EQ(PluginRIP::PreflightErrorText(5), "Reject condition encountered: unspecified problem");
}

}  // namespace
