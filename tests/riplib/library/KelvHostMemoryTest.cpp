// What a host keeps of the C library's heaps after a job whose band workers
// held large blocks (a large image's rows, a long path's outline trimmed to
// each band): about what it kept after a small job. A large block that went
// back through the C library would raise its thresholds, and every worker's
// heap would keep what it freed after that, job after job.
#include <gtest/gtest.h>

#include <malloc.h>

#include <ostream>
#include <string>

#include "tests/riplib/kit/gsbridge/ProgramPostScript.h"
#include "tests/riplib/library/KelvLoad.h"
#include "tests/support/TempDir.h"

namespace {

using kelv_test::HostWorkers;
using kelv_test::KelvLoad;

// The heaps' memory and the C library's own mappings.
size_t HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.arena + info.hblkhd;
}

// A 5 in square page with a CMYK image over it of `samples` samples a side,
// sixteen different rows in turn: at 1500, 300 dpi and bands of 128 KB, a
// band's rows of the image take far more than the C library's 128 KiB at
// which it maps a block.
std::string ImagePage(int samples) {
    const std::string n = std::to_string(samples);
    return gsbridge_test::PostScriptProlog(360, 360, 1, 1, 0, 0) + "/w " + n + " def /h " + n +
           " def /rows 16 array def\n"
           "0 1 15 { /r exch def /s w 4 mul string def\n"
           "  0 1 w 1 sub { /x exch def s x 4 mul x r 16 mul add 255 and put\n"
           "    s x 4 mul 1 add x 3 idiv 255 and put s x 4 mul 3 add r 8 mul put } for\n"
           "  rows r s put } for\n"
           "/n 0 def gsave 360 360 scale\n"
           "w h 8 [w 0 0 h neg 0 h] { rows n 16 mod get /n n 1 add def } false 4 colorimage\n"
           "grestore showpage\n";
}

// A filled circle of `points` points whose radius wavers, over a 5 in square
// page: at 300 dpi in the library's own bands the outline trimmed to a band
// near the top or the bottom holds many thousand segments, some 460 KB.
std::string PathPage(int points) {
    return gsbridge_test::PostScriptProlog(360, 360, 1, 1, 0, 0) + "/n " + std::to_string(points) +
           " def 180 180 translate 170 0 moveto\n"
           "1 1 n 1 sub { /i exch def i 360 mul n div /a exch def\n"
           "  170 i 7 mod add a cos mul 170 i 7 mod add a sin mul lineto } for\n"
           "closepath fill showpage\n";
}

// One job of the page through a load of the library, unloaded at its end, in
// bands of `bandsize` bytes (0: the library's own).
void RipJob(const std::string& page, int bandsize) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    kelv_config config = KelvLoad::BandRecord(temp.path().c_str(), 300);
    if (bandsize != 0) config.bandsize = bandsize;
    ASSERT_EQ(load.Start(config), 0) << load.out << load.err;
    EXPECT_EQ(load.Input(page), 0) << load.out << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_EQ(load.streams.size(), 1u) << load.out << load.err;
    EXPECT_EQ(load.streams[0].received, load.streams[0].lines);
}

struct LargeJob {
    const char* name;
    std::string page;
    int bandsize;
};
void PrintTo(const LargeJob& job, std::ostream* out) { *out << job.name; }

class KelvHostMemory : public testing::TestWithParam<LargeJob> {};

TEST_P(KelvHostMemory, AfterALargeJobTheHostKeepsWhatItKeptAfterASmallOne) {
    const HostWorkers workers("8");
    RipJob(ImagePage(16), 1 << 17);
    const size_t small = HeapBytes();
    // The second large job's workers would take their heaps from a C library
    // that the first one taught to keep large blocks.
    RipJob(GetParam().page, GetParam().bandsize);
    RipJob(GetParam().page, GetParam().bandsize);
    const size_t large = HeapBytes();
    // Heaps that kept the workers' large blocks hold 13 to 17 MB more here; the
    // rest of what the jobs leave comes to 1 to 2 MB.
    constexpr size_t kSlack = size_t(5) << 20;
    EXPECT_LE(large, small + kSlack) << "after a small job " << small << " bytes, after the large ones " << large;
}

INSTANTIATE_TEST_SUITE_P(Pages, KelvHostMemory,
                         testing::Values(LargeJob{"LargeImage", ImagePage(1500), 1 << 17},
                                         LargeJob{"LongPath", PathPage(100000), 0}),
                         [](const testing::TestParamInfo<LargeJob>& info) { return info.param.name; });

}  // namespace
