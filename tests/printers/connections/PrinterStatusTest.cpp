/*
 * Checks a printer's status record in memory, with no connection behind it: how it is searched,
 * copied and filled. Status items arrive as pairs of key and value texts, and ApplyStatusItem
 * turns them one at a time into fields of the same record, taking color names from the cassette
 * table by id. FindCassette then searches that record, the head before the slots, and passes over
 * places whose state is 0.
 */
#include "printers/connections/CassetteTable.h"
#include "printers/connections/PrinterStatus.h"
#include "printers/connections/PrinterStatusItems.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PrinterStatus, AFreshRecordCountsEverySlotAsOccupied) {
    PrinterStatus status(PrinterStatus::kOnline);
    EXPECT_EQ(status.FindCassette(0), &status.head);
    // Ids start at 0, so a search for 0 matches the first occupied place. State 0 takes the head
    // out of the search, and the same call now falls through to slot 0.
    status.head.state = 0;
    EXPECT_EQ(status.FindCassette(0), &status.slots[0]);
    status.slots[3].cassetteId = 7;
    EXPECT_EQ(status.FindCassette(7), &status.slots[3]);
    status.slots[3].state = 0;
    EXPECT_EQ(status.FindCassette(7), nullptr);
    EXPECT_EQ(status.queryChannel, -1);
    EXPECT_EQ(status.queryTime, 0);
}

TEST(PrinterStatus, CopiesEveryFieldAndSelfCopyChangesNothing) {
    PrinterStatus a(PrinterStatus::kOnline);
    a.model = "eg3";
    a.slots[2].cassetteId = 5;
    a.slots[2].ribbonLeft = Ostrel::Quantity(100, Ostrel::Unit_Meter, Ostrel::Unit_None);
    a.otherItems["X"] = "y";
    a.channels = {1, 3};
    PrinterStatus b;
    b = a;
    EXPECT_EQ(b.model, "eg3");
    EXPECT_EQ(b.slots[2].ribbonLeft.GetValue(), 100);
    EXPECT_EQ(b.channels, (std::set<int>{1, 3}));
    PrinterStatus& same = b;
    // Assigning through a reference avoids the warning that compilers may give for a plain b = b.
    b = same;
    EXPECT_EQ(b.slots[2].cassetteId, 5);
    EXPECT_EQ(b.otherItems.at("X"), "y");
}

TEST(CassetteTable, ThirtySixRowsWithUniqueNamesAndTheFirstRowOfAnIdNamesIt) {
    ASSERT_EQ(CassetteTableCount, 36);
    std::set<std::string> names;
    std::set<int> ids;
    for (int i = 0; i < CassetteTableCount; ++i) {
        EXPECT_TRUE(names.insert(CassetteTable[i].name).second) << CassetteTable[i].name;
        ids.insert(CassetteTable[i].cassetteId);
    }
    // Thirty-six rows share 32 ids, so some ids have more than one row and a lookup by id has to
    // settle on the first.
    EXPECT_EQ(ids.size(), 32u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 32);
    EXPECT_STREQ(FindCassetteName(5), "Red");
    EXPECT_STREQ(FindCassetteName(12), "Gray");
    EXPECT_EQ(FindCassetteName(33), nullptr);
}

TEST(PrinterStatusItems, EachKeyFillsItsField) {
    PrinterStatus status(PrinterStatus::kOnline);
    status.slots[4].colorName = "kept";
    struct Item {
        const char* key;
        const char* value;
    } items[] = {{"MODEL", "eg3"},       {"model", "other"},    {"MEDIA_SIZE", "1270"}, {"HH_STATUS", "0"},
                 {"HH_COLOR", "5"},      {"HH_LENGTH", "4196"}, {"RS_STATUS", "8"},     {"RS_COLOR2", "12"},
                 {"RS_LENGTH7", "4097"}, {"RS_COLOR4", "99"},   {"RS_COLOR9", "1"},     {"RS_STATUS-1", "1"},
                 {"EMPTY", ""}};
    // Keys are case sensitive, so "model" lands in otherItems and leaves the model alone. A number
    // at the end of an RS_ key picks the slot: RS_COLOR2 with 12 makes slot 2 "Gray".
    for (const Item& item : items) ApplyStatusItem(status, item.key, item.value);
    EXPECT_EQ(status.model, "eg3");
    EXPECT_EQ(status.otherItems.at("model"), "other");
    EXPECT_NEAR(status.mediaSize.ValueIn(Ostrel::Unit_Millimeter, Ostrel::Unit_None), 1270, 1e-9);
    EXPECT_EQ(status.head.state, 0);
    EXPECT_EQ(status.head.cassetteId, 5);
    EXPECT_EQ(status.head.colorName, "Red");
    // The raw length is 4096 above the ribbon left: 4196 gives 100 here, and 4097 gives 1 for slot
    // 7.
    EXPECT_EQ(status.head.ribbonLeft.GetValue(), 100);
    EXPECT_EQ(status.slots[0].state, 8) << "RS_STATUS without a number is slot 0";
    EXPECT_EQ(status.slots[2].colorName, "Gray");
    EXPECT_EQ(status.slots[7].ribbonLeft.GetValue(), 1);
    EXPECT_EQ(status.slots[4].cassetteId, 99);
    EXPECT_EQ(status.slots[4].colorName, "kept") << "an id in no row leaves the name";
    EXPECT_EQ(status.otherItems.at("EMPTY"), "");
    EXPECT_EQ(status.otherItems.count("RS_COLOR9"), 0u) << "slots past the eighth are ignored";
    // State 2 is what a fresh slot holds. Slot 0 was set to 8 and the rest are untouched, so
    // RS_STATUS-1 wrote to no slot.
    for (int i = 1; i < PrinterStatus::kSlotCount; ++i) EXPECT_EQ(status.slots[i].state, 2) << i;
}

}  // namespace
