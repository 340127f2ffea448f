/*
 * Runs the in-place trimming functions over tables of texts: one trailing character, any of a set
 * of characters, and the zeros after a decimal point. The character-buffer forms get a writable
 * std::string copy, shorten it by moving the terminator, and are read back through c_str(),
 * because the string's own size does not follow.
 */
#include "core/base/TrailingTrim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TrailingTrim, TrimTrailingChar) {
    struct Case {
        const char* text;
        char c;
        const char* expected;
    };
    const Case cases[] = {
        {"path///", '/', "path"},
        {"////", '/', ""},
        {"", '/', ""},
        {"a/b", '/', "a/b"},
    };
    for (const Case& c : cases) {
        std::string buffer(c.text);
        TrimTrailingChar(buffer.data(), c.c);
        EXPECT_STREQ(c.expected, buffer.c_str()) << c.text;
    }
    // A null buffer is accepted and the call simply returns.
    TrimTrailingChar(nullptr, 'x');
}

TEST(TrailingTrim, TrimTrailingChars) {
    struct Case {
        const char* text;
        const char* set;
        const char* expected;
    };
    const Case cases[] = {
        {"line\r\n\r\n", "\r\n", "line"},
        {"\r\n", "\r\n", ""},
        {"text. \t", " \t.", "text"},
        {"keep", "", "keep"},
        {"", "x", ""},
    };
    for (const Case& c : cases) {
        std::string buffer(c.text);
        TrimTrailingChars(buffer.data(), c.set);
        EXPECT_STREQ(c.expected, buffer.c_str()) << c.text;
    }
}

TEST(TrailingTrim, StripTrailingZeros) {
    struct Case {
        const char* text;
        const char* buffer;  // the character-buffer form
        const char* string;  // the string form
    };
    // The two forms differ only for "7..": the buffer form drops one point and the string form
    // drops both. Zeros go only after a point, so "100" stays, while "3.000" loses its point as
    // well.
    const Case cases[] = {
        {"5.350000", "5.35", "5.35"},
        {"2.500", "2.5", "2.5"},
        {"3.000", "3", "3"},
        {"100", "100", "100"},
        {"0.0", "0", "0"},
        {".000", "", ""},
        {"7..", "7.", "7"},
        {"1.5e10", "1.5e10", "1.5e10"},  // exponent form keeps its digits
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string buffer(c.text);
        StripTrailingZeros(buffer.data());
        EXPECT_STREQ(c.buffer, buffer.c_str()) << c.text;
        std::string text(c.text);
        StripTrailingZeros(text);
        EXPECT_EQ(c.string, text) << c.text;
    }
    StripTrailingZeros(static_cast<char*>(nullptr));
}

}  // namespace
