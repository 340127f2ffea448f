// The corpus files ripped through the host tool agree with Ghostscript's own
// contone separation device (tiffsep, non-managed colour) at the same
// resolution, compared as unscreened 8-bit ink coverage per plate. tiffsep gives
// every spot colour of the page a plate of its own, so the file is ripped with
// those spots as plates too and each of them is compared as well; ripped
// without them, a spot would go into the process plates through its alternate.
// Every page is compared, and the figures of each page and plate are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr double kDpi = 300;
const char* const kPlates[] = {"Cyan", "Magenta", "Yellow", "Black"};

using rip_test::Plane;
using rip_test::ReadPlane;

int Shell(const std::string& command) { return std::system(command.c_str()); }

// How far one plate of ours is from Ghostscript's.
struct Agreement {
    double mean_difference = 1;  // mean absolute ink difference, 0..1
    double close_share = 0;      // share of pixels within 10 %
};

// Sizes may differ by a rounded pixel; the common part is compared.
Agreement Compare(const Plane& mine, const Plane& ref) {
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
    const double pixels = std::max(1.0, double(w) * h);
    return {total / pixels / 255.0, double(close) / pixels};
}

// Ghostscript's plates of page `page` (1-based), "ref<page>(Name).tif".
std::string RefPlate(const tess_test::TempDir& dir, int page, const std::string& plate) {
    return dir.file("ref" + std::to_string(page) + "(" + plate + ").tif");
}

// Our page `page`: the first page is the name itself, later ones get "-<page>".
std::string OurPage(const tess_test::TempDir& dir, int page) {
    return dir.file(page == 1 ? "ours.tif" : "ours-" + std::to_string(page) + ".tif");
}

class RipCorpusTest : public ::testing::TestWithParam<const char*> {};

std::string NameOf(const ::testing::TestParamInfo<const char*>& info) {
    const std::string name = info.param;
    return name.substr(0, name.find('.'));
}

TEST_P(RipCorpusTest, PlatesAgreeWithGhostscriptsSeparations) {
    const std::string file = GetParam();
    const std::string input = tess_test::CorpusFile(file);
    tess_test::TempDir dir;
    const std::string dpi = std::to_string(int(kDpi));
    const bool eps = file.find(".eps") != std::string::npos;
    const bool pdf = file.find(".pdf") != std::string::npos;
    // A PDF page keeps its own media box in both renderings.
    const std::string media = eps ? " -dEPSCrop" : pdf ? "" : " -sPAPERSIZE=letter";
    ASSERT_EQ(Shell("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=tiffsep -dUseFastColor -r" + dpi + media +
                    " -sOutputFile=" + dir.file("ref%d.tif") + " " + input),
              0);
    // The plates Ghostscript wrote on any page: the process ones, then its spots by name.
    std::vector<std::string> plates(std::begin(kPlates), std::end(kPlates)), spots;
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        const size_t open = name.find('(');
        if (name.rfind("ref", 0) != 0 || open == std::string::npos || name.size() < open + 6 ||
            name.compare(name.size() - 5, 5, ").tif") != 0)
            continue;
        pages = std::max(pages, std::atoi(name.c_str() + 3));
        const std::string plate = name.substr(open + 1, name.size() - open - 6);
        if (std::find(plates.begin(), plates.end(), plate) == plates.end() &&
            std::find(spots.begin(), spots.end(), plate) == spots.end())
            spots.push_back(plate);
    }
    ASSERT_GT(pages, 0);
    std::sort(spots.begin(), spots.end());
    plates.insert(plates.end(), spots.begin(), spots.end());
    ASSERT_EQ(rip_test::Rip(input, kDpi, spots, dir.file("ours.tif"), dir.file("riptool.log")), 0);
    EXPECT_FALSE(std::filesystem::exists(OurPage(dir, pages + 1))) << "more pages than Ghostscript's " << pages;
    for (int page = 1; page <= pages; ++page) {
        for (size_t p = 0; p < plates.size(); ++p) {
            const std::string ref_plate = RefPlate(dir, page, plates[p]);
            if (!std::filesystem::exists(ref_plate)) continue;  // a spot another page uses
            const std::string where = file + " page " + std::to_string(page) + " " + plates[p];
            Plane mine, ref;
            ASSERT_TRUE(ReadPlane(OurPage(dir, page), int(p), false, &mine)) << where;
            ASSERT_TRUE(ReadPlane(ref_plate, 0, true, &ref)) << where;
            EXPECT_LE(std::abs(mine.width - ref.width), 1) << where;
            EXPECT_LE(std::abs(mine.height - ref.height), 1) << where;
            const Agreement a = Compare(mine, ref);
            std::printf("[ FIGURES  ] %s: mean difference %.2f %%, %.2f %% of pixels within 10 %%\n", where.c_str(),
                        a.mean_difference * 100, a.close_share * 100);
            EXPECT_LE(a.mean_difference, 0.02) << where << ": mean absolute difference";
            EXPECT_GE(a.close_share, 0.97) << where << ": pixels within 10 %";
        }
    }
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

// A file added to the corpus is compared too.
TEST(RipCorpusList, EveryCorpusFileIsCompared) {
    for (const auto& entry : std::filesystem::directory_iterator(tess_test::CorpusDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "README.md") continue;
        EXPECT_NE(std::find(std::begin(kCorpusFiles), std::end(kCorpusFiles), name), std::end(kCorpusFiles)) << name;
    }
}

}  // namespace
