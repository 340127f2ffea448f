// Command strings in their three boolean styles, reader errors, argument vectors.
#include "core/options/qbxopt.h"
#include "tests/core/options/QbxoptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace qbxopt_test;

namespace {

// Checks how an option database is written as command text or as an argument vector, and how both
// are read back. A database is built from a table that ends in an entry with a null name, written
// by qbxopt_mkcmd or qbxopt_mkargv, and the result is compared or read into a second database.
// qbxopt_rdcmd gives 0 or the place where it stopped, while qbxopt_parseargs gives the number of
// arguments left over or a negative number. Writer and reader need the same boolean style, because
// a bare tag is complete in one style and lacks its value in another.
const QBXopt_entry kJobOptions[] = {Entry("a", "false", qbxopt_boolean),     Entry("b", "false", qbxopt_boolean),
                                    Entry("copies", "1", qbxopt_int),        Entry("empty", "x", qbxopt_string),
                                    Entry("inks", "", qbxopt_list),          Entry("name", "", qbxopt_string),
                                    Entry("note", "", qbxopt_string),        Entry("quote", "", qbxopt_string),
                                    Entry("scale", "100%", qbxopt_quantity), {}};

TEST(QbxoptCmd, BooleanStyles) {
    const QBXopt_entry table[] = {Entry("a", "true", qbxopt_boolean), Entry("b", "false", qbxopt_boolean), {}};
    Db db = MakeDb(table);
    EXPECT_EQ(Take(qbxopt_mkcmd(db.get(), 0)), " -a true -b false");
    EXPECT_EQ(Take(qbxopt_mkcmd(db.get(), QBXOPT_BOOL_DIGITS)), " -a 1 -b 0");
    // Switch style leaves a false boolean out, so the text gives false back only where the target
    // already holds it.
    EXPECT_EQ(Take(qbxopt_mkcmd(db.get(), QBXOPT_SWITCHES)), " -a");
}

// Aliases and hidden options are not written, and a list becomes one pair per item, with "\,"
// turned back into a comma and the empty item dropped. Double quotes go round blanks, single
// quotes or an empty value, and single quotes round a double quote. A value with both kinds is
// written as adjoining quoted pieces.
TEST(QbxoptCmd, WriterKeepsOrdinaryValuesAndQuotesTheRest) {
    const QBXopt_entry table[] = {Entry("al", "", qbxopt_alias, nullptr, "-w 1"),
                                  Entry("e", "", qbxopt_string),
                                  Entry("h", "hidden", qbxopt_string, nullptr, nullptr, QBXOPT_HIDDEN),
                                  Entry("l", "one,two words,,x\\,y", qbxopt_list),
                                  Entry("q", "it's", qbxopt_string),
                                  Entry("r", "say \"hi\"", qbxopt_string),
                                  Entry("s", "two words", qbxopt_string),
                                  Entry("t", "both ' and \"", qbxopt_string),
                                  Entry("w", "C:\\dir\\file.ps", qbxopt_string),
                                  {}};
    Db db = MakeDb(table);
    EXPECT_EQ(Take(qbxopt_mkcmd(db.get(), 0)),
              " -e \"\" -l one -l \"two words\" -l x,y -q \"it's\" -r 'say \"hi\"' -s \"two words\""
              " -t \"both ' and \"'\"' -w C:\\dir\\file.ps");
}

// The asserts return from this helper alone, not from the test that calls it. The values cover
// what needs care in a command text: an empty value over the default "x", a comma inside a list
// item, a double blank and both quote characters.
void SetSample(QBXopt_db* db) {
    ASSERT_EQ(qbxopt_put(db, "a", "true"), 0);
    ASSERT_EQ(qbxopt_put(db, "copies", "3"), 0);
    ASSERT_EQ(qbxopt_put(db, "empty", ""), 0);
    ASSERT_EQ(qbxopt_additem(db, "inks", "Cyan"), 0);
    ASSERT_EQ(qbxopt_additem(db, "inks", "Spot, gold"), 0);
    ASSERT_EQ(qbxopt_put(db, "name", "job with  blanks"), 0);
    ASSERT_EQ(qbxopt_put(db, "note", "it's \"quoted\""), 0);
    ASSERT_EQ(qbxopt_put(db, "quote", "'"), 0);
    ASSERT_EQ(qbxopt_put(db, "scale", "8.5in"), 0);
}

TEST(QbxoptCmd, CommandStringsRoundTripInEveryStyle) {
    for (uint32_t style : {0u, QBXOPT_BOOL_DIGITS, QBXOPT_SWITCHES}) {
        SCOPED_TRACE(style);
        Db source = MakeDb(kJobOptions);
        SetSample(source.get());
        std::string text = Take(qbxopt_mkcmd(source.get(), style));
        Db target = MakeDb(kJobOptions);
        // The first -inks of a text must replace this item and the second must append to it, or
        // the target would not end with exactly the two inks of the source.
        ASSERT_EQ(qbxopt_put(target.get(), "inks", "stale"), 0);
        EXPECT_EQ(qbxopt_rdcmd(target.get(), text.c_str(), style), 0) << text << "\n" << target->errtext;
        for (const QBXopt_entry* e = kJobOptions; e->name; ++e)
            EXPECT_EQ(Value(target.get(), e->name), Value(source.get(), e->name)) << e->name << " in " << text;
    }
}

struct ReadCase {
    const char* text;
    int position;
    const char* message;  // null: whatever the error text holds
};

TEST(QbxoptCmd, ReaderStopsWhereTheTextIsWrong) {
    // The position counts characters from 0. A missing value or an open quote is reported at the
    // end of the text, a bad value just behind itself (" -copies many" gives 13), and a word
    // without a dash at its first character (" -a 1 stray" gives 6). Blanks alone are a valid,
    // empty command.
    const ReadCase cases[] = {
        {" -a 1 -b", 8, "missing argument for tag 'b' in qbxopt_rdcmd"},
        {" -name \"open", 12, "missing close quote"},
        {" -name 'open \"", 14, "missing close quote"},
        {" -copies many", 13, "tag 'copies' is an integer; 'many' is not a valid value"},
        {" -a 1 stray", 6, nullptr},
        {"stray -a 1", -1, nullptr},  // position 0 would read as success
        {" - x", 2, nullptr},
        {"-a 1", 0, ""},
        {"", 0, ""},
        {"   ", 0, ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        Db db = MakeDb(kJobOptions);
        EXPECT_EQ(qbxopt_rdcmd(db.get(), c.text, 0), c.position);
        if (c.message) EXPECT_STREQ(db->errtext, c.message);
        else EXPECT_NE(db->errtext[0], '\0');
    }
}

// A tag holding a line end would become lines of its own in an option file (and so set a real
// "prefsLenUnits" here); the reader refuses it where it stands and keeps the pairs before it.
TEST(QbxoptCmd, ReaderRefusesTagsThatWouldNotReadBack) {
    Db db = MakeDb(kJobOptions);
    const char text[] = " -copies 3 -job\nprefsLenUnits millimeters";
    // The line end does not end the tag; the blank after "prefsLenUnits" does. The reader
    // therefore stops where the value "millimeters" begins, and the message shows the line end as
    // a backslash and an "n".
    EXPECT_EQ(qbxopt_rdcmd(db.get(), text, 0), int(std::strlen(" -copies 3 -job\nprefsLenUnits ")));
    EXPECT_NE(std::string(db->errtext).find("invalid key 'job\\nprefsLenUnits' in qbxopt_rdcmd"), std::string::npos)
        << db->errtext;
    EXPECT_EQ(Value(db.get(), "copies"), "3");
    EXPECT_FALSE(qbxopt_exists(db.get(), "prefsLenUnits"));
    EXPECT_EQ(WrittenFile(db.get()).find("prefsLenUnits"), std::string::npos);
    // In " -a=b 1" the tag fills positions 2 to 4, so the value begins at 6.
    EXPECT_EQ(qbxopt_rdcmd(db.get(), " -a=b 1", 0), 6);
    EXPECT_EQ(qbxopt_rdcmd(db.get(), " -#hidden 1", 0), 10);
}

TEST(QbxoptCmd, ReaderValues) {
    Db db = MakeDb(kJobOptions);
    // Quoted pieces that touch are joined, so 'it''s' reads as its, while single quotes inside
    // double quotes are ordinary characters. The unknown tag -fresh adds a string option.
    EXPECT_EQ(qbxopt_rdcmd(db.get(), " -name 'it''s' -note \"a 'b'\" -copies 2 -copies 4 -fresh v -empty \"\"", 0), 0);
    EXPECT_EQ(Value(db.get(), "name"), "its");
    EXPECT_EQ(Value(db.get(), "note"), "a 'b'");
    EXPECT_EQ(Value(db.get(), "copies"), "4");  // a repeated tag keeps its last value
    EXPECT_EQ(Value(db.get(), "fresh"), "v");
    EXPECT_EQ(qbxopt_gettype(db.get(), "fresh"), qbxopt_string);
    EXPECT_EQ(Value(db.get(), "empty"), "");
    EXPECT_EQ(qbxopt_rdcmd(db.get(), " -inks one", 0), 0);
    EXPECT_EQ(Value(db.get(), "inks"), "one");  // a list's value is replaced by the item
}

TEST(QbxoptCmd, AliasesAndSwitchesTakeNoValue) {
    const QBXopt_entry table[] = {Entry("al", "", qbxopt_alias, nullptr, "-copies 9"),
                                  Entry("b", "false", qbxopt_boolean),
                                  Entry("copies", "1", qbxopt_int),
                                  {}};
    Db db = MakeDb(table);
    // If -al took a value it would swallow "-b", and b would stay false. In this style the boolean
    // may also end the text without a value.
    EXPECT_EQ(qbxopt_rdcmd(db.get(), " -al -b", QBXOPT_SWITCHES), 0);
    EXPECT_EQ(Value(db.get(), "copies"), "9");
    EXPECT_EQ(Value(db.get(), "b"), "true");
}

TEST(QbxoptCmd, PointerValuesPrintInFullAndAreNotReadBack) {
    int target = 0;
    const QBXopt_entry table[] = {Entry("p", reinterpret_cast<const char*>(&target), qbxopt_pointer), {}};
    Db db = MakeDb(table);
    std::string text = Take(qbxopt_mkcmd(db.get(), 0));
    char expected[64];
    // The width of 8 is a minimum: short addresses are padded with zeros and longer ones are
    // printed whole.
    snprintf(expected, sizeof expected, " -p 0x%08lx",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&target)));
    EXPECT_EQ(text, expected);
    // Read back, the pair is passed over: a pointer from a text could point anywhere.
    ASSERT_EQ(qbxopt_put(db.get(), "p", nullptr), 0);
    // The option -after shows that the reader skips the tag together with its value and then goes
    // on.
    EXPECT_EQ(qbxopt_rdcmd(db.get(), (text + " -after 1").c_str(), 0), 0);
    EXPECT_EQ(qbxopt_get(db.get(), "p"), nullptr);
    EXPECT_EQ(Value(db.get(), "after"), "1");
}

TEST(QbxoptCmd, ArgumentVectorEndsWithNull) {
    const QBXopt_entry table[] = {Entry("al", "", qbxopt_alias, nullptr, "-n 2"),
                                  Entry("b", "true", qbxopt_boolean),
                                  Entry("h", "x", qbxopt_string, nullptr, nullptr, QBXOPT_HIDDEN),
                                  Entry("n", "7", qbxopt_int),
                                  Entry("s", "", qbxopt_string),
                                  {}};
    Db db = MakeDb(table);
    char** argv = nullptr;
    // The count takes in the leading "mkargv" but not the closing null pointer. Values are
    // separate elements and need no quotes, so the empty s is an empty element.
    ASSERT_EQ(qbxopt_mkargv(db.get(), &argv), 7);
    std::vector<std::string> elements(argv, argv + 7);
    EXPECT_EQ(elements, (std::vector<std::string>{"mkargv", "-b", "true", "-n", "7", "-s", ""}));
    EXPECT_EQ(argv[7], nullptr);

    // The vector reads back into a fresh database of the same options.
    Db target = MakeDb(table);
    ASSERT_EQ(qbxopt_put(target.get(), "n", "1"), 0);
    EXPECT_EQ(qbxopt_parseargs(target.get(), 7, argv, 0), 1);
    EXPECT_EQ(Value(target.get(), "n"), "7");
    // The elements are freed before the vector, which holds the pointers to them.
    for (int i = 0; i < 7; ++i) qbxopt_xfree(argv[i]);
    qbxopt_xfree(argv);

    const QBXopt_entry hiddenOnly[] = {Entry("h", "x", qbxopt_string, nullptr, nullptr, QBXOPT_HIDDEN), {}};
    Db none = MakeDb(hiddenOnly);
    // Any non-null value will do here; it shows that the call itself stores the null.
    argv = reinterpret_cast<char**>(&argv);
    EXPECT_EQ(qbxopt_mkargv(none.get(), &argv), 0);
    EXPECT_EQ(argv, nullptr);
}

struct ParseArgsCase {
    std::vector<const char*> argv;
    int result;
    std::vector<const char*> kept;
};

TEST(QbxoptCmd, ParseArgsConsumesOptions) {
    const QBXopt_entry table[] = {Entry("v", "false", qbxopt_boolean),
                                  Entry("n", "0", qbxopt_int),
                                  Entry("s", "", qbxopt_string, nullptr, nullptr, QBXOPT_STATIC),
                                  Entry("l", "a", qbxopt_list),
                                  {}};
    // In the first case "file1" is no boolean word, so -v stands alone and the file stays; "-n 3"
    // is consumed, and "-" is consumed too and ends the options, which keeps "-x". That leaves 3
    // arguments, moved to the front in their old order. Among the failures, the static -s at index
    // 2 gives -2 and -n at index 1 gives -1; their kept lists are empty, so the vector is not
    // looked at.
    const ParseArgsCase cases[] = {
        {{"prog", "-v", "file1", "-n", "3", "-", "-x"}, 3, {"prog", "file1", "-x"}},
        {{"prog", "-v", "true", "file1"}, 2, {"prog", "file1"}},
        {{"prog", "-v", "FALSE", "-unknown", "-l", "b"}, 2, {"prog", "-unknown"}},
        {{"prog", "file", "-s", "x"}, -2, {}},
        {{"prog", "-n"}, -1, {}},
        {{"prog", "-n", "abc"}, -1, {}},
    };
    for (const ParseArgsCase& c : cases) {
        SCOPED_TRACE(c.argv.size());
        Db db = MakeDb(table);
        std::vector<char*> argv;
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        int result = qbxopt_parseargs(db.get(), int(argv.size()), argv.data(), 0);
        EXPECT_EQ(result, c.result);
        for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_STREQ(argv[i], c.kept[i]);
    }
    // Unlike qbxopt_rdcmd, which replaces a list on its first item, this reader appends to the
    // value the list already has. Integers may be hexadecimal: 0x10 is 16.
    Db db = MakeDb(table);
    std::vector<char*> argv = {const_cast<char*>("prog"), const_cast<char*>("-v"), const_cast<char*>("true"),
                               const_cast<char*>("-l"),   const_cast<char*>("b"),  const_cast<char*>("-n"),
                               const_cast<char*>("0x10")};
    EXPECT_EQ(qbxopt_parseargs(db.get(), int(argv.size()), argv.data(), 0), 1);
    EXPECT_EQ(Value(db.get(), "v"), "true");
    EXPECT_EQ(Value(db.get(), "l"), "a,b");  // a list with a value gains the item
    EXPECT_EQ(qbxopt_getint(db.get(), "n"), 16);

    Db missing = MakeDb(table);
    std::vector<char*> tail = {const_cast<char*>("prog"), const_cast<char*>("-n")};
    EXPECT_EQ(qbxopt_parseargs(missing.get(), 2, tail.data(), 0), -1);
    EXPECT_STREQ(missing->errtext, "missing value for tag 'n'");
}

}  // namespace
