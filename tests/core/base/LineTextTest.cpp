/*
 * Checks that LineText turns control characters into visible escapes, such as \r or \x1b, while
 * backslashes and the bytes of non-ASCII letters pass through unchanged.
 */
#include "core/base/LineText.h"

#include <gtest/gtest.h>

TEST(LineText, ControlCharactersBecomeEscapesAndTheRestStays) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"tiger.eps", "tiger.eps"},
        {"a\r\nb\tComplete\r\n", "a\\r\\nb\\tComplete\\r\\n"},
        {"esc\x1b"
         "del\x7f",
         "esc\\x1bdel\\x7f"},
        {"C:\\dir\\\303\274ber.ps", "C:\\dir\\\303\274ber.ps"},
    };
    for (const auto& c : cases) EXPECT_EQ(LineText(c.text), c.line) << c.text;
}
