// A RIP job on the real libkelv3nt.so: tiger.eps gives the plates the host tool gives.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "core/base/VirtualLog.h"
#include "tests/jobs/TestPlugin.h"
#include "tests/jobs/rip/KelvFolder.h"
#include "tests/jobs/rip/TestRIPPlugin.h"
#include "tests/support/Corpus.h"

namespace {

using TiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// Every plane of a separated TIFF, unpacked from its strips.
std::vector<std::vector<uint8_t>> Planes(const std::string& path, uint32_t* width, uint32_t* height) {
    TiffPtr tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    std::vector<std::vector<uint8_t>> planes;
    if (!tif) return planes;
    uint16_t samples = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFGetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    const tmsize_t line = TIFFScanlineSize(tif.get());
    for (uint16_t p = 0; p < samples; ++p) {
        std::vector<uint8_t> plane(size_t(line) * *height);
        for (uint32_t y = 0; y < *height; ++y)
            if (TIFFReadScanline(tif.get(), plane.data() + size_t(line) * y, y, p) < 0) return {};
        planes.push_back(std::move(plane));
    }
    return planes;
}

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
    ASSERT_TRUE(monitor.PumpUntilFinished(1, 120000));
    log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
    ASSERT_EQ(job.GetStatus(), Plugin::kOk) << log.GetReadBackText();
    EXPECT_NE(log.GetReadBackText().find("1 page generated."), std::string::npos) << log.GetReadBackText();
    ASSERT_NE(job.GetOutputFiles(), nullptr);

    uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const auto ours = Planes(job.GetOutputFiles()->GetPath(), &w1, &h1);
    const auto theirs = Planes(reference, &w2, &h2);
    ASSERT_EQ(ours.size(), 4u);
    ASSERT_EQ(theirs.size(), 4u);
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
    for (size_t p = 0; p < 4; ++p) EXPECT_TRUE(ours[p] == theirs[p]) << "plate " << p;
    TiffPtr tif(TIFFOpen(job.GetOutputFiles()->GetPath().c_str(), "r"), TIFFClose);
    uint16_t inkset = 0;
    TIFFGetField(tif.get(), TIFFTAG_INKSET, &inkset);
    EXPECT_EQ(inkset, INKSET_CMYK);
}

}  // namespace
