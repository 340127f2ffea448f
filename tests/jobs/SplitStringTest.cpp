/*
 * Checks that splitting and joining replace whatever the output argument held before, and that
 * empty parts survive in both directions, so "a||c" stands for three parts.
 */
#include "jobs/SplitString.h"

#include <gtest/gtest.h>

TEST(SplitString, SplitsAtAnyDelimiterAndKeepsEmptyParts) {
    const struct {
        const char* text;
        const char* delimiters;
        std::vector<std::string> parts;
    } cases[] = {
        {"a|b|c", "|", {"a", "b", "c"}}, {"a|b|", "|", {"a", "b", ""}}, {"a;b|c", ";|", {"a", "b", "c"}},
        {"||", "|", {"", "", ""}},       {"abc", "|", {"abc"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> parts = {"old"};
        EXPECT_TRUE(SplitString(c.text, parts, c.delimiters)) << c.text;
        EXPECT_EQ(parts, c.parts) << c.text;
    }
    // Empty text returns false and gives no parts, whereas "||" gives three empty ones. The old
    // content must go even then.
    std::vector<std::string> parts = {"old"};
    EXPECT_FALSE(SplitString("", parts, "|"));
    EXPECT_TRUE(parts.empty());
}

TEST(JoinStrings, JoinsWithTheDelimiter) {
    std::string out = "old";
    EXPECT_TRUE(JoinStrings({"a", "", "c"}, out, "|"));
    EXPECT_EQ(out, "a||c");
    EXPECT_TRUE(JoinStrings({}, out, "|"));
    EXPECT_EQ(out, "");
}
