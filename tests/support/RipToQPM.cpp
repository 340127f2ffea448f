/*
 * Runs a RIP job in the test's process and reports the raster file it wrote. RipToQPM sets the
 * options, gives the job its log, acquires the resources, starts the job and waits for it to
 * finish, in that order. RasterFileFor calls it only for input that is not already a raster file.
 */
#include "tests/support/RipToQPM.h"

#include "core/base/ErrStack.h"
#include "core/base/VirtualLog.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/Corpus.h"

namespace viewer_test {

bool RipToQPM(const std::string& library, const std::string& folder, const std::string& input, int dpi,
              std::string& output, const std::string& temp, std::string& log) {
    jobs_test::KelvFolder program(library, true, folder);
    jobs_test::TestMonitor monitor;
    jobs_test::TestRIPPlugin job;
    if (job.SetUpAsNew() != 0) return (log = "the job could not be set up", false);
    QBXOptsDb& options = job.GetJobOptions();
    options.SetString("rasterBitDepth", "1bit");
    // All three keys get the same text, "600dpi" for a dpi of 600, so both axes agree.
    for (const char* key : {"rasterResolution", "rasterResolutionX", "rasterResolutionY"})
        options.SetString(key, (std::to_string(dpi) + "dpi").c_str());
    options.SetString("outputFile", output.c_str());
    options.SetString("temp", temp.c_str());
    job.GetPrefs().SetString("temp", temp);
    job.SetInputFile(input.c_str());
    VirtualLog jobLog;
    if (jobLog.Create(nullptr, temp.c_str()) != 0) return (log = "no job log", false);
    job.SetJobLog(&jobLog);
    if (!job.TryAcquireResources()) return (log = "the RIP is taken", false);
    ErrStack errors;
    if (job.Process(&errors, &monitor) != 0) return (log = errors.Format("\n"), false);
    const bool finished = monitor.PumpUntilFinished(1, 300000);
    // Closed with read-back before the text is fetched on the next line. The log is filled on
    // success as well as on failure.
    jobLog.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    log = jobLog.GetReadBackText();
    // Finishing in time is not enough: the job must also report kOk and have output files. On
    // false, log already holds the job's own text.
    if (!finished || job.GetStatus() != Plugin::kOk || !job.GetOutputFiles()) return false;
    // The path comes from the job and replaces the one asked for, so callers must use output as it
    // is afterwards.
    output = job.GetOutputFiles()->GetPath();
    return true;
}

bool RasterFileFor(const std::string& library, const std::string& folder, const std::string& file, int dpi,
                   const std::string& temp, std::string& path, std::string& log) {
    const std::string qpm = ".qpm";
    // The size test keeps the subtraction from wrapping below zero for short names. "a.qpm" is
    // compared from position 1; a bare ".qpm" does not count as a raster file, nor does ".QPM".
    if (file.size() > qpm.size() && file.compare(file.size() - qpm.size(), qpm.size(), qpm) == 0) {
        path = file;
        return true;
    }
    path = temp + "/page.qpm";
    // A name without a slash is looked up in the corpus, so a file in the working directory has to
    // be given as "./name".
    const std::string input = file.find('/') == std::string::npos ? tess_test::CorpusFile(file) : file;
    if (RipToQPM(library, folder, input, dpi, path, temp, log)) return true;
    log = "the rip failed:\n" + log;
    return false;
}

}  // namespace viewer_test
