// A corpus page colour managed end to end through the host tool: an sRGB input
// profile and a CMYK output profile made by Little CMS in the test, compared
// with Ghostscript's separations under the same two profiles, and with the
// same page ripped without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/riplib/filters/TestCmykProfile.h"
#include "tests/support/Corpus.h"
#include "tests/support/TempDir.h"
#include "tests/tools/riptool/RipPlates.h"

namespace {

constexpr double kDpi = 300;

TEST(RipColourTest, AManagedPageAgreesWithGhostscriptsManagedSeparations) {
    tess_test::TempDir dir;
    const rip_test::Profiles profiles{dir.file("cmyk.icc"), dir.file("srgb.icc"), dir.file("cmyk.icc")};
    tess_test::SaveSrgbProfile(profiles.rgb_input);
    tess_test::SaveCmykProfile(profiles.output);
    const std::string input = tess_test::CorpusFile("text_graphic_image.pdf");
    // The corpus rule: per plate a mean difference of at most 2 % and 97 % of
    // the pixels within 10 %.
    tess_test::TempDir managed;
    rip_test::ExpectAgreesWithGhostscript("managed", input, kDpi, managed.path(), &profiles);

    // Without the profiles the same page has other plates.
    ASSERT_EQ(rip_test::Rip(input, kDpi, {}, dir.file("plain.tif"), dir.file("plain.log")), 0);
    double largest = 0;
    for (int p = 0; p < 4; ++p) {
        rip_test::Plane mine, plain;
        ASSERT_TRUE(rip_test::ReadPlane(managed.file("ours.tif"), p, false, &mine)) << p;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("plain.tif"), p, false, &plain)) << p;
        largest = std::max(largest, rip_test::Compare(mine, plain).mean_difference);
    }
    std::printf("[ FIGURES  ] managed against unmanaged: largest plate mean difference %.2f %%\n", largest * 100);
    EXPECT_GT(largest, 0.02);
}

// The whole-page device opens the colour engine with the configuration's
// profiles as the banded device does: its composite page carries the managed plates.
TEST(RipColourTest, TheWholePageDeviceIsManagedAsTheBandedOne) {
    tess_test::TempDir dir;
    const std::string rgb = dir.file("srgb.icc"), cmyk = dir.file("cmyk.icc");
    tess_test::SaveSrgbProfile(rgb);
    tess_test::SaveCmykProfile(cmyk);
    const std::string input = tess_test::CorpusFile("tiger.eps");
    const std::string managed = "--iccout '" + cmyk + "' --iccin '" + rgb + "," + cmyk + "'";
    ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("band.tif"), dir.file("band.log"), managed), 0);
    ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("page.tif"), dir.file("page.log"), managed + " --device page"), 0);
    ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("plain.tif"), dir.file("plain.log"), "--device page"), 0);
    bool differs = false;
    for (int p = 0; p < 4; ++p) {
        rip_test::Plane band, page, plain;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("band.tif"), p, false, &band)) << p;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("page.tif"), p, false, &page)) << p;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("plain.tif"), p, false, &plain)) << p;
        EXPECT_TRUE(page.ink == band.ink) << p;
        differs = differs || page.ink != plain.ink;
    }
    EXPECT_TRUE(differs);
}

// Colour management keeps state between calls (its transform cache), so a
// managed page stays on one thread whatever number of band workers is asked for:
// the plates are the same as with one worker (under the sanitizers, no race).
TEST(RipColourTest, AManagedPageAskedForSeveralBandWorkersRipsAsWithOne) {
    tess_test::TempDir dir;
    const std::string rgb = dir.file("srgb.icc"), cmyk = dir.file("cmyk.icc");
    tess_test::SaveSrgbProfile(rgb);
    tess_test::SaveCmykProfile(cmyk);
    const std::string input = tess_test::CorpusFile("text_graphic_image.pdf");
    const std::string managed = "--iccout '" + cmyk + "' --iccin '" + rgb + "," + cmyk + "'";
    ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("one.tif"), dir.file("one.log"), managed + " --workers 1"), 0);
    ASSERT_EQ(rip_test::Rip(input, 100, {}, dir.file("four.tif"), dir.file("four.log"), managed + " --workers 4"), 0);
    for (int p = 0; p < 4; ++p) {
        rip_test::Plane one, four;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("one.tif"), p, false, &one)) << p;
        ASSERT_TRUE(rip_test::ReadPlane(dir.file("four.tif"), p, false, &four)) << p;
        EXPECT_TRUE(one.ink == four.ink) << p;
    }
}

}  // namespace
