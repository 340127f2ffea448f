/*
 * Looks up program texts by number, fills their numbered inserts and copies them through the
 * LoadStringA call. Ids 518, 546, 294, 585 and 848 have to exist in the string table, while 59999
 * has to stay unused, since it stands for the missing id throughout.
 */
#include "core/base/StringResource.h"

#include <gtest/gtest.h>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_resources.h"

namespace {

TEST(StringResource, TextsOfTheProgramTableWithTheirInserts) {
    EXPECT_EQ(LoadStringText(518), "Out of memory.");
    EXPECT_EQ(FormatStringText(546, nullptr, {"1", "Main.prf"}), "1 error loading preferences from Main.prf.");
    EXPECT_EQ(FormatStringText(294, nullptr, {1, 1}), "1 hour, 1 minute");
    // The table's escapes arrive as their characters.
    EXPECT_NE(LoadStringText(585).find("message:\nError loading \"%1\"."), std::string::npos);
    EXPECT_EQ(LoadStringText(848).front(), ' ');
}

TEST(StringResource, MissingIdGivesTheFallback) {
    EXPECT_FALSE(HasStringText(59999));
    EXPECT_EQ(LoadStringText(59999, "fallback"), "fallback");
    EXPECT_EQ(LoadStringText(59999), "");
    EXPECT_EQ(FormatStringText(59999, "%1 of %2", {3, 4}), "3 of 4");
}

TEST(StringResource, LoadStringCopiesWithinTheBuffer) {
    char buffer[8];
    // Eight bytes hold seven characters and the terminator, so the 14-character text is cut, and
    // the result counts only the characters copied.
    EXPECT_EQ(LoadStringA(nullptr, 518, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Out of ");
    SetLastError(0);
    EXPECT_EQ(LoadStringA(nullptr, 59999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    const char* whole = nullptr;
    // With size 0 the buffer argument is the address of a pointer, which is set to the stored text
    // itself.
    EXPECT_EQ(LoadStringA(nullptr, 518, reinterpret_cast<LPSTR>(&whole), 0), 14);
    EXPECT_STREQ(whole, "Out of memory.");
}

}  // namespace
