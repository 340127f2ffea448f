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
    kelv_config config = realkit_test::BandConfig(temp.path().c_str());
    config.device = KELV_DEVICE_DUALRES;
    config.lwdpi = 96.0f;
    config.ctdpi = 24.0f;
    config.ofn = "page%p%n";
    config.format = 3;
    recorder().line_bytes = 96;
    ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    // Cyan on the left half of a one-inch page.
    const std::string job = realkit_test::PageJob({}, 72, 72, "1 0 0 0 setcmykcolor 0 0 36 72 rectfill showpage\n");
    EXPECT_EQ(lib.Job(job), 0) << recorder().out << recorder().err;
    ASSERT_EQ(recorder().files.size(), 1u) << recorder().out << recorder().err;
    const realkit_test::QbxFile& f = recorder().files[0];
    EXPECT_EQ(f.name, "page1.LW");
    EXPECT_EQ(f.geometry, "96:96:8:4:104:201");
    EXPECT_TRUE(f.closed);
    ASSERT_EQ(f.lines.at(0).size(), 96u);
    const std::string& line = f.lines.at(0)[48];
    EXPECT_EQ(line[10], 5);  // the page's first colour
    EXPECT_EQ(line[80], 1);  // white
}

}  // namespace
