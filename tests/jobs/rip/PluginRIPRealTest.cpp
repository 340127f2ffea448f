// A RIP job on the real libkelv3nt.so: tiger.eps gives the plates the host tool gives.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/VirtualLog.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/Corpus.h"
#include "tests/support/TiffPlanes.h"

namespace {

using TiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// Every plane of a separated TIFF, unpacked from its strips.
std::vector<std::vector<uint8_t>> Planes(const std::string& path, uint32_t* width, uint32_t* height) {
    tess_test::TiffPlanes tiff;
    // On a failed read the result is empty and width and height keep the caller's values, so
    // callers check the number of planes before they index into it.
    if (!tiff.Read(path)) return {};
    *width = tiff.width;
    *height = tiff.height;
    return tiff.planes;
}

// The tool's plates are the reference and the job's must equal them bit for bit. The job is given
// a bit depth but no resolution, so its default has to match the tool's 300 dpi or the sizes below
// differ.
TEST(PluginRIPReal, TigerGivesThePlatesOfTheHostTool) {
    const std::string input = tess_test::CorpusFile("tiger.eps");
    if (!std::ifstream(input)) GTEST_SKIP() << "no tiger.eps in the corpus";
    jobs_test::KelvFolder folder(KELV3NT_PATH, true, KELV3NT_FOLDER);
    tess_test::TempDir temp;

    const std::string reference = temp.file("reference.tif");
    const std::string command = std::string(RIPTOOL) + " --lib " + KELV3NT_PATH + " --libdir " + KELV3NT_FOLDER +
                                " --dpi 300 --bits 1 --out " + reference + " " + input + " 2>" +
                                temp.file("riptool.log");
    ASSERT_EQ(std::system(command.c_str()), 0);

    jobs_test::TestMonitor monitor;
    jobs_test::TestRIPPlugin job;
    ASSERT_EQ(job.SetUpAsNew(), 0);
    job.GetJobOptions().SetString("rasterBitDepth", "1bit");
    job.GetJobOptions().SetString("outputFile", temp.file("tiger.qpm").c_str());
    job.GetJobOptions().SetString("temp", temp.path().c_str());
    job.GetPrefs().SetString("temp", temp.path());
    job.SetInputFile(input.c_str());
    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, temp.path().c_str()), 0);
    job.SetJobLog(&log);
    ASSERT_TRUE(job.TryAcquireResources());
    ErrStack errors;
    ASSERT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
    // A zero from Process does not mean that the job is done. The finish comes through the
    // monitor, so the status, log and output files are looked at only after this.
    ASSERT_TRUE(monitor.PumpUntilFinished(1, 120000));
    // Closing with read-back comes before the status check because the assertions below print the
    // log's text when they fail.
    log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    ASSERT_EQ(job.GetStatus(), Plugin::kOk) << log.GetReadBackText();
    EXPECT_NE(log.GetReadBackText().find("1 page generated."), std::string::npos) << log.GetReadBackText();
    ASSERT_NE(job.GetOutputFiles(), nullptr);

    uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const auto ours = Planes(job.GetOutputFiles()->GetPath(), &w1, &h1);
    const auto theirs = Planes(reference, &w2, &h2);
    // Both counts are fatal checks: the loop below indexes four planes in each list, and a file
    // that could not be read gives none.
    ASSERT_EQ(ours.size(), 4u);
    ASSERT_EQ(theirs.size(), 4u);
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    // Comparing inside EXPECT_TRUE keeps a failure to the plate's number instead of a dump of two
    // whole bitmaps.
    for (size_t p = 0; p < 4; ++p) EXPECT_TRUE(ours[p] == theirs[p]) << "plate " << p;
    TiffPtr tif(TIFFOpen(job.GetOutputFiles()->GetPath().c_str(), "r"), TIFFClose);
    // The planes say nothing of the ink set, so the tag is read from the file itself. Zero is not
    // INKSET_CMYK, so a file without the tag fails too.
    uint16_t inkset = 0;
    TIFFGetField(tif.get(), TIFFTAG_INKSET, &inkset);
    EXPECT_EQ(inkset, INKSET_CMYK);
}

// A page of 6 by 3 squares of 16 points: a bar along its top edge and a square under the bar's
// left end. Rotation turns the page counter-clockwise as it lies, after mirroring it left to
// right: the orientation picture of the General page shows the letter F so, and the page device's
// Orientation 1 is the same turn.
const char* const kMarkedPage = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 96 48
%%EndComments
0 setgray 0 32 96 16 rectfill 0 16 16 16 rectfill
showpage
)";

// The black plate seen in 16-point squares: '#' where at least half is inked, '.' where almost
// nothing is, '?' between; one text per row.
std::vector<std::string> Squares(const std::vector<uint8_t>& plane, uint32_t width, uint32_t height, double pixels) {
    // Rows are padded to whole bytes: 96 pixels take 12 bytes, 97 would take 13.
    const size_t line = (width + 7) / 8;
    std::vector<std::string> rows;
    // A square counts only if its middle lies on the plane, so a few stray pixels at an edge add
    // no row. With a height of 50 and squares of 16 the tops are 0, 16 and 32; 48 is left out
    // because 48 + 8 is not below 50.
    for (int top = 0; top + pixels / 2 < height; top += int(pixels + 0.5)) {
        std::string row;
        for (int left = 0; left + pixels / 2 < width; left += int(pixels + 0.5)) {
            long inked = 0, all = 0;
            // The highest bit of a byte is its leftmost pixel: x = 10 is read from byte 1 shifted
            // right by 5. The limits clip a square that runs over the edge.
            for (uint32_t y = top; y < std::min<uint32_t>(height, uint32_t(top + pixels)); ++y)
                for (uint32_t x = left; x < std::min<uint32_t>(width, uint32_t(left + pixels)); ++x, ++all)
                    inked += (plane[y * line + x / 8] >> (7 - x % 8)) & 1;
            // Of the 256 pixels of a full square, 128 or more give '#', 25 or fewer give '.', and
            // 26 to 127 give '?', which no expected picture contains.
            row += inked * 2 >= all ? '#' : inked * 10 < all ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(PluginRIPReal, RotationTurnsThePageCounterClockwiseAfterMirroringIt) {
    jobs_test::KelvFolder folder(KELV3NT_PATH, true, KELV3NT_FOLDER);
    tess_test::TempDir temp;
    const std::string input = temp.file("marked.eps");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a job opens it.
    std::ofstream(input) << kMarkedPage;
    const struct {
        int rotate;
        bool mirror;
        // Rows run from top to bottom. At 90 degrees the bar along the top becomes the left column
        // and the square under its left end lands in the bottom row, "##."; mirrored first, the
        // square sits under the right end and lands in the top row.
        std::vector<std::string> squares;
    } cases[] = {
        {0, false, {"######", "#.....", "......"}},   {90, false, {"#..", "#..", "#..", "#..", "#..", "##."}},
        {180, false, {"......", ".....#", "######"}}, {270, false, {".##", "..#", "..#", "..#", "..#", "..#"}},
        {0, true, {"######", ".....#", "......"}},    {90, true, {"##.", "#..", "#..", "#..", "#..", "#.."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("rotate " + std::to_string(c.rotate) + (c.mirror ? ", mirrored" : ""));
        jobs_test::TestMonitor monitor;
        jobs_test::TestRIPPlugin job;
        ASSERT_EQ(job.SetUpAsNew(), 0);
        // Angle and mirroring are both in the name, as in marked90m.qpm, so no case reads the
        // output of another.
        const std::string output = temp.file("marked" + std::to_string(c.rotate) + (c.mirror ? "m" : "") + ".qpm");
        job.GetJobOptions().SetString("rasterBitDepth", "1bit");
        // At 72 dpi a point is a pixel, which is why Squares is called with 16 for squares of 16
        // points.
        job.GetJobOptions().SetString("rasterResolution", "72dpi");
        job.GetJobOptions().SetString("rasterResolutionX", "72dpi");
        job.GetJobOptions().SetString("rasterResolutionY", "72dpi");
        job.GetJobOptions().SetInt("layRotate", c.rotate);
        job.GetJobOptions().SetBool("layMirror", c.mirror);
        job.GetJobOptions().SetString("outputFile", output.c_str());
        job.GetJobOptions().SetString("temp", temp.path().c_str());
        job.GetPrefs().SetString("temp", temp.path());
        job.SetInputFile(input.c_str());
        VirtualLog log;
        ASSERT_EQ(log.Create(nullptr, temp.path().c_str()), 0);
        job.SetJobLog(&log);
        ASSERT_TRUE(job.TryAcquireResources());
        ErrStack errors;
        ASSERT_EQ(job.Process(&errors, &monitor), 0) << errors.Format("\n");
        ASSERT_TRUE(monitor.PumpUntilFinished(1, 120000));
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        ASSERT_EQ(job.GetStatus(), Plugin::kOk) << log.GetReadBackText();
        ASSERT_NE(job.GetOutputFiles(), nullptr);
        uint32_t width = 0, height = 0;
        const auto planes = Planes(job.GetOutputFiles()->GetPath(), &width, &height);
        ASSERT_EQ(planes.size(), 4u);
        // A quarter turn swaps the sides, so the 96-pixel side is the height at 90 and 270 and the
        // width at 0 and 180.
        EXPECT_EQ(c.rotate % 180 ? height : width, 96u);
        EXPECT_EQ(Squares(planes[3], width, height, 16), c.squares);
    }
}

}  // namespace
