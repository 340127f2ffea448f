// The dual-resolution device through the exports of libkelv3nt.so: a real
// PostScript page through qbxras, one palette index a linework pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        EXPECT_EQ(f.geometry, "96:96:8:1:104:201");  // one palette index a pixel
        EXPECT_TRUE(f.closed);
        ASSERT_EQ(f.lines.at(0).size(), 96u);
        const std::string& line = f.lines.at(0)[48];
        // Each page's palette starts afresh: its one colour is index 5.
        EXPECT_EQ(line[page == 0 ? 10 : 80], 5);
        EXPECT_EQ(line[page == 0 ? 80 : 10], 1);  // white
    }
}

// Each raster of the dual-resolution device is written in lines as long as
// the geometry it announces: a host that takes a line by that geometry reads
// the library's own pixels to the line's end (on a uniform page the last pixel
// of a line is its first), never past the buffer it was handed.
TEST(DualresRealKit, EveryRasterIsWrittenInLinesOfTheGeometryItAnnounces) {
    struct Case {
        const char* name;
        int format;
        int fmtoptions;  // KELV_FMT_WRITEHC: the linework raster holds converted inks
        int mct;         // 1: a gray contone raster
        const char* linework;
        const char* contone;  // "w:h:bits:samples:kind:unit"
    };
    const Case cases[] = {
        {"palette linework, CMYK contone", 3, 0, 0, "48:48:8:1:104:201", "24:24:8:4:103:201"},
        {"HC linework", 7, int(KELV_FMT_WRITEHC), 0, "48:48:8:4:105:201", "24:24:8:4:103:201"},
        {"gray contone", 3, 0, 1, "48:48:8:1:104:201", "24:24:8:1:100:201"},
    };
    // A cyan page under a flat image: linework and contone on every pixel.
    const std::string page =
        "0.6 0 0 0 setcmykcolor 0 0 72 72 rectfill gsave 72 72 scale 1 1 8 [1 0 0 1 0 0] <80> image grestore "
        "0 0 0 1 setcmykcolor 0 0 72 9 rectfill showpage\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tess_test::TempDir temp;
        realkit_test::Library lib;
        ASSERT_TRUE(lib.ok());
        kelv_config config = realkit_test::DualresConfig(temp.path().c_str(), 48.0f, 24.0f);
        config.format = c.format;
        config.fmtoptions = c.fmtoptions;
        config.monochromeCT = c.mct;
        recorder().line_bytes = size_t(-1);  // as long as the geometry says
        ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
        ASSERT_EQ(lib.Job(realkit_test::PageJob({}, 72, 72, page)), 0) << recorder().out << recorder().err;
        ASSERT_EQ(recorder().files.size(), 2u) << recorder().out << recorder().err;
        for (const realkit_test::QbxFile& f : recorder().files) {
            SCOPED_TRACE(f.name);
            const bool contone = f.name.find(".CT") != std::string::npos;
            EXPECT_EQ(f.geometry, contone ? c.contone : c.linework);
            ASSERT_EQ(f.lines.size(), 1u);
            const std::vector<std::string>& lines = f.lines.begin()->second;
            ASSERT_FALSE(lines.empty());
            const size_t pixel = f.line_size / size_t(contone ? 24 : 48);
            for (const std::string& line : lines) ASSERT_EQ(line.size(), f.line_size);
            const std::string& middle = lines[lines.size() / 4];
            EXPECT_EQ(middle.substr(middle.size() - pixel), middle.substr(0, pixel));
        }
        lib.Finish();
    }
}

// The contone raster of each page, line after line (four samples a pixel).
std::vector<std::vector<std::string>> ContoneRasters() {
    std::vector<std::vector<std::string>> rasters;
    for (const realkit_test::QbxFile& f : recorder().files) {
        if (f.name.find(".CT") != std::string::npos && !f.lines.empty()) rasters.push_back(f.lines.begin()->second);
    }
    return rasters;
}

// The black ink of a contone pixel (the file holds 255 for none).
int Black(const std::vector<std::string>& raster, int x, int y) {
    return 255 - uint8_t(raster.at(size_t(y)).at(size_t(x) * 4 + 3));
}

// Pre-scaling acts on every page alike, the first as the later ones: a
// checkerboard of single samples drawn four samples to a contone pixel comes
// out as its average grey, on page 1 as on page 2.
TEST(DualresRealKit, PreScalingActsOnTheFirstPageAsOnTheSecond) {
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    kelv_config config = realkit_test::DualresConfig(temp.path().c_str(), 72.0f, 18.0f);
    config.interpolateCT = 1;
    recorder().line_bytes = 18 * 4;
    ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    std::string board;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) board += (x + y) % 2 == 0 ? "00" : "ff";
    }
    const std::string page = "gsave 64 64 scale 64 64 8 [64 0 0 64 0 0] <" + board + "> image grestore showpage\n";
    EXPECT_EQ(lib.Job(realkit_test::PageJob({}, 72, 72, page + page)), 0) << recorder().out << recorder().err;
    const auto rasters = ContoneRasters();
    ASSERT_EQ(rasters.size(), 2u) << recorder().out << recorder().err;
    EXPECT_EQ(rasters[0], rasters[1]);
    for (const int x : {2, 8, 13}) {
        EXPECT_NEAR(Black(rasters[0], x, 10), 128, 24) << "page 1, x " << x;
        EXPECT_NEAR(Black(rasters[1], x, 10), 128, 24) << "page 2, x " << x;
    }
}

// With blend detection off, an image that ends its page gets its contone
// ramps, on each of its four sides, from the pixels it paints: half and a
// quarter of the edge pixel's ink (an image's ramps are two pixels wide).
TEST(DualresRealKit, AnImageThatEndsThePageIsRampedOnAllItsSides) {
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    kelv_config config = realkit_test::DualresConfig(temp.path().c_str(), 72.0f, 72.0f);
    config.vignetteDetection = 0;
    config.aliasct = 128;
    config.alias_width = 3;
    recorder().line_bytes = 72 * 4;
    ASSERT_EQ(lib.Start(config, false), 0) << recorder().out << recorder().err;
    // Edges off the pixel grid: the image paints columns 21 to 48 and lines 23 to 50.
    const std::string page =
        "gsave 20.6 20.6 translate 28.8 28.8 scale 1 1 8 [1 0 0 1 0 0] <80> image grestore showpage\n";
    EXPECT_EQ(lib.Job(realkit_test::PageJob({}, 72, 72, page)), 0) << recorder().out << recorder().err;
    const auto rasters = ContoneRasters();
    ASSERT_EQ(rasters.size(), 1u) << recorder().out << recorder().err;
    const auto& ct = rasters[0];
    const int ink = Black(ct, 30, 36);
    ASSERT_GT(ink, 64);
    ASSERT_LT(ink, 192);
    EXPECT_EQ(Black(ct, 21, 36), ink);
    const struct {
        const char* side;
        int x, y, dx, dy;  // the edge pixel and the way out
    } sides[] = {{"left", 21, 36, -1, 0}, {"right", 48, 36, 1, 0}, {"top", 30, 23, 0, -1}, {"bottom", 30, 50, 0, 1}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.side);
        for (int i = 1, weight = 128; i <= 2; ++i, weight /= 2)
            EXPECT_EQ(Black(ct, side.x + i * side.dx, side.y + i * side.dy), weight * ink >> 8) << "pixel " << i;
        EXPECT_EQ(Black(ct, side.x + 3 * side.dx, side.y + 3 * side.dy), 0);
    }
}

}  // namespace
