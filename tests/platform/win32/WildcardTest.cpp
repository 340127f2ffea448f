/*
 * Runs the wildcard matcher over a table of patterns and names with the expected answers, and
 * checks that a null argument counts as no match.
 */
#include <gtest/gtest.h>

#include "platform/win32/win32_files.h"

namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

constexpr WildcardCase kCases[] = {
    {"*.prf", "Main.prf", true},
    {"*.prf", "MAIN.PRF", true},
    {"*.prf", "a.b.prf", true},
    {"*.prf", "Main.prf.bak", false},
    {"*.prf", "Mainprf", false},
    {"Vog*.tmp?", "Vog12.tmp", true},  // '?' may match nothing at the end
    {"Vog*.tmp?", "Vog12.tmpA", true},
    {"Vog*.tmp?", "vog.TMP1", true},
    {"Vog*.tmp?", "Vog12.tmpAB", false},
    {"Vog*.tmp?", "Vo12.tmp", false},
    {"impose*.*", "impose", true},  // ".*" may match nothing at the end
    {"impose*.*", "impose.prf", true},
    {"impose*.*", "Impose_A4.landscape.prf", true},
    {"impose*.*", "impos.prf", false},
    {"*.*", "README", true},
    {"*.*", ".hidden", true},
    {"*.*", "a.b.c", true},
    {"*", "anything at all", true},
    {"*", "", true},
    {"?", "a", true},
    {"?", "ab", false},
    {"a?.txt", "a.txt", true},  // '?' matches nothing before a dot
    {"a?.txt", "ab.txt", true},
    {"a??c", "abbc", true},
    {"a??c", "abc", false},
    {"VLG*.tmp", "VLG3F2A.tmp", true},
    {"VLG*.tmp", "VLG3F2A.tmp.old", false},
    {"exact.name", "EXACT.NAME", true},
    {"exact.name", "exact.names", false},
    {"*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // no exponential search
};

// Prints pattern and name on failure, since the line number is the same for all rows.
TEST(Win32WildcardMatch, FollowsWindowsRules) {
    for (const WildcardCase& c : kCases)
        EXPECT_EQ(Win32WildcardMatch(c.pattern, c.name), c.matches ? TRUE : FALSE)
            << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

TEST(Win32WildcardMatch, NullArgumentsDoNotMatch) {
    EXPECT_FALSE(Win32WildcardMatch(nullptr, "a"));
    EXPECT_FALSE(Win32WildcardMatch("*", nullptr));
}

}  // namespace
