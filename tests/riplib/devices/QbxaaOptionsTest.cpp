// The anti-aliasing band device's option string.
#include <gtest/gtest.h>

#include <string>

#include "riplib/devices/qbxaa_options.h"

namespace {

// Parses text and checks the result code, with the parser's problem text shown on a mismatch. The
// options come back even after a refusal, so callers expecting one ignore them.
qbxaa_options Parse(const char* text, qbxaa_parse_result expected = QBXAA_PARSE_OK) {
    qbxaa_options options;
    std::string problem;
    EXPECT_EQ(qbxaa_parse_options(text, &options, &problem), expected) << problem;
    return options;
}

// Without options: 18 x 99 inch RGB pages at 72 dpi, rendered at 144, triangle filter.
TEST(QbxaaOptions, Defaults) {
    const qbxaa_options o = Parse("qbxaa");
    EXPECT_DOUBLE_EQ(qbxaa_page_width(o), 18.0);
    EXPECT_DOUBLE_EQ(qbxaa_page_height(o), 99.0);
    EXPECT_DOUBLE_EQ(o.dpi, 72.0);
    EXPECT_EQ(o.supersample, 2);
    EXPECT_DOUBLE_EQ(o.dpi * o.supersample, 144.0);
    EXPECT_EQ(o.bits, 24);
    EXPECT_EQ(o.filter, AA_FILTER_TRIANGLE);
    EXPECT_EQ(o.format, 1);
    EXPECT_EQ(o.compression, 300);
    EXPECT_EQ(o.ncolors, 255);
    EXPECT_EQ(o.temp, "%temp%jaws");
    // The default name holds the page number, so pages never share a file.
    EXPECT_NE(o.filename.find("%03p"), std::string::npos);
}

// Keys without a check below, such as roll, ydpi and extracolors, are still covered: Parse expects
// success, and an unknown key would be refused.
TEST(QbxaaOptions, EveryKey) {
    const qbxaa_options o = Parse(
        "qbxaa;roll;ignorebbox;autobbox;width=10m;height=200p;dpi=150;ydpi=9;bits=8;granularity=4;supersample=3;"
        "bandsize=100;totalsize=200;threshold=300;bufsize=5;filename=page%03p.tif;format=png;fmtoptions=xpad,msb;"
        "compression=jpeg,80;ncolors=16;temp=/var/tmp/x;filter=box;extracolors=Orange;color=CMYK");
    EXPECT_EQ(o.ignorebbox, 1);
    EXPECT_EQ(o.autobbox, 1);
    // The m suffix is converted to inches, 10 / 25.4 = 0.3937, whereas p keeps the number and
    // stores it negated, so the sign tells the two kinds of size apart.
    EXPECT_NEAR(o.width, 10 / 25.4, 1e-9);
    EXPECT_DOUBLE_EQ(o.height, -200);
    // ydpi=9 follows dpi=150 in the string and must not overwrite it.
    EXPECT_DOUBLE_EQ(o.dpi, 150);
    EXPECT_EQ(o.bits, 8);
    EXPECT_EQ(o.granularity, 4);
    EXPECT_EQ(o.supersample, 3);
    EXPECT_EQ(o.bandsize, 100);
    EXPECT_EQ(o.totalsize, 200);
    EXPECT_EQ(o.threshold, 300);
    EXPECT_EQ(o.bufsize, 5);
    EXPECT_EQ(o.filename, "page%03p.tif");
    EXPECT_EQ(o.format, 15);
    // Both names in the comma list add their bits to one value.
    EXPECT_EQ(o.fmtoptions, 0x24);
    // One key fills two fields: the name before the comma selects the compression, the number
    // after it the quality.
    EXPECT_EQ(o.compression, 306);
    EXPECT_EQ(o.jpeg_quality, 80);
    EXPECT_EQ(o.ncolors, 16);
    EXPECT_EQ(o.temp, "/var/tmp/x");
    EXPECT_EQ(o.filter, AA_FILTER_BOX);
}

// A key with nothing after the equals sign counts as not given, so neither name can end up empty.
TEST(QbxaaOptions, EmptyTextsRestoreTheirDefaults) {
    const qbxaa_options o = Parse("qbxaa;filename=;temp=");
    EXPECT_EQ(o.filename, qbxaa_options{}.filename);
    EXPECT_EQ(o.temp, "%temp%jaws");
}

// ";color=" has no effect: the colour follows ";bits=".
TEST(QbxaaOptions, ColourFollowsTheBits) { EXPECT_EQ(Parse("qbxaa;color=CMYK;bits=24").bits, 24); }

TEST(QbxaaOptions, UnknownKeysAndFactorsBelowOneAreRefused) {
    // The text begins with the valid key color, so matching keys by prefix alone would accept it.
    Parse("qbxaa;colorsfill", QBXAA_PARSE_UNKNOWN);
    // A bad factor has its own result code, distinct from that of an unknown key.
    Parse("qbxaa;supersample=0", QBXAA_PARSE_SUPERSAMPLE);
    Parse("qbxaa;supersample=-3", QBXAA_PARSE_SUPERSAMPLE);
}

}  // namespace
