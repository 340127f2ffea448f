/*
 * Exercises SplitString, which cuts a text at each delimiter character, and JoinStrings, which
 * puts parts together again. A table feeds the split cases with a fresh vector per case; the other
 * split test reuses one filled vector to show what happens to elements already there. The join
 * cases run in order on one string, so each also shows that the old content is replaced.
 */
#include "core/base/SplitString.h"

#include <gtest/gtest.h>

TEST(SplitString, SplitsAtAnyDelimiterAndKeepsEmptyParts) {
    const struct {
        const char* text;
        const char* delimiters;
        std::vector<std::string> parts;
    } cases[] = {
        {"a|b|c", "|", {"a", "b", "c"}},
        {"a|b|", "|", {"a", "b", ""}},
        {"a;b|c", ";|", {"a", "b", "c"}},
        {"||", "|", {"", "", ""}},
        {"abc", "|", {"abc"}},
        {"a||b", "|", {"a", "", "b"}},
        {"|", "|", {"", ""}},
        {"|a", "|", {"", "a"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> parts;
        EXPECT_TRUE(SplitString(c.text, parts, c.delimiters)) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(SplitString, OverlaysTheArrayAndLeavesItAloneOnEmptyText) {
    std::vector<std::string> parts = {"1", "2", "3", "4", "5"};
    EXPECT_TRUE(SplitString("a|b", parts, "|"));
    // Two parts overwrite only the first two elements. The array is not shortened, so a caller
    // that reuses a vector still finds "3", "4" and "5" behind them.
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "3", "4", "5"}));
    EXPECT_FALSE(SplitString("", parts, "|"));
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "3", "4", "5"}));
}

TEST(JoinStrings, JoinsWithTheDelimiter) {
    std::string out = "old";
    EXPECT_TRUE(JoinStrings({"a", "", "c"}, out, "|"));
    EXPECT_EQ(out, "a||c");
    EXPECT_TRUE(JoinStrings({"a", "b"}, out, ""));
    EXPECT_EQ(out, "ab");
    EXPECT_TRUE(JoinStrings({}, out, "|"));
    EXPECT_EQ(out, "");
}
