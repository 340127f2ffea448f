/*
 * Runs StringTokenizer over character ranges and compares the tokens it hands out with the
 * expected lists. The helper loops on HasMore and Next as a caller would, and then requires AtEnd,
 * so each list case also covers the end state. Runs of separators yield no token, unlike a split
 * that keeps empty parts.
 */
#include "core/base/StringTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const std::string& text, const std::string& separators) {
    StringTokenizer tokenizer(text.data(), text.data() + text.size(), separators);
    std::vector<std::string> tokens;
    while (tokenizer.HasMore()) tokens.push_back(tokenizer.Next());
    EXPECT_TRUE(tokenizer.AtEnd());
    return tokens;
}

TEST(StringTokenizer, SplitsAtAnySeparatorAndSkipsEmptyTokens) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Tokens("a,b,,c", ","), (V{"a", "b", "c"}));
    EXPECT_EQ(Tokens("/home//user\\docs/", "/\\"), (V{"home", "user", "docs"}));
    EXPECT_EQ(Tokens("one", ","), (V{"one"}));
    EXPECT_EQ(Tokens(",,,", ","), V{});
    EXPECT_EQ(Tokens("", ","), V{});
    EXPECT_EQ(Tokens("a b", ""), (V{"a b"}));
}

TEST(StringTokenizer, OnlySeparatorsOrNothingIsAtEndAtOnce) {
    const std::string separators = ";;;";
    StringTokenizer onlySeparators(separators.data(), separators.data() + separators.size(), ";");
    EXPECT_TRUE(onlySeparators.AtEnd());
    EXPECT_FALSE(onlySeparators.HasMore());
    StringTokenizer empty;
    EXPECT_TRUE(empty.AtEnd());
    // Tokens are never empty, so an empty result from Next means there was nothing left.
    EXPECT_EQ(empty.Next(), "");
}

}  // namespace
