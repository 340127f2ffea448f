// The C-table dump and the help and usage texts.
#include "core/options/qbxopt.h"
#include "tests/core/options/QbxoptTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace qbxopt_test;

namespace {

// Checks the C source form of an option table and the help texts made from the same fields. A
// database is dumped to a string or a file, read back with qbxopt_undumpstring or qbxopt_undump,
// and compared field by field with the original. The help and usage cases reuse this table, so a
// change to it also changes the expected usage text. Its entries mix hidden and static flags, null
// and filled help texts, and a value full of characters that need escaping in C.
const QBXopt_entry kDescribed[] = {
    {"al", "", "-mode fine -w 2", 0, qbxopt_alias, 0, nullptr, nullptr, nullptr, nullptr},
    {"both", "x", nullptr, QBXOPT_HIDDEN | QBXOPT_STATIC, qbxopt_string, -3, "short", "long", nullptr, "spare"},
    {"mode", "fine", nullptr, QBXOPT_STATIC, qbxopt_single_choice, 7, "Screen mode", nullptr, "fine,coarse", nullptr},
    {"odd", "quote \" apos ' tab\t nl\n cr\r bell\a back\\", nullptr, QBXOPT_HIDDEN, qbxopt_string, 0,
     "ends in a backslash\\", nullptr, nullptr, nullptr},
    {"on", "true", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
    {"w", "1", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, "1-10", nullptr},
    {}};

// Gives the dump as a string. It returns a value, so it can use EXPECT but not ASSERT, which needs
// a void function.
std::string DumpText(QBXopt_db* db, uint32_t style = 0) {
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    EXPECT_EQ(qbxopt_dumpfp(db, out, style), 0);
    // The buffer and its size are valid only after the stream has been flushed or closed, so this
    // comes before they are read. The buffer comes from the C library and is released with free.
    std::fclose(out);
    std::string text(bytes, size);
    std::free(bytes);
    return text;
}

void ExpectSameOptions(QBXopt_db* a, QBXopt_db* b) {
    // The loop looks up each key in both databases and uses the nodes unchecked, so it must not
    // start with different keys.
    ASSERT_EQ(Keys(a), Keys(b));
    // Null and an empty string count as different, so a dump that wrote "" for NULL would be
    // caught.
    auto same = [](const char* x, const char* y) { return (!x && !y) || (x && y && std::string(x) == y); };
    for (const std::string& key : Keys(a)) {
        SCOPED_TRACE(key);
        const QBXopt_node* x = qbxopt_find(a, key.c_str());
        const QBXopt_node* y = qbxopt_find(b, key.c_str());
        EXPECT_TRUE(same(x->value, y->value));
        EXPECT_TRUE(same(x->alias, y->alias));
        EXPECT_TRUE(same(x->shorthelp, y->shorthelp));
        EXPECT_TRUE(same(x->longhelp, y->longhelp));
        EXPECT_TRUE(same(x->valid, y->valid));
        EXPECT_TRUE(same(x->spare, y->spare));
        EXPECT_EQ(x->type, y->type);
        // Only the two flags that a table entry sets here are compared; others, such as
        // QBXOPT_STORED, are masked out.
        EXPECT_EQ(x->flags & (QBXOPT_HIDDEN | QBXOPT_STATIC), y->flags & (QBXOPT_HIDDEN | QBXOPT_STATIC));
        EXPECT_EQ(x->user, y->user);
    }
}

TEST(QbxoptDump, DumpOfOneOptionIsCSource) {
    const QBXopt_entry table[] = {{"mode", "fine", nullptr, QBXOPT_STATIC, qbxopt_single_choice, 7, "Screen mode",
                                   nullptr, "fine,coarse", nullptr},
                                  {}};
    Db db = MakeDb(table);
    EXPECT_EQ(DumpText(db.get()),
              "QBXopt_entry optdata[]={\n"
              "{ \"mode\", \"fine\", NULL, QBXOPT_STATIC, qbxopt_single_choice, 7, \"Screen mode\", NULL, "
              "\"fine,coarse\", NULL },\n"
              "{ NULL, NULL, NULL, 0, 0, 0, NULL, NULL, NULL, NULL }\n};\n");
}

TEST(QbxoptDump, DumpAndUndumpGiveTheSameOptions) {
    Db db = MakeDb(kDescribed);
    ASSERT_TRUE(db);
    std::string text = DumpText(db.get());
    // The flags are written by name in a fixed order, whatever their order in the table.
    EXPECT_NE(text.find("QBXOPT_STATIC|QBXOPT_HIDDEN"), std::string::npos);
    // A null database asks for a new one, which the caller then owns.
    Db back(qbxopt_undumpstring(nullptr, text.c_str()));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->errtext, "") << text;
    ExpectSameOptions(db.get(), back.get());

    tess_test::TempDir dir;
    std::string path = dir.file("options.c");
    ASSERT_EQ(qbxopt_dump(db.get(), path.c_str(), 0), 0);
    EXPECT_EQ(tess_test::ReadFileBytes(path), text);
    Db fromFile(qbxopt_undump(path.c_str()));
    ASSERT_TRUE(fromFile);
    ExpectSameOptions(db.get(), fromFile.get());
}

TEST(QbxoptDump, PointerValuesRoundTrip) {
    int target = 0;
    const QBXopt_entry table[] = {{"p", reinterpret_cast<const char*>(&target), nullptr, 0, qbxopt_pointer, 0, nullptr,
                                   nullptr, nullptr, nullptr},
                                  {}};
    Db db = MakeDb(table);
    // The address survives because writing and reading happen in the same process; in another run
    // it would mean nothing.
    Db back(qbxopt_undumpstring(nullptr, DumpText(db.get()).c_str()));
    EXPECT_EQ(qbxopt_get(back.get(), "p"), reinterpret_cast<const char*>(&target));
}

struct UndumpFailure {
    const char* text;
    const char* message;
    std::vector<std::string> keys;  // what the database holds afterwards
};

TEST(QbxoptDump, UndumpStopsAtTheFirstBadLine) {
    // Entries are added one by one, so those before a bad line stay. In the second text a is
    // added, b fails on an unknown type name and c is not reached. The third text has too few
    // fields and "\r\n" line ends; its bad entry is on the second line but is reported as number
    // 1.
    const UndumpFailure failures[] = {
        {"no table here", "error parsing string qbxopt_undumpstring:\n   \"QBXopt_entry\" not found\n", {"kept"}},
        {"QBXopt_entry x[]={\n{ \"a\", \"1\", NULL, 0, qbxopt_int, 0, NULL, NULL, NULL, NULL },\n"
         "{ \"b\", \"1\", NULL, 0, qbxopt_integer, 0, NULL, NULL, NULL, NULL },\n"
         "{ \"c\", \"1\", NULL, 0, qbxopt_int, 0, NULL, NULL, NULL, NULL },\n",
         "error adding entry for 'b'",
         {"a", "kept"}},
        {"QBXopt_entry x[]={\r\n{ \"a\", \"1\", NULL, 0 },\r\n",
         "error while parsing dump string at line number 1",
         {"kept"}},
    };
    for (const UndumpFailure& f : failures) {
        SCOPED_TRACE(f.text);
        Db db = MakeDb();
        ASSERT_EQ(qbxopt_put(db.get(), "kept", "v"), 0);
        QBXopt_db* same = qbxopt_undumpstring(db.get(), f.text);
        EXPECT_EQ(same, db.get());
        EXPECT_STREQ(db->errtext, f.message);
        EXPECT_EQ(Keys(db.get()), f.keys);
    }
    Db db = MakeDb();
    EXPECT_EQ(qbxopt_undumpstring(db.get(), nullptr), db.get());
    // A file that cannot be opened still gives a database, so callers must look at errtext and not
    // only test for null.
    Db missing(qbxopt_undump("/nonexistent/options.c"));
    ASSERT_TRUE(missing);
    // Finding the text at position 0 makes this a prefix test; what follows the colon is left
    // open.
    EXPECT_EQ(std::string(missing->errtext).rfind("error opening file '/nonexistent/options.c' in qbxopt_undump:", 0),
              0u);
    EXPECT_EQ(qbxopt_dump(db.get(), "/nonexistent/options.c", 0), 1);
    EXPECT_EQ(std::string(db->errtext).rfind("error opening file '/nonexistent/options.c' in qbxopt_dump:", 0), 0u);
    EXPECT_EQ(qbxopt_dumpfp(db.get(), nullptr, 0), 1);
    EXPECT_STREQ(db->errtext, "error NULL FILE pointer in qbxopt_dumpfp\n");
}

// The long text is used if there is one, then the short one, then a fixed phrase. An unknown key
// gives null, and so does a null key, which also sets an error text.
TEST(QbxoptHelp, HelpPrefersTheLongText) {
    Db db = MakeDb(kDescribed);
    EXPECT_EQ(Take(qbxopt_help(db.get(), "both")), "-both - long");
    EXPECT_EQ(Take(qbxopt_help(db.get(), "mode")), "-mode - Screen mode");
    EXPECT_EQ(Take(qbxopt_help(db.get(), "on")), "-on - No help available");
    EXPECT_EQ(qbxopt_help(db.get(), "missing"), nullptr);
    EXPECT_EQ(qbxopt_help(db.get(), nullptr), nullptr);
    EXPECT_STREQ(db->errtext, "qbxopt_help with key == NULL not yet implemented");
}

TEST(QbxoptHelp, UsageLinesInAColumn) {
    Db db = MakeDb(kDescribed);
    ASSERT_TRUE(db);
    const QBXopt_entry extra[] = {{"choice", "", "-w 3", 0, qbxopt_alias, 0, nullptr, nullptr, ",true", nullptr},
                                  {"f", "1.5", nullptr, 0, qbxopt_float, 0, nullptr, nullptr, "0-2", nullptr},
                                  {"help", "", nullptr, 0, qbxopt_string, 0, "with help", nullptr, "a,b", nullptr},
                                  {}};
    // These are added last but appear in key order among the others, while the hidden "both" and
    // "odd" are left out.
    for (const QBXopt_entry* e = extra; e->name; ++e) ASSERT_EQ(qbxopt_putentry(db.get(), e), 0) << db->errtext;
    // The widest label is "-mode <single>" (14).
    EXPECT_EQ(Take(qbxopt_usage(db.get(), 0)),
              "-al            Equivalent to '-mode fine -w 2'\n"
              "-choice        Equivalent to '-w 3' (,true)\n"
              "-f <float>     can be (0-2)\n"
              "-help <string> with help (a,b)\n"
              "-mode <single> Screen mode (fine,coarse)\n"
              "-on <0|1>\n"
              "-w <int>       can be (1-10)\n");
    // In switch style a boolean takes no value, so its label has no "<0|1>".
    EXPECT_NE(Take(qbxopt_usage(db.get(), QBXOPT_SWITCHES)).find("-on\n"), std::string::npos);
}

TEST(QbxoptHelp, UsageOfWideLabelsPutsTheHelpBelow) {
    // The first label is 35 characters wide, too wide for a column, and this changes the layout of
    // the whole text: each help text moves to the line below its label. An option without help,
    // such as plain, then gets an empty line.
    const QBXopt_entry table[] = {
        {"aVeryLongOptionNameIndeed", "", nullptr, 0, qbxopt_string, 0, "help text", nullptr, "x,y", nullptr},
        {"plain", "true", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
        {"z", "", "-plain 0", 0, qbxopt_alias, 0, nullptr, nullptr, nullptr, nullptr},
        {}};
    Db db = MakeDb(table);
    EXPECT_EQ(Take(qbxopt_usage(db.get(), 0)),
              "-aVeryLongOptionNameIndeed <string>\nhelp text (x,y)\n"
              "-plain <0|1>\n\n"
              "-z\nEquivalent to '-plain 0'\n");
    Db empty = MakeDb();
    EXPECT_EQ(Take(qbxopt_usage(empty.get(), 0)), "");
}

}  // namespace
