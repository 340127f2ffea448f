/*
 * Checks how named inks are defined, by call or from options, and how their CMYK values are read
 * back. The table is shared by the whole process, so the fixture empties it around each test;
 * otherwise an earlier definition would win over a later one. Values preset before a lookup show
 * whether a failed one left the outputs alone.
 */
#include <gtest/gtest.h>

#include "riplib/api/ink_table.h"

namespace {

class InkTable : public ::testing::Test {
  protected:
    void SetUp() override { ink_table_reset(); }
    void TearDown() override { ink_table_reset(); }
};

TEST_F(InkTable, NothingIsFoundBeforeTheFirstDefinition) {
    ink_record record;
    EXPECT_FALSE(ink_lookup("Cyan", &record));
    float c = 9, m = 9, y = 9, k = 9;
    EXPECT_EQ(ink_simulate_plate("Gray", &c, &m, &y, &k, nullptr, nullptr), 0);
    EXPECT_EQ(c, 9);
}

TEST_F(InkTable, FirstDefinitionWinsAndNamesMatchExactly) {
    EXPECT_EQ(ink_define("Spot Orange", 0.0f, 0.5f, 1.0f, 0.0f), 0);
    // The repeat also returns 0, so only the values read back show that it was ignored.
    EXPECT_EQ(ink_define("Spot Orange", 1.0f, 1.0f, 1.0f, 1.0f), 0);
    float c = -1, m = -1, y = -1, k = -1;
    EXPECT_EQ(ink_simulate("Spot Orange", &c, &m, &y, &k), 1);
    EXPECT_FLOAT_EQ(c, 0.0f);
    EXPECT_FLOAT_EQ(m, 0.5f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    EXPECT_FLOAT_EQ(k, 0.0f);
    ink_record record;
    ASSERT_TRUE(ink_lookup("Spot Orange", &record));
    EXPECT_EQ(record.kind, INK_KIND_CMYK);
    EXPECT_FALSE(ink_lookup("spot orange", &record));
    EXPECT_FALSE(ink_lookup("Spot Orange ", &record));
}

TEST_F(InkTable, GrayDefaultOnlyForTheExactName) {
    ink_define("Other", 0.1f, 0.2f, 0.3f, 0.4f);
    float c = -1, m = -1, y = -1, k = -1;
    EXPECT_EQ(ink_simulate("Gray", &c, &m, &y, &k), 1);
    EXPECT_FLOAT_EQ(c, 0.0f);
    EXPECT_FLOAT_EQ(k, 1.0f);
    c = m = y = k = -1;
    EXPECT_EQ(ink_simulate("gray", &c, &m, &y, &k), 0);
    EXPECT_FLOAT_EQ(c, -1.0f);
    EXPECT_EQ(ink_simulate_plate("Gray", &c, &m, &y, &k, "in.icc", "out.icc"), 0);
    // The built-in Gray has k = 1; a definition of that name takes its place, giving 0.5.
    ink_define("Gray", 0.0f, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(ink_simulate("Gray", &c, &m, &y, &k), 1);
    EXPECT_FLOAT_EQ(k, 0.5f);
}

TEST_F(InkTable, StartUpDefinitionsFromTheOptionDatabase) {
    QBXopt_db* db = qbxopt_initialize(nullptr, 0);
    // The part after "Ink!" becomes the ink name. Three numbers instead of four define nothing,
    // and the prefix must match in case, so "ink!lower" is passed over.
    qbxopt_put(db, "Ink!Spot Orange", "0 0.5 1 0");
    qbxopt_put(db, "Ink!Three", "0.1 0.2 0.3");
    qbxopt_put(db, "Ink!Over", "2 -1 0 0");
    qbxopt_put(db, "ink!lower", "1 1 1 1");
    ink_define_from_options(db);
    float c, m, y, k;
    EXPECT_EQ(ink_simulate("Spot Orange", &c, &m, &y, &k), 1);
    EXPECT_FLOAT_EQ(y, 1.0f);
    EXPECT_EQ(ink_simulate("Three", &c, &m, &y, &k), 0);
    EXPECT_EQ(ink_simulate("Over", &c, &m, &y, &k), 1);
    EXPECT_FLOAT_EQ(c, 2.0f);  // not clamped
    EXPECT_FLOAT_EQ(m, -1.0f);
    EXPECT_EQ(ink_simulate("lower", &c, &m, &y, &k), 0);
    qbxopt_free(db);
}

}  // namespace
