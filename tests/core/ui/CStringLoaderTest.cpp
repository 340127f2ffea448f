/*
 * Checks how string resources are loaded into CString variables one by one and as the loader's own
 * messages. A DialogScript stands in for the user and records the message boxes, so each failure
 * can be judged by both the strings and the warning.
 */
#include "core/ui/CStringLoader.h"

#include <gtest/gtest.h>

#include "platform/mfc/DialogScript.h"
#include "platform/mfc/MessageBoxes.h"

namespace {

TEST(CStringLoader, AMissingIdInTheMiddleStopsTheTableWithOneWarning) {
    tess_mfc::DialogScript script;
    CString first, missing("old"), last("untouched");
    const CStringLoader::Entry table[] = {{&first, 518}, {&missing, 64999}, {&last, 136}};
    EXPECT_EQ(CStringLoader::LoadTable(nullptr, table, 3), -1);
    // Entries are handled in order: 518 is filled, 64999 fails and empties its target, and the
    // loop ends before 136.
    EXPECT_EQ(first, "Out of memory.");
    EXPECT_EQ(missing, "");
    EXPECT_EQ(last, "untouched");
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_EQ(script.Boxes()[0].text, "Error loading string resource for ID 64999.");
    EXPECT_EQ(script.Boxes()[0].type, MB_ICONWARNING);

    const CStringLoader::Entry3 three[] = {{&missing, 136, 99}};
    // ID 136 loads here, so last kept its text above because loading stopped, not because 136 was
    // missing.
    EXPECT_EQ(CStringLoader::LoadTable(nullptr, three, 1), 0);
    EXPECT_EQ(missing, "Tessaline");
}

TEST(CStringLoader, OwnMessagesTakeTheTablesWordingAndKeepTheirOwnWhenMissing) {
    tess_mfc::DialogScript script;
    CStringLoader::LoadOwnMessages(nullptr, 517);
    EXPECT_EQ(StringLoadErrorTemplate(), "Error loading string resource for ID %1!d!.");
    EXPECT_EQ(OutOfMemoryText(), "Out of memory.");
    EXPECT_TRUE(script.Boxes().empty());
    CStringLoader::LoadOwnMessages(nullptr, 64999);
    // Loading from 517 raised no box, so this one belongs to 64999 alone.
    EXPECT_EQ(script.Boxes().size(), 1u);
    EXPECT_FALSE(StringLoadErrorTemplate().IsEmpty());  // later warnings still have words
}

}  // namespace
