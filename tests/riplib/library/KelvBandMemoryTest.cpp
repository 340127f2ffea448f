// The band memory a page takes through the library on a machine of many cores:
// a page of little content has its bands in the band memories of eight workers
// at most, which together hold no more than two band memories' worth; a page of
// many small fills has its bands in band memories that together hold no more
// than a quarter of its plates; a large page of much content made of tall
// objects has more band memories than its workers' quarter more, within a
// quarter of its plates and 48 MiB.
#include <gtest/gtest.h>

#include <string>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/support/TempDir.h"

namespace {

using kelv_test::HostWorkers;
using kelv_test::KelvLoad;

constexpr int kBandSize = 2000000;
// Eight workers' band memories: a quarter more than the workers, two at least.
constexpr size_t kEightWorkersMemories = 10;

// Rips a job of one page at 300 dpi and gives the record of where its bands lay.
void RipOnePage(int bits, int bandsize, const std::string& job, kelv_test::StreamRecord* page) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    kelv_config config = KelvLoad::BandRecord(temp.path().c_str(), 300);
    config.bits = uint8_t(bits);
    config.bandsize = bandsize;
    ASSERT_EQ(load.Start(config), 0) << load.out << load.err;
    EXPECT_EQ(load.Input(job), 0) << load.out << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_EQ(load.streams.size(), 1u) << load.out << load.err;
    *page = load.streams[0];
    EXPECT_EQ(page->received, page->lines);
    ASSERT_GT(page->band_bytes, 0u);
}

TEST(KelvBandMemory, ASmallPageOnSixteenWorkersTakesTwoBandMemoriesAtMost) {
    const HostWorkers workers("16");
    for (int bits : {1, 8}) {
        const std::string job = gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0) +
                                "0.2 0.4 0.6 0.1 setcmykcolor 72 72 468 648 rectfill\n"
                                "0 0 0 1 setcmykcolor /Helvetica findfont 24 scalefont setfont\n"
                                "72 700 moveto (A page of little content) show showpage\n";
        kelv_test::StreamRecord page;
        ASSERT_NO_FATAL_FAILURE(RipOnePage(bits, kBandSize, job, &page));
        EXPECT_LE(page.band_memories.size(), kEightWorkersMemories) << bits << "-bit";
        EXPECT_LE(page.band_memories.size() * page.band_bytes, size_t(2 * kBandSize))
            << bits << "-bit: " << page.band_memories.size() << " band memories of " << page.band_bytes << " bytes";
    }
}

// The bytes of the page's plates, `width` pixels wide: 1-bit lines are whole 64-bit words.
size_t PlateBytes(const kelv_test::StreamRecord& page, int bits, size_t width) {
    const size_t line_bytes = bits == 1 ? (width + 63) / 64 * 8 : width;
    return size_t(page.lines) * line_bytes * size_t(page.planes);
}

// 80000 fills of two pixels or so at 300 dpi: more than a megabyte of display list.
TEST(KelvBandMemory, APageOfManySmallFillsOnSixteenWorkersHoldsAQuarterOfItsPlatesAtMost) {
    const HostWorkers workers("16");
    for (int bits : {1, 8}) {
        const std::string job = gsbridge_test::PostScriptProlog(612, 792, 1, 1, 0, 0) +
                                "0 1 99 { /y exch def 0 1 799 { /x exch def x y add 255 and 255 div setgray\n"
                                "x 0.675 mul 36 add y 0.675 mul 126 add 0.54 0.54 rectfill } for } for showpage\n";
        kelv_test::StreamRecord page;
        ASSERT_NO_FATAL_FAILURE(RipOnePage(bits, kBandSize, job, &page));
        const size_t plates = PlateBytes(page, bits, 2550);  // a letter page's width
        EXPECT_LE(page.band_memories.size() * page.band_bytes, plates / 4)
            << bits << "-bit: " << page.band_memories.size() << " band memories of " << page.band_bytes << " bytes";
    }
}

// 20000 rings of 50 lines on a 24 x 36 in page at 300 dpi: more than a megabyte of display list.
TEST(KelvBandMemory, ALargePageOfTallObjectsOnSixteenWorkersHasMoreBandMemoriesWithinAQuarterOfItsPlates) {
    const HostWorkers workers("16");
    constexpr size_t kSixteenWorkersMemories = 20;
    for (int bits : {1, 8}) {
        // 1-bit bands of 80 lines: small enough beside the plates for more memories.
        const int bandsize = bits == 1 ? 300000 : kBandSize;
        const std::string job = gsbridge_test::PostScriptProlog(1728, 2592, 1, 1, 0, 0) +
                                "0 1 19999 { /i exch def i 7 mod 7 div 0 0.5 0 setcmykcolor i 100 mod 17 mul 20 add\n"
                                "i 100 idiv 12.5 mul 20 add 2 copy moveto 6 0 360 arc fill } for showpage\n";
        kelv_test::StreamRecord page;
        ASSERT_NO_FATAL_FAILURE(RipOnePage(bits, bandsize, job, &page));
        const size_t plates = PlateBytes(page, bits, 7200);
        const size_t ring = page.band_memories.size() * page.band_bytes;
        EXPECT_GT(page.band_memories.size(), kSixteenWorkersMemories) << bits << "-bit";
        EXPECT_LE(page.band_memories.size(), size_t(2 * 16)) << bits << "-bit";  // twice the workers
        EXPECT_LE(ring, plates / 4) << bits << "-bit: " << page.band_memories.size() << " band memories of "
                                    << page.band_bytes << " bytes";
        EXPECT_LE(ring, size_t(48) << 20) << bits << "-bit";
    }
}

}  // namespace
