// Device option strings: items, keys by prefix, PostScript numbers, lengths,
// keywords, compression and format flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "riplib/devices/device_options.h"

namespace {

// An item runs from its semicolon up to the next one and keeps the leading semicolon, which the
// option keys include too. Two semicolons in a row yield a bare ";" item, and a string without any
// yields no items.
TEST(DeviceOptionsTest, ItemsStartAtEachSemicolonAndSkipTheDeviceName) {
    EXPECT_EQ(device_option_items("qbxpage;dpi=300;;color=RGB"),
              (std::vector<std::string_view>{";dpi=300", ";", ";color=RGB"}));
    EXPECT_TRUE(device_option_items("qbxpage").empty());
}

// The result is the index of the matching key, or -1 for none, and value receives whatever follows
// the key. So ";colorsfill2" gives index 0 and "2".
TEST(DeviceOptionsTest, KeysMatchByPrefixInTableOrder) {
    constexpr std::string_view keys[] = {";colorsfill", ";color=", ";dpi="};
    std::string_view value;
    EXPECT_EQ(device_option_key(";colorsfill2", keys, &value), 0);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(device_option_key(";color=RGB", keys, &value), 1);
    EXPECT_EQ(value, "RGB");
    EXPECT_EQ(device_option_key(";preview", keys, &value), -1);
}

TEST(DeviceOptionsTest, NumbersAndLengths) {
    struct Case {
        const char* text;
        bool length;  // read as a length
        bool parses;
        // Lengths are converted to inches: 254m / 25.4 = 10 and 72u / 72 = 1. Pixels have no fixed
        // size in inches, so they come back negated, and 2400p gives -2400.
        double expected;  // inches, negated pixels
    };
    const Case cases[] = {
        {"300", false, true, 300},  {"-2.5", false, true, -2.5},  {"+4", false, true, 4},
        {"1e2", false, true, 100},  {".5", false, true, 0.5},     {"16#FF", false, true, 255},
        {"2#102", false, false, 0}, {"abc", false, false, 0},     {"", false, false, 0},
        {"12x", false, false, 0},   {"--1", false, false, 0},     {"nan", false, false, 0},
        {"8.5", true, true, 8.5},   {"8.5i", true, true, 8.5},    {"254m", true, true, 10},
        {"72u", true, true, 1},     {"2400p", true, true, -2400}, {"3q", true, false, 0},
        {"p", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no case expects, to show that a failed parse leaves the output untouched.
        double v = 7777;
        const bool ok = c.length ? device_option_length(c.text, &v) : device_option_number(c.text, &v);
        EXPECT_EQ(ok, c.parses);
        EXPECT_NEAR(v, c.parses ? c.expected : 7777, 1e-9);
    }
}

TEST(DeviceOptionsTest, CompressionKeywordsAndJpegQuality) {
    struct Case {
        const char* value;
        int compression, quality;
    };
    const Case cases[] = {
        {"none", 300, 75}, {"lzw", 301, 75},     {"packbits", 302, 75}, {"ccittfax3", 303, 75}, {"ccittfax4", 304, 75},
        {"zip", 305, 75},  {"jpeg:40", 306, 40}, {"jpeg", 306, 75},     {"deflate", 999, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // These starting values show what the call leaves alone: an unknown keyword keeps 999, and
        // "jpeg" without a number keeps quality 75.
        int compression = 999, quality = 75;
        device_option_compression(c.value, &compression, &quality);
        EXPECT_EQ(compression, c.compression);
        EXPECT_EQ(quality, c.quality);
    }
}

TEST(DeviceOptionsTest, FlagKeywordsEachTakeOneSeparator) {
    // Each entry holds a keyword, the bits it sets and the bits it clears. With "lsb,msb," the
    // flags go from 0 to 0x2, then to 0x4, as msb clears the bit of lsb. The trailing comma is
    // accepted.
    constexpr device_option_flag table[] = {{"lsb", 0x2, 0x4}, {"msb", 0x4, 0x2}, {"multipage", 0x4000, 0}};
    uint32_t flags = 0;
    EXPECT_TRUE(device_option_flags("lsb,msb,", table, &flags));
    EXPECT_EQ(flags, 0x4u);
    EXPECT_TRUE(device_option_flags("multipage", table, &flags));
    EXPECT_EQ(flags, 0x4004u);
    // An unknown keyword makes the call return false. The msb bit was already set, so the flags
    // read 0x4004 whether or not msb was applied first.
    EXPECT_FALSE(device_option_flags("msb,bogus,", table, &flags));
    EXPECT_EQ(flags, 0x4004u);
}

}  // namespace
