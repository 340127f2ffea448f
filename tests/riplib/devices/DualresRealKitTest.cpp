// The dual-resolution device through the exports of libkelv3nt.so: a real
// PostScript page through qbxras, one palette index a linework pixel.
#include <gtest/gtest.h>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/support/TempDir.h"

namespace {

using realkit_test::recorder;

TEST(DualresRealKit, ALineworkRasterOfPaletteIndicesThroughQbxras) {
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    const kelv_config config = realkit_test::DualresConfig(temp.path().c_str(), 96.0f, 24.0f);
    recorder().line_bytes = 96;
    ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    // Cyan on the left half of a one-inch page, then magenta on the right half of the next.
    const std::string job = realkit_test::PageJob(
        {}, 72, 72,
        "1 0 0 0 setcmykcolor 0 0 36 72 rectfill showpage 0 1 0 0 setcmykcolor 36 0 36 72 rectfill showpage\n");
    EXPECT_EQ(lib.Job(job), 0) << recorder().out << recorder().err;
    ASSERT_EQ(recorder().files.size(), 2u) << recorder().out << recorder().err;
    for (int page = 0; page < 2; ++page) {
        const realkit_test::QbxFile& f = recorder().files[size_t(page)];
        EXPECT_EQ(f.name, "page" + std::to_string(page + 1) + ".LW");
        EXPECT_EQ(f.geometry, "96:96:8:4:104:201");
        EXPECT_TRUE(f.closed);
        ASSERT_EQ(f.lines.at(0).size(), 96u);
        const std::string& line = f.lines.at(0)[48];
        // Each page's palette starts afresh: its one colour is index 5.
        EXPECT_EQ(line[page == 0 ? 10 : 80], 5);
        EXPECT_EQ(line[page == 0 ? 80 : 10], 1);  // white
    }
}

}  // namespace
