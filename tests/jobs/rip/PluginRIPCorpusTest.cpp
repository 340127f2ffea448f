// The whole RIP job on the real libkelv3nt.so, from a file name to ripped raster files: every
// corpus file gives plates that agree with Ghostscript's own contone separations (tiffsep,
// non-managed colour) at the same resolution, its spot colours included, page by page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/VirtualLog.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/Corpus.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

// Used for Ghostscript and for the job alike, so the two sets of plates can be compared pixel by
// pixel.
constexpr int kDpi = 300;
const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};

// The status stays -1 when RunJob gives up early, so a job that never ran to its end can't pass
// for a good one.
struct JobResult {
    int status = -1;
    std::string log;
    std::vector<std::string> outputs;
};

// The job as the queue runs it: options, input, output name, the monitor's channel.
JobResult RunJob(const std::string& input, const std::vector<std::string>& plates, const tess_test::TempDir& temp) {
    jobs_test::TestMonitor monitor;
    jobs_test::TestRIPPlugin job;
    JobResult result;
    if (job.SetUpAsNew() != 0) return result;
    job.GetPrefs().SetString("temp", temp.path());
    QBXOptsDb& options = job.GetJobOptions();
    std::string names, handling;
    for (const std::string& plate : plates) {
        // Builds two comma-separated lists of equal length, one handling per plate: Cyan and
        // Magenta give "Cyan,Magenta" and "as-is,as-is". The order of the names is the order in
        // which the planes are read back later.
        names += (names.empty() ? "" : ",") + plate;
        handling += std::string(handling.empty() ? "" : ",") + "as-is";
    }
    options.SetString("chanOutChannelName", names);
    options.SetString("chanInChannelName", names);
    options.SetString("chanHandling", handling);
    // Unscreened 8-bit plates, one plane each, to compare with contone separations.
    options.SetString("rasterBitDepth", "8bit");
    options.SetBool("chanConvertHasSpots", true);
    options.SetString("rasterResolution", std::to_string(kDpi) + "dpi");
    options.SetString("rasterResolutionX", std::to_string(kDpi) + "dpi");
    options.SetString("rasterResolutionY", std::to_string(kDpi) + "dpi");
    options.SetString("tiffCompression", "none");
    job.SetInputFile(input.c_str());
    job.MakeOutputName(temp.file("out.ps").c_str());
    VirtualLog log;
    if (log.Create(nullptr, temp.path().c_str()) != 0) return result;
    job.SetJobLog(&log);
    if (!job.TryAcquireResources()) return result;
    ErrStack errors;
    if (job.Process(&errors, &monitor) != 0) return result;
    // The status, the log and the outputs are read only after the monitor has seen the job finish.
    if (!monitor.PumpUntilFinished(1, 300000)) return result;
    // Closing with ReadBack::Yes comes before GetReadBackText, which supplies the text for the
    // failure messages.
    log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    result.status = job.GetStatus();
    result.log = log.GetReadBackText();
    // The list's order is kept, because the test takes the entry at page - 1 as that page's file.
    for (Plugin::PIFile* file = job.GetOutputFiles(); file; file = static_cast<Plugin::PIFile*>(file->GetNext()))
        result.outputs.push_back(file->GetPath());
    return result;
}

class PluginRIPCorpus : public ::testing::TestWithParam<const char*> {};

// Ghostscript runs first, since its output files tell which spot plates and how many pages the job
// must give. The job then runs with those plates, and its planes are compared with the reference
// files page by page.
TEST_P(PluginRIPCorpus, RipsIntoPlatesThatAgreeWithGhostscriptsSeparations) {
    const std::string file = GetParam();
    const std::string input = tess_test::CorpusFile(file);
    jobs_test::KelvFolder folder(KELV3NT_PATH, true, KELV3NT_FOLDER);
    tess_test::TempDir temp, ref;
    const bool eps = file.find(".eps") != std::string::npos, pdf = file.find(".pdf") != std::string::npos;
    // An EPS is cropped to its bounding box and a PDF brings its own page size. Other PostScript
    // gets US Letter, for files that set no size themselves.
    const std::string media = eps ? " -dEPSCrop" : pdf ? "" : " -sPAPERSIZE=letter";
    ASSERT_EQ(std::system(("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=tiffsep -dUseFastColor -r" + std::to_string(kDpi) +
                           media + " -sOutputFile=" + ref.file("ref%d.tif") + " " + input)
                              .c_str()),
              0);
    // Ghostscript's plates: the process ones, then its spots by name.
    std::vector<std::string> plates(std::begin(kProcess), std::end(kProcess)), spots;
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ref.path())) {
        const std::string name = entry.path().filename().string();
        // Plates are named like "ref1(Cyan).tif"; the composite "ref1.tif" has no bracket and is
        // skipped.
        const size_t open = name.find('(');
        if (open == std::string::npos || name.size() < open + 6) continue;
        // The number starts after "ref" and atoi stops at the bracket; the highest one found is
        // the page count.
        pages = std::max(pages, std::atoi(name.c_str() + 3));
        // The 6 is the opening bracket plus the five characters of ").tif". For "ref1(Cyan).tif"
        // the length is 14 and the bracket is at 4, which leaves 4 characters: "Cyan".
        const std::string plate = name.substr(open + 1, name.size() - open - 6);
        if (std::find(plates.begin(), plates.end(), plate) == plates.end() &&
            std::find(spots.begin(), spots.end(), plate) == spots.end())
            spots.push_back(plate);
    }
    // Without a page the comparison loop would do nothing and the test would pass.
    ASSERT_GT(pages, 0);
    // Directory order is unspecified; sorting gives the spots the same plane numbers in every run.
    std::sort(spots.begin(), spots.end());
    plates.insert(plates.end(), spots.begin(), spots.end());

    const JobResult job = RunJob(input, plates, temp);
    ASSERT_EQ(job.status, Plugin::kOk) << job.log;
    ASSERT_EQ(int(job.outputs.size()), pages) << job.log;
    for (int page = 1; page <= pages; ++page) {
        for (size_t p = 0; p < plates.size(); ++p) {
            const std::string refPlate = ref.file("ref" + std::to_string(page) + "(" + plates[p] + ").tif");
            // A plate found on one page need not have a file for another; such a pair is not
            // compared.
            if (!std::filesystem::exists(refPlate)) continue;
            const std::string where = file + " page " + std::to_string(page) + " " + plates[p];
            rip_test::Plane mine, theirs;
            // Plane p of the job's file belongs to plates[p], because the plates were passed to
            // the job in this order.
            ASSERT_TRUE(rip_test::ReadPlane(job.outputs[size_t(page - 1)], int(p), false, &mine)) << where;
            ASSERT_TRUE(rip_test::ReadPlane(refPlate, 0, true, &theirs)) << where;
            // One pixel is allowed, as the two renderers may round a fractional page size
            // differently.
            EXPECT_LE(std::abs(mine.width - theirs.width), 1) << where;
            EXPECT_LE(std::abs(mine.height - theirs.height), 1) << where;
            const rip_test::Agreement a = rip_test::Compare(mine, theirs);
            std::printf("[ FIGURES  ] %s: mean difference %.2f %%, %.2f %% of pixels within 10 %%\n", where.c_str(),
                        a.mean_difference * 100, a.close_share * 100);
            // Both figures are fractions of 1: the mean may differ by up to 2 %, and at least 97 %
            // of the pixels must be close.
            EXPECT_LE(a.mean_difference, 0.02) << where;
            EXPECT_GE(a.close_share, 0.97) << where;
        }
    }
}

const char* const kCorpusFiles[] = {
    "tiger.eps", "golfer.eps", "colorcir.ps", "spots.ps", "escher.ps", "text_graphic_image.pdf", "annots.pdf"};
INSTANTIATE_TEST_SUITE_P(Corpus, PluginRIPCorpus, ::testing::ValuesIn(kCorpusFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "tiger.eps" becomes "tiger". Names must also be unique: two files
                             // that differ only in their extension would clash.
                             const std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// Catches a file that was added to the corpus folder but not to the list above, which would
// otherwise go untested without notice.
TEST(PluginRIPCorpusList, EveryCorpusFileIsRipped) {
    for (const auto& entry : std::filesystem::directory_iterator(tess_test::CorpusDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "README.md") continue;
        EXPECT_NE(std::find(std::begin(kCorpusFiles), std::end(kCorpusFiles), name), std::end(kCorpusFiles)) << name;
    }
}

// A job may read its own input as a PDF, and no other file: PostScript that opens another PDF of
// the corpus fails the job.
TEST(PluginRIPCorpusSafety, APdfOtherThanTheJobsInputIsRefused) {
    jobs_test::KelvFolder folder(KELV3NT_PATH, true, KELV3NT_FOLDER);
    tess_test::TempDir temp;
    const std::string input = temp.file("opener.ps");
    // The file draws and shows a page after the PDF is opened, so if the opening were let through,
    // the job would have a page to output.
    std::ofstream(input) << "%!PS-Adobe-3.0\n%%EndComments\n(%os%" << tess_test::CorpusFile("annots.pdf")
                         << ") () cvn PDFfile pop\n0 0 72 72 rectfill showpage\n";
    const JobResult job = RunJob(input, {"Cyan", "Magenta", "Yellow", "Black"}, temp);
    EXPECT_EQ(job.status, Plugin::kFailed) << job.log;
    // The log must name the refusal; a job that failed for some other reason doesn't count.
    EXPECT_NE(job.log.find("invalidfileaccess"), std::string::npos) << job.log;
}

}  // namespace
