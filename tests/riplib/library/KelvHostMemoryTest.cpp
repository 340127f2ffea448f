// What a host keeps of the C library's heaps after a job whose band workers
// held a large image's rows: about what it kept after a small job. A large
// block that went back through the C library would raise its thresholds, and
// every worker's heap would keep what it freed after that, job after job.
#include <gtest/gtest.h>

#include <malloc.h>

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

// One job of the page through a load of the library, unloaded at its end.
void RipJob(const std::string& page) {
    tess_test::TempDir temp;
    KelvLoad load;
    ASSERT_TRUE(load.ok());
    kelv_config config = KelvLoad::BandRecord(temp.path().c_str(), 300);
    config.bandsize = 1 << 17;
    ASSERT_EQ(load.Start(config), 0) << load.out << load.err;
    EXPECT_EQ(load.Input(page), 0) << load.out << load.err;
    EXPECT_EQ(load.EndJob(), 0);
    ASSERT_EQ(load.streams.size(), 1u) << load.out << load.err;
    EXPECT_EQ(load.streams[0].received, load.streams[0].lines);
}

TEST(KelvHostMemory, AfterALargeImageJobTheHostKeepsWhatItKeptAfterASmallOne) {
    const HostWorkers workers("8");
    RipJob(ImagePage(16));
    const size_t small = HeapBytes();
    // The second large job's workers would take their heaps from a C library
    // that the first one taught to keep large blocks.
    RipJob(ImagePage(1500));
    RipJob(ImagePage(1500));
    const size_t large = HeapBytes();
    // Heaps that kept the workers' large blocks hold some 13 MB more here; the
    // rest of what the jobs leave comes to 1 to 2 MB.
    constexpr size_t kSlack = size_t(5) << 20;
    EXPECT_LE(large, small + kSlack) << "after a small job " << small << " bytes, after the large ones " << large;
}

}  // namespace
