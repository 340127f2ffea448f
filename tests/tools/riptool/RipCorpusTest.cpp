// The corpus files ripped through the host tool agree with Ghostscript's own
// contone separation device (tiffsep, non-managed colour) at the same
// resolution, compared as unscreened 8-bit ink coverage per plate.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kDpi = 300;
const char* const kPlates[] = {"Cyan", "Magenta", "Yellow", "Black"};

// One 8-bit plane: ink from 0 (none) to 255 (full).
struct Plane {
    int width = 0, height = 0;
    std::vector<uint8_t> ink;
};

// Sample `sample` of a separate-planes TIFF, or the only sample of a gray one;
// a plane stored as light (min-is-black gray) is turned into ink.
bool ReadPlane(const std::string& path, int sample, bool light_is_min_black, Plane* plane) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return false;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, photometric = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool invert = light_is_min_black && photometric == PHOTOMETRIC_MINISBLACK;
    plane->width = int(w);
    plane->height = int(h);
    plane->ink.assign(size_t(w) * h, 0);
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
    bool ok = bits == 8;
    for (uint32_t y = 0; ok && y < h; ++y) {
        ok = TIFFReadScanline(tif, line.data(), y, uint16_t(sample)) >= 0;
        for (uint32_t x = 0; ok && x < w; ++x) plane->ink[size_t(y) * w + x] = invert ? 255 - line[x] : line[x];
    }
    TIFFClose(tif);
    return ok;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

class RipCorpusTest : public ::testing::TestWithParam<const char*> {};

std::string NameOf(const ::testing::TestParamInfo<const char*>& info) {
    const std::string name = info.param;
    return name.substr(0, name.find('.'));
}

TEST_P(RipCorpusTest, PlatesAgreeWithGhostscriptsSeparations) {
    const std::string input = tess_test::CorpusFile(GetParam());
    tess_test::TempDir dir;
    const std::string ours = dir.file("ours.tif");
    const std::string dpi = std::to_string(int(kDpi));
    ASSERT_EQ(Shell(std::string(RIPTOOL) + " --lib " + KELV3NT_PATH + " --libdir " + KELV_LIBDIR + " --dpi " + dpi +
                  " --bits 8 --out " + ours + " " + input + " 2>" + dir.file("riptool.log")),
              0);
    const bool eps = std::string(GetParam()).find(".eps") != std::string::npos;
    ASSERT_EQ(Shell("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=tiffsep -dUseFastColor -r" + dpi +
                  (eps ? " -dEPSCrop" : " -sPAPERSIZE=letter") + " -sOutputFile=" + dir.file("ref.tif") + " " + input),
              0);
    for (int p = 0; p < 4; ++p) {
        Plane mine, ref;
        ASSERT_TRUE(ReadPlane(ours, p, false, &mine)) << kPlates[p];
        ASSERT_TRUE(ReadPlane(dir.file(std::string("ref(") + kPlates[p] + ").tif"), 0, true, &ref)) << kPlates[p];
        // Sizes may differ by a rounded pixel; compare the common part.
        EXPECT_LE(std::abs(mine.width - ref.width), 1);
        EXPECT_LE(std::abs(mine.height - ref.height), 1);
        const int w = std::min(mine.width, ref.width), h = std::min(mine.height, ref.height);
        double total = 0;
        size_t close = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int d = std::abs(int(mine.ink[size_t(y) * size_t(mine.width) + size_t(x)]) -
                                       int(ref.ink[size_t(y) * size_t(ref.width) + size_t(x)]));
                total += d;
                close += d <= 25 ? 1 : 0;
            }
        }
        const double pixels = double(w) * h;
        EXPECT_LE(total / pixels / 255.0, 0.02) << kPlates[p] << ": mean absolute difference";
        EXPECT_GE(double(close) / pixels, 0.97) << kPlates[p] << ": pixels within 10 %";
    }
}

// escher.ps and spots.ps wait for text (glyph outlines) and images in the page front end.
INSTANTIATE_TEST_SUITE_P(Corpus, RipCorpusTest, ::testing::Values("tiger.eps", "golfer.eps", "colorcir.ps"), NameOf);
INSTANTIATE_TEST_SUITE_P(DISABLED_CorpusWithText, RipCorpusTest, ::testing::Values("escher.ps", "spots.ps"),
                         NameOf);

}  // namespace
