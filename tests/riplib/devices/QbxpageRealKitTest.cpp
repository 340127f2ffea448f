// The whole-page device on the real kit, through the library's exports: pages
// of every depth it offers, through qvras and qbxras.
#include <gtest/gtest.h>

#include "tests/riplib/devices/RealKitHost.h"
#include "tests/support/TempDir.h"

namespace {

using realkit_test::recorder;

// A 16 x 16 point page at 72 dpi: black on its upper half.
const char kHalfBlackPage[] = "0 0 0 1 setcmykcolor 0 8 16 8 rectfill\nshowpage\n";

// Sixteen pixels of one CMYK pixel value.
std::string CmykLine(const char (&pixel)[5]) {
    std::string line;
    for (int x = 0; x < 16; ++x) line.append(pixel, 4);
    return line;
}

// The gray and CMYK samples are ink, RGB samples light; 1-bit pixels are packed,
// the first sample in the highest bit.
struct DepthCase {
    const char* name;
    int colour;  // kelv_colour_code
    int bits;
    const char* progress_name;  // the page's colour
    int line_bytes;             // of a 16-pixel line as the host gets it
    std::string inked, blank;   // a line of the upper and of the lower half
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class QbxpageRealKitDepths : public ::testing::TestWithParam<std::tuple<DepthCase, bool>> {};

TEST_P(QbxpageRealKitDepths, PageRendersAndReachesTheHost) {
    const auto& [c, qv] = GetParam();
    tess_test::TempDir temp;
    realkit_test::Library lib;
    ASSERT_TRUE(lib.ok());
    kelv_config config = realkit_test::BandConfig(temp.path().c_str());
    config.device = KELV_DEVICE_FRAME;
    config.color = uint8_t(c.colour);
    config.bits = uint8_t(c.bits);
    config.ofn = "page-%3p";
    config.format = 1;  // TIFF: the page goes out line by line
    recorder().line_bytes = size_t(c.line_bytes);
    ASSERT_EQ(lib.Start(config, qv), 0) << recorder().out << recorder().err;
    EXPECT_EQ(lib.Job(realkit_test::PageJob({}, 16, 16, kHalfBlackPage)), 0) << recorder().out << recorder().err;

    ASSERT_FALSE(recorder().progress.empty());
    EXPECT_EQ(recorder().progress.back(), std::string(c.progress_name) + ":1:100");
    if (qv) {
        ASSERT_EQ(recorder().streams.size(), 1u);
        const realkit_test::QvStream& s = recorder().streams[0];
        EXPECT_EQ(s.attributes.at("bitspersample"), std::to_string(c.bits));
        EXPECT_EQ(s.lines, 16);
        EXPECT_TRUE(s.closed);
        return;
    }
    ASSERT_EQ(recorder().files.size(), 1u);
    const realkit_test::QbxFile& f = recorder().files[0];
    EXPECT_TRUE(f.closed);
    ASSERT_EQ(f.lines.count(0), 1u);
    const std::vector<std::string>& lines = f.lines.at(0);
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[2], c.inked);
    EXPECT_EQ(lines[12], c.blank);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, QbxpageRealKitDepths,
    ::testing::Combine(
        ::testing::Values(
            DepthCase{"Gray1", KELV_COLOR_GRAY, 1, "Gray", 2, "\xFF\xFF", std::string(2, '\0')},
            DepthCase{"Rgb1", KELV_COLOR_RGB, 1, "RGB", 6, std::string(6, '\0'), std::string(6, '\xFF')},
            DepthCase{"Cmyk1", KELV_COLOR_CMYK, 1, "CMYK", 8, std::string(8, '\x11'), std::string(8, '\0')},
            DepthCase{"Gray8", KELV_COLOR_GRAY, 8, "Gray", 16, std::string(16, '\xFF'), std::string(16, '\0')},
            DepthCase{"Cmyk32", KELV_COLOR_CMYK, 8, "CMYK", 64, CmykLine("\0\0\0\xFF"), std::string(64, '\0')}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<DepthCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Qvras" : "Qbxras");
    });

}  // namespace
