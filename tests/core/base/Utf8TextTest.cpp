/*
 * Tests the UTF-8 helpers: finding a cut position, judging validity, making a printable text and
 * converting wide characters. The tables mix one- to four-byte characters with broken sequences,
 * written as byte escapes so that the expected lengths can be counted directly.
 */
#include "core/base/Utf8Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Utf8Text, CutLengthNeverSplitsACharacter) {
    struct Case {
        const char* text;
        std::size_t n;
        std::size_t expected;
    };
    // A cut inside a character moves back to its first byte: in the x case the four-byte character
    // fills bytes 1 to 4, so a cut at 4 becomes 1 and a cut at 5 stays.
    const Case cases[] = {
        {"abc", 2, 2},
        {"a\xC3\xA9", 2, 1},  // inside é
        {"a\xC3\xA9", 3, 3},
        {"\xE2\x82\xAC", 2, 0},       // inside €
        {"x\xF0\x9F\x96\xA8", 4, 1},  // inside a 4-byte character
        {"x\xF0\x9F\x96\xA8", 5, 5},
        {"\x80\x80\x80\x80", 3, 3},  // stray continuation bytes are left alone
        {"", 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Utf8CutLength(c.text, c.n)) << c.text << " " << c.n;
}

TEST(Utf8Text, Validity) {
    struct Case {
        const char* text;
        bool valid;
        const char* printable;
    };
    const Case cases[] = {
        {"/tmp/plain", true, "/tmp/plain"},
        {"/tmp/caf\xC3\xA9", true, "/tmp/caf\xC3\xA9"},
        {"/tmp/\xE2\x82\xAC/\xF0\x9F\x96\xA8", true, "/tmp/\xE2\x82\xAC/\xF0\x9F\x96\xA8"},
        {"/tmp/caf\xE9", false, "/tmp/caf?"},           // Latin-1
        {"/tmp/\xC3", false, "/tmp/?"},                 // cut short
        {"/tmp/\xC0\xAF", false, "/tmp/??"},            // overlong '/'
        {"/tmp/\xED\xA0\x80", false, "/tmp/???"},       // surrogate
        {"/tmp/\xF4\x90\x80\x80", false, "/tmp/????"},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.valid, IsValidUtf8(c.text)) << c.printable;
        EXPECT_EQ(c.printable, Utf8Printable(c.text)) << c.printable;
    }
}

TEST(Utf8Text, WideToUtf8) {
    std::string out;
    // These four characters take one, two, three and four bytes in UTF-8.
    EXPECT_TRUE(AppendWideAsUtf8(out, L"A\u00E9\u20AC\U0001F5A8"));
    EXPECT_EQ("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x96\xA8", out);
    const wchar_t surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_FALSE(AppendWideAsUtf8(out, surrogate));
    const wchar_t tooLarge[] = {static_cast<wchar_t>(0x110000), 0};
    EXPECT_FALSE(AppendWideAsUtf8(out, tooLarge));
}

}  // namespace
