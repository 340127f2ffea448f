// The corpus files ripped through the host tool agree with Ghostscript's own
// contone separation device (tiffsep, non-managed colour) at the same
// resolution, compared as unscreened 8-bit ink coverage per plate. tiffsep gives
// every spot colour of the page a plate of its own, so the file is ripped with
// those spots as plates too and each of them is compared as well; ripped
// without them, a spot would go into the process plates through its alternate.
// Every page is compared, and the figures of each page and plate are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr double kDpi = 300;
const char* const kPlates[] = {"Cyan", "Magenta", "Yellow", "Black"};

using rip_test::Plane;
using rip_test::ReadPlane;

class RipCorpusTest : public ::testing::TestWithParam<const char*> {};

std::string NameOf(const ::testing::TestParamInfo<const char*>& info) {
    const std::string name = info.param;
    return name.substr(0, name.find('.'));
}

TEST_P(RipCorpusTest, PlatesAgreeWithGhostscriptsSeparations) {
    const std::string file = GetParam();
    tess_test::TempDir dir;
    rip_test::ExpectAgreesWithGhostscript(file, tess_test::CorpusFile(file), kDpi, dir.path());
}

// The whole-page device renders through the same engine as the banded one: its
// composite CMYK page carries the banded device's four plates.
TEST(RipPageDeviceTest, TheWholePageDeviceGivesTheBandedDevicesPlates) {
    const std::string input = tess_test::CorpusFile("golfer.eps");
    tess_test::TempDir dir;
    ASSERT_EQ(rip_test::Rip(input, 150, {}, dir.file("band.tif"), dir.file("band.log")), 0);
    ASSERT_EQ(rip_test::Rip(input, 150, {}, dir.file("page.tif"), dir.file("page.log"), "--device page"), 0);
    for (int p = 0; p < 4; ++p) {
        Plane band, page;
        ASSERT_TRUE(ReadPlane(dir.file("band.tif"), p, false, &band)) << kPlates[p];
        ASSERT_TRUE(ReadPlane(dir.file("page.tif"), p, false, &page)) << kPlates[p];
        EXPECT_EQ(page.width, band.width);
        EXPECT_EQ(page.height, band.height);
        EXPECT_TRUE(page.ink == band.ink) << kPlates[p];
    }
    Plane black;
    ASSERT_TRUE(ReadPlane(dir.file("page.tif"), 3, false, &black));
    EXPECT_GT(std::count_if(black.ink.begin(), black.ink.end(), [](uint8_t v) { return v > 128; }), 10000);
}

const char* const kCorpusFiles[] = {
    "tiger.eps", "golfer.eps", "colorcir.ps", "spots.ps", "escher.ps", "text_graphic_image.pdf", "annots.pdf"};
INSTANTIATE_TEST_SUITE_P(Corpus, RipCorpusTest, ::testing::ValuesIn(kCorpusFiles), NameOf);

// Bands rendered on several threads, and bands of any height, give the plates
// a single thread gives with the default band memory, byte for byte: every
// corpus file, 1-bit, 8-bit and colors-fill, whose error diffusion runs on
// across the bands an image spans. Small band memory makes many bands even at this
// resolution (from a few lines to a few dozen).
class RipBandWorkersTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RipBandWorkersTest, PlatesAreTheSameWhateverTheWorkersAndTheBandSize) {
    struct Setting {
        int workers, bandsize;
    };
    const Setting kSettings[] = {{1, 20000}, {4, 20000}, {3, 200000}, {8, 0}};
    tess_test::TempDir dir;
    const std::string input = tess_test::CorpusFile(GetParam());
    for (const char* mode : {"--bits 1", "--bits 8", "--bits 1 --colorsfill --bluenoise 25"}) {
        SCOPED_TRACE(mode);
        const std::string options = mode;
        ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("one.tif"), dir.file("one.log"), options + " --workers 1"), 0);
        const std::string one = tess_test::ReadFileBytes(dir.file("one.tif"));
        for (const Setting& s : kSettings) {
            const std::string these = options + " --workers " + std::to_string(s.workers) +
                                      (s.bandsize > 0 ? " --bandsize " + std::to_string(s.bandsize) : "");
            ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("many.tif"), dir.file("many.log"), these), 0) << these;
            EXPECT_TRUE(tess_test::ReadFileBytes(dir.file("many.tif")) == one) << these;
        }
    }
}
// One case for each corpus file, so that the files rip side by side.
INSTANTIATE_TEST_SUITE_P(Corpus, RipBandWorkersTest, ::testing::ValuesIn(kCorpusFiles), NameOf);

// The print-shop set (bench/print-shop-set.sh, scaled down): an image page whose
// rows spill past the display list's threshold, a page of tigers and pages of
// PostScript and PDF, every page of them the same byte for byte whatever the
// workers and the band size.
class RipPrintShopTest : public ::testing::TestWithParam<const char*> {};

// The files of a rip: the first page's name, then "-2", "-3" ... before ".tif".
std::vector<std::string> PageFiles(const tess_test::TempDir& dir, const std::string& stem) {
    std::vector<std::string> pages;
    for (int page = 1;; ++page) {
        const std::string name = dir.file(stem + (page > 1 ? "-" + std::to_string(page) : "") + ".tif");
        if (!std::filesystem::exists(name)) return pages;
        pages.push_back(tess_test::ReadFileBytes(name));
    }
}

TEST_P(RipPrintShopTest, PlatesAreTheSameWhateverTheWorkersAndTheBandSize) {
    tess_test::TempDir dir;
    const std::string set = dir.file("set");
    const std::string make = "TESS_CORPUS_DIR='" + tess_test::CorpusDir() + "' sh '" PRINT_SHOP_SET "' '" + set +
                             "' small >'" + dir.file("set.log") + "' 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0) << tess_test::ReadFileBytes(dir.file("set.log"));
    const std::string input = set + "/" + GetParam();
    for (const char* mode : {"--bits 1", "--bits 8"}) {
        SCOPED_TRACE(mode);
        const std::string options = mode;
        ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("one.tif"), dir.file("one.log"), options + " --workers 1"), 0);
        const std::vector<std::string> one = PageFiles(dir, "one");
        ASSERT_FALSE(one.empty());
        struct Setting {
            const char *stem, *options;
        };
        for (const Setting& s :
             {Setting{"four", " --workers 4 --bandsize 20000"}, Setting{"three", " --workers 3 --bandsize 300000"}}) {
            ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file(std::string(s.stem) + ".tif"),
                                    dir.file(std::string(s.stem) + ".log"), options + s.options),
                      0)
                << s.options;
            EXPECT_TRUE(PageFiles(dir, s.stem) == one) << s.options;
        }
    }
}
const char* const kPrintShopFiles[] = {"large-image.eps", "tigers.eps", "pages20.ps", "pages20.pdf"};
INSTANTIATE_TEST_SUITE_P(PrintShop, RipPrintShopTest, ::testing::ValuesIn(kPrintShopFiles),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// A file added to the corpus is compared too.
TEST(RipCorpusList, EveryCorpusFileIsCompared) {
    for (const auto& entry : std::filesystem::directory_iterator(tess_test::CorpusDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "README.md") continue;
        EXPECT_NE(std::find(std::begin(kCorpusFiles), std::end(kCorpusFiles), name), std::end(kCorpusFiles)) << name;
    }
}

}  // namespace
