/*
 * Checks how FormatInserts replaces numbered inserts in a message with values from a list. An
 * insert may carry its own conversion between exclamation marks.
 */
#include "core/base/MessageInserts.h"

#include <gtest/gtest.h>

namespace {

// Inserts are picked by number, so they may repeat or come in any order. A value that does not
// suit its conversion is still printed: 1.5 through "d" gives 1, and text stays text.
TEST(FormatInserts, FillsInsertsByNumberWithTheirConversions) {
    struct Case {
        const char* format;
        std::string expected;
    };
    const std::string file = "print.prf";
    const Case cases[] = {
        {"%1!d! hours, %3!d! minutes", "2 hours, 1 minutes"},
        {"%2 before %1", "b.txt before 2"},
        {"Error loading \"%1\".", "Error loading \"2\"."},
        {"%1!03d!|%1!x!|%1!lu!|%1!I64d!", "002|2|2|2"},
        {"%3!.2f! and %3", "1.50 and 1.5"},
        {"%4 error loading preferences from %5.", "-1168 error loading preferences from print.prf."},
        {"100%% done%n%tnext", "100% done\r\n\tnext"},
        {"%9 stays", "%9 stays"},  // no value for it
        {"cut here%0 and not here", "cut here"},
        {"trailing %", "trailing %"},
        {"%1!s!", "2"},      // a number through a text conversion
        {"%2!d!", "b.txt"},  // a text through a number conversion
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatInserts(c.format, {2, "b.txt", 1.5, -1168, file}), c.expected) << c.format;
}

TEST(FormatInserts, LongTextInsertIsNotCut) {
    const std::string longText(5000, 'x');
    EXPECT_EQ(FormatInserts("[%1]", {longText}), "[" + longText + "]");
    // The cast makes the null a C string, which is inserted as empty text.
    EXPECT_EQ(FormatInserts("%1", {static_cast<const char*>(nullptr)}), "");
}

}  // namespace
