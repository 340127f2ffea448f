// Options by numeric id: the maps and completed definitions, the database made from them, and
// the reading and changing of choice lists.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "core/options/QBXOptsDb.h"
#include "jobs/PluginOpts.h"
#include "tests/jobs/TestPlugin.h"

namespace {

// GetValueName takes a value id without its option, so value ids must not repeat from one choice
// option to the next.
enum { kColours = 101, kMode = 102, kName = 103, kEmpty = 104, kRed = 1, kGreen = 2, kBlue = 3, kFast = 4, kFine = 5 };

QBXopt_entry Entry(const char* name, int type, const char* value = nullptr) {
    QBXopt_entry e = {};
    e.name = name;
    e.type = type;
    e.value = value;
    return e;
}

class Options : public PluginOpts {
  public:
    Options() {
        // The base works on this object's own array, so m_defCount has to match the size of defs.
        m_defs = defs;
        m_defCount = 4;
    }
    // Not const, because BuildMaps completes valid, longhelp and value in place and the tests read
    // them back here. kEmpty has no row in values, which is what makes the first BuildMaps fail.
    PluginOptDef defs[4] = {{kColours, Entry("colours", qbxopt_multi_choice)},
                            {kMode, Entry("mode", qbxopt_single_choice)},
                            {kName, Entry("name", qbxopt_string, "plain")},
                            {kEmpty, Entry("empty", qbxopt_single_choice)}};
    // The last field flags a default. Both values of "mode" carry it to show that a single choice
    // keeps only the last one, while "colours" keeps every flagged value.
    const PluginOptValue values[5] = {{kColours, kRed, "red", "Red ink", true},
                                      {kColours, kGreen, "green", "", false},
                                      {kColours, kBlue, "blue", "", true},
                                      {kMode, kFast, "fast", nullptr, true},
                                      {kMode, kFine, "fine", nullptr, true}};
};

TEST(PluginOpts, TheMapsCompleteEachChoiceOptionFromItsValues) {
    Options o;
    // The option without values is reported; the others are complete all the same.
    EXPECT_FALSE(o.BuildMaps(o.defs, 4, o.values, 5));
    EXPECT_STREQ(o.GetKeyName(kMode), "mode");
    EXPECT_STREQ(o.GetValueName(kBlue), "blue");
    // The second argument is a zero-based position among the option's own values: blue is third of
    // the colours, so 2 finds it, while 2 is already past the two modes and gives -1.
    EXPECT_EQ(o.FindValueId(kColours, 2), kBlue);
    EXPECT_EQ(o.FindValueId(kMode, 1), kFine);
    EXPECT_EQ(o.FindValueId(kMode, 2), -1);
    EXPECT_STREQ(o.defs[0].entry.valid, "red,green,blue");
    // One help text per value, joined by "|", with empty ones keeping their place: "Red ink", ""
    // and "" give two trailing bars. The modes have null help throughout, so their longhelp stays
    // null.
    EXPECT_STREQ(o.defs[0].entry.longhelp, "Red ink||");
    EXPECT_STREQ(o.defs[0].entry.value, "red,blue");  // the flagged values
    EXPECT_STREQ(o.defs[1].entry.value, "fine");      // the last flagged one
    EXPECT_EQ(o.defs[1].entry.longhelp, nullptr);
}

TEST(PluginOpts, TheDatabaseComesFromTheTableAndChoiceListsChangeByValue) {
    Options o;
    // A choice without values would make BuildMaps fail, so the fourth option becomes a plain
    // string here.
    o.defs[3] = {kEmpty, Entry("empty", qbxopt_string, "")};
    ASSERT_TRUE(o.BuildMaps(o.defs, 4, o.values, 5));
    QBXOptsDb db;
    ASSERT_EQ(o.InitializeDB(&db), 0);
    EXPECT_STREQ(o.GetString(kColours), "red,blue");
    EXPECT_TRUE(o.HasValue(kColours, kBlue));
    EXPECT_FALSE(o.HasValue(kColours, kGreen));
    struct Case {
        int value;
        bool on;
        const char* list;
    } cases[] = {{kGreen, true, "red,blue,green"},
                 {kGreen, true, "red,blue,green"},
                 {kRed, false, "blue,green"},
                 {kGreen, false, "blue"},
                 {kRed, false, "blue"},
                 {kBlue, false, ""}};
    // Each row starts from the list the row before left, so their order matters. A value switched
    // on goes to the end, not to its table position, and asking for the state it already has
    // succeeds without a change.
    for (const Case& c : cases) {
        EXPECT_TRUE(o.ToggleValue(kColours, c.value, c.on)) << c.list;
        EXPECT_STREQ(o.GetString(kColours), c.list);
    }
    // Unlike the toggles above, a whole set comes out by ascending id, which is also the table's
    // order, however the caller lists it.
    EXPECT_TRUE(o.SetValueSet(kColours, {kBlue, kRed}));
    EXPECT_STREQ(o.GetString(kColours), "red,blue");
    // In a single choice the new value replaces the old one, here the default "fine".
    EXPECT_TRUE(o.ToggleValue(kMode, kFast, true));
    EXPECT_STREQ(o.GetString(kMode), "fast");
    EXPECT_FALSE(o.ToggleValue(kName, kFast, true));  // not a choice
    EXPECT_TRUE(o.SetDouble(kName, 1.5));
    EXPECT_STREQ(o.GetString(kName), "1.5000000000000");
    EXPECT_TRUE(o.SetInt(kName, -7));
    EXPECT_EQ(o.GetInt(kName), -7);
}

TEST(PluginOpts, APluginWithoutATableFindsNothingAndLoadsItsButtonPictures) {
    jobs_test::TestPlugin plugin;
    QBXOptsDb db;
    // Minus one tells a plugin without definitions from a positive error of the database.
    EXPECT_EQ(plugin.InitializeDB(&db), -1);
    EXPECT_FALSE(plugin.HasOption(kMode));
    EXPECT_EQ(plugin.GetString(kMode), nullptr);
    EXPECT_EQ(plugin.ReservedA(nullptr, nullptr), 2);
    EXPECT_EQ(plugin.LoadButtonImage(), nullptr);  // button id 0
}

}  // namespace
