// Option files: the golden form, the reader's tolerance, type markers and values that need quotes.
#include "core/options/qbxopt.h"
#include "tests/core/options/QbxoptTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace qbxopt_test;

namespace {

// Keys stand in byte order, so SettingsVersion with its capital S comes before copies, and both
// comment lines come before every option. Quotes are used just where the bare text would lose
// something: the empty value, the outer blanks and the line break. The double blank inside jobName
// needs none.
const std::string kGolden =
    "# Tessaline settings\r\n"
    "# kept as written\r\n"
    "SettingsVersion = 4\r\n"
    "copies = 1\r\n"
    "empty = \"\"\r\n"
    "flag = true\r\n"
    "jobName = My job  name\r\n"
    "list = a\\,b,c\r\n"
    "padded = \"  two blanks each side  \"\r\n"
    "path = C:\\Temp\\x.prf\r\n"
    "resolution = 300dpi\r\n"
    "wrapped = \"line1\\nline2\"\r\n";

TEST(QbxoptFile, GoldenFileRoundTripsByteIdentical) {
    Db db = MakeDb(nullptr, QBXOPT_KEEP_COMMENTS);
    ASSERT_EQ(ReadFile(db.get(), kGolden), 0);
    EXPECT_EQ(Value(db.get(), "empty"), "");
    EXPECT_EQ(Value(db.get(), "padded"), "  two blanks each side  ");
    EXPECT_EQ(Value(db.get(), "wrapped"), "line1\nline2");
    // Escapes count only inside quotes: the bare \T and \x of the path stay two characters each,
    // while the quoted \n of wrapped has become a line break.
    EXPECT_EQ(Value(db.get(), "path"), "C:\\Temp\\x.prf");
    EXPECT_EQ(WrittenFile(db.get()), kGolden);
}

TEST(QbxoptFile, LfOnlyFileReadsLikeCrLf) {
    std::string lfOnly;
    for (char c : kGolden) {
        if (c != '\r') lfOnly += c;
    }
    Db db = MakeDb(nullptr, QBXOPT_KEEP_COMMENTS);
    ASSERT_EQ(ReadFile(db.get(), lfOnly), 0);
    // The writer ends its lines with CR LF whatever line ends the input had, so the result is the
    // golden text and not lfOnly.
    EXPECT_EQ(WrittenFile(db.get()), kGolden);
}

struct LineCase {
    const char* line;
    // In the table 0 covers stored, blank and comment lines, 1 a missing separator or unusable
    // key, 2 a missing value, and 3 a BOOLEAN marker with nothing behind it.
    int result;
    const char* key;  // null: no option is created
    // Null beside a key means that the option exists but qbxopt_get returns null, as after the
    // bare POINTER marker.
    const char* value;
    int type;
};

// The first separator ends the key, so the later colons of the url belong to its value. Inside
// quotes an octal escape takes at most three digits: \101 is A, and \1012 is A followed by a plain
// 2. An unknown escape such as \q yields the letter itself, text after the closing quote is
// dropped, and a missing closing quote keeps the trailing blank. Quoted emptiness is a value, but
// nothing at all after the separator is an error. A marker within quotes is ordinary text.
const LineCase kLineCases[] = {
    {"name: value", 0, "name", "value", qbxopt_string},
    {"  name=value  ", 0, "name", "value", qbxopt_string},
    {"\tname\t=\tvalue\t", 0, "name", "value", qbxopt_string},
    {"url = http://host:80/x", 0, "url", "http://host:80/x", qbxopt_string},
    {"name = \"\\101\\1012\"", 0, "name", "AA2", qbxopt_string},
    {"name = \"a\\tb\\\"c\\q\" ignored", 0, "name", "a\tb\"cq", qbxopt_string},
    {"name = \"unterminated ", 0, "name", "unterminated ", qbxopt_string},
    {"name = \"\"", 0, "name", "", qbxopt_string},
    {"name = ", 2, nullptr, nullptr, 0},
    {"name =", 2, nullptr, nullptr, 0},
    {"no separator", 1, nullptr, nullptr, 0},
    {"  = value", 1, nullptr, nullptr, 0},
    // Written back, the key "# note" would be a comment: it is refused.
    {"   # note = x", 1, nullptr, nullptr, 0},
    {"# comment = x", 0, nullptr, nullptr, 0},
    {"", 0, nullptr, nullptr, 0},
    {" \t ", 0, nullptr, nullptr, 0},
    {"flag = BOOLEAN:TRUE", 0, "flag", "true", qbxopt_boolean},
    {"flag = BOOLEAN:1", 0, "flag", "false", qbxopt_boolean},
    {"flag = BOOLEAN", 3, nullptr, nullptr, 0},
    {"p = POINTER", 0, "p", nullptr, qbxopt_pointer},
    {"marker = \"BOOLEAN:true\"", 0, "marker", "BOOLEAN:true", qbxopt_string},
};

TEST(QbxoptFile, ParseReadsOneLine) {
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.line);
        // A new database for each line, so that count and Keys show only what this line created.
        Db db = MakeDb();
        EXPECT_EQ(qbxopt_parse(c.line, db.get()), c.result);
        if (!c.key) {
            EXPECT_EQ(db->count, 0);
            continue;
        }
        EXPECT_EQ(Keys(db.get()), std::vector<std::string>{c.key});
        EXPECT_EQ(qbxopt_gettype(db.get(), c.key), c.type);
        if (c.value) EXPECT_EQ(Value(db.get(), c.key), c.value);
        else EXPECT_EQ(qbxopt_get(db.get(), c.key), nullptr);
    }
}

TEST(QbxoptFile, ReaderGoesOnAfterABadLineAndReportsTheFirst) {
    const QBXopt_entry table[] = {{"n", "0", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr}, {}};
    Db db = MakeDb(table);
    EXPECT_EQ(ReadFile(db.get(), "a = 1\nbroken line\nn = x\nb = 2"), 2);
    EXPECT_EQ(Value(db.get(), "a"), "1");
    EXPECT_EQ(Value(db.get(), "b"), "2");  // the last line has no newline and still counts
    // A refused value leaves the default from the table in place.
    EXPECT_EQ(Value(db.get(), "n"), "0");
}

TEST(QbxoptFile, ClosedDatabaseSkipsUnknownKeys) {
    const QBXopt_entry table[] = {{"n", "0", nullptr, 0, qbxopt_int, 0, nullptr, nullptr, nullptr, nullptr}, {}};
    Db db = MakeDb(table, QBXOPT_CLOSED);
    testing::internal::CaptureStderr();
    // An unknown key in a closed database is reported on stderr but does not count as a bad line,
    // so the result stays 0 and n is still read.
    EXPECT_EQ(ReadFile(db.get(), "stray = 1\r\nn = 5\r\n"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\"stray\" not a valid option.  Please correct your setup file.\n");
    EXPECT_EQ(Keys(db.get()), std::vector<std::string>{"n"});
    EXPECT_EQ(Value(db.get(), "n"), "5");
}

TEST(QbxoptFile, LongLineIsReadWhole) {
    std::string value(3000, 'v');
    Db db = MakeDb();
    // Were the line cut into pieces, the rest would arrive as a line without separator and the
    // result would not be 0.
    EXPECT_EQ(ReadFile(db.get(), "long = " + value + "\r\nnext = 1\r\n"), 0);
    EXPECT_EQ(Value(db.get(), "long"), value);
    EXPECT_EQ(Keys(db.get()), (std::vector<std::string>{"long", "next"}));
}

TEST(QbxoptFile, ListAccumulatesOverTwoFiles) {
    tess_test::TempDir dir;
    // The escaped comma belongs to the item, so the two lines add alpha and "beta,gamma", two
    // items and not three.
    tess_test::WriteFileBytes(dir.file("one.prf"), "printers = alpha\r\nprinters = beta\\,gamma\r\n");
    tess_test::WriteFileBytes(dir.file("two.prf"), "printers = delta\n");
    const QBXopt_entry table[] = {{"printers", "", nullptr, 0, qbxopt_list, 0, nullptr, nullptr, nullptr, nullptr}, {}};
    Db db = MakeDb(table);
    EXPECT_EQ(qbxopt_read(db.get(), dir.file("one.prf").c_str()), 0);
    EXPECT_EQ(qbxopt_read(db.get(), dir.file("two.prf").c_str()), 0);
    // Repeated keys append to a list, across lines and across files: two items from the first file
    // and one from the second. Items are numbered from 0, so index 1 is "beta,gamma".
    EXPECT_EQ(qbxopt_listcount(db.get(), "printers"), 3);
    EXPECT_EQ(Take(qbxopt_getlistitem(db.get(), "printers", 1)), "beta,gamma");
    EXPECT_EQ(Take(qbxopt_getlistlast(db.get(), "printers")), "delta");
    // A file that cannot be opened gives 2 here, which is not a line number.
    EXPECT_EQ(qbxopt_read(db.get(), dir.file("missing.prf").c_str()), 2);

    // Written as its stored text, the list reads back with the same items.
    Db again = MakeDb(table);
    ASSERT_EQ(ReadFile(again.get(), WrittenFile(db.get())), 0);
    EXPECT_EQ(Value(again.get(), "printers"), Value(db.get(), "printers"));
}

TEST(QbxoptFile, ValuesThatNeedQuotesReadBackUnchanged) {
    // Each text would change if written bare: outer blanks would be trimmed, control characters
    // would break or alter the line, and the marker words would set a type. The last one holds the
    // character \001 followed by the digit 7, so its escape must use all three octal digits or the
    // 7 would be read as part of it.
    const char* const values[] = {
        " leading",     "trailing\t", "\"starts with a quote",  "two\nlines", "tab\tinside", "bell\x07", "carriage\r",
        "BOOLEAN:true", "POINTER",    "back\\slash \"mid\" \\", "octal\0017"};
    Db db = MakeDb();
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        ASSERT_EQ(qbxopt_put(db.get(), ("k" + std::to_string(i)).c_str(), values[i]), 0);
    std::string file = WrittenFile(db.get());
    Db again = MakeDb();
    ASSERT_EQ(ReadFile(again.get(), file), 0) << file;
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        std::string key = "k" + std::to_string(i);
        EXPECT_EQ(Value(again.get(), key.c_str()), values[i]) << file;
        // The type shows that the marker words came back as text: unquoted, BOOLEAN:true would
        // have made a boolean option.
        EXPECT_EQ(qbxopt_gettype(again.get(), key.c_str()), qbxopt_string);
    }
}

TEST(QbxoptFile, WriterFormsByTypeAndStyle) {
    int target = 0;
    const QBXopt_entry table[] = {
        {"a", "true", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
        {"al", "", "-a", 0, qbxopt_alias, 0, nullptr, nullptr, nullptr, nullptr},
        {"b", "false", nullptr, 0, qbxopt_boolean, 0, nullptr, nullptr, nullptr, nullptr},
        {"h", "secret", nullptr, QBXOPT_HIDDEN, qbxopt_string, 0, nullptr, nullptr, nullptr, nullptr},
        {"p", reinterpret_cast<const char*>(&target), nullptr, 0, qbxopt_pointer, 0, nullptr, nullptr, nullptr,
         nullptr},
        {}};
    Db db = MakeDb(table);
    char pointer[32];
    snprintf(pointer, sizeof pointer, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&target)));
    // The alias al and the hidden option h do not appear in the file. A pointer is written as bare
    // hexadecimal digits without 0x.
    EXPECT_EQ(WrittenFile(db.get()), std::string("a = true\r\nb = false\r\np = ") + pointer + "\r\n");
    EXPECT_EQ(WrittenFile(db.get(), QBXOPT_BOOL_DIGITS), std::string("a = 1\r\nb = 0\r\np = ") + pointer + "\r\n");

    // A pointer read from a file could point anywhere: only the marker's null pointer is taken.
    EXPECT_EQ(ReadFile(db.get(), "p = 1234abcd\r\n"), 0);
    EXPECT_EQ(qbxopt_get(db.get(), "p"), reinterpret_cast<const char*>(&target));
    EXPECT_EQ(ReadFile(db.get(), "p = POINTER\r\n"), 0);
    EXPECT_EQ(qbxopt_get(db.get(), "p"), nullptr);
    EXPECT_EQ(ReadFile(db.get(), "a = POINTER\r\n"), 1);
}

TEST(QbxoptFile, WriterReportsAFailedWrite) {
    Db db = MakeDb();
    ASSERT_EQ(qbxopt_put(db.get(), "k", "v"), 0);
    FILE* readOnly = fopen("/dev/null", "r");
    ASSERT_NE(readOnly, nullptr);
    // Without a buffer a failed write cannot stay hidden until fclose, when qbxopt_write has
    // already returned its result.
    setvbuf(readOnly, nullptr, _IONBF, 0);
    EXPECT_EQ(qbxopt_write(db.get(), readOnly, 0), 1);
    fclose(readOnly);
}

TEST(QbxoptFile, InitParsesEveryLineOfTheText) {
    std::string longValue(3000, 'x');
    std::string text = "# comment\r\nflag = BOOLEAN:true\r\nname = value\r\nlong = " + longValue + "\nlast = end";
    // The closed flag does not keep the text's own keys out, though no table names them; it is
    // still set on the finished database.
    Db db(qbxopt_init(text.c_str(), QBXOPT_KEEP_COMMENTS | QBXOPT_CLOSED));
    ASSERT_TRUE(db);
    EXPECT_EQ(Value(db.get(), "name"), "value");  // without the carriage return
    EXPECT_EQ(Value(db.get(), "long"), longValue);
    EXPECT_EQ(Value(db.get(), "last"), "end");
    EXPECT_EQ(qbxopt_gettype(db.get(), "flag"), qbxopt_boolean);
    ASSERT_EQ(db->ncomments, 1);
    EXPECT_STREQ(db->comments[0], "# comment");
    EXPECT_EQ(db->flags & QBXOPT_CLOSED, QBXOPT_CLOSED);

    testing::internal::CaptureStderr();
    // One bad line makes the whole call return null, even after a good line. There is then no
    // errtext to look at, so the message is taken from stderr.
    EXPECT_EQ(qbxopt_init("good = 1\nbad line\n", 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error parsing line in qbxopt_init:"), std::string::npos);
}

}  // namespace

// A key that would not read back is left out with a message (and the result 1); the others are
// still written. Such keys are refused on the way in, so this one is forced into the tree.
TEST(QbxoptFile, WriterRefusesKeysThatWouldNotReadBack) {
    Db db = MakeDb();
    ASSERT_EQ(qbxopt_put(db.get(), "a", "1"), 0);
    ASSERT_EQ(qbxopt_put(db.get(), "bx", "2"), 0);
    ASSERT_EQ(qbxopt_put(db.get(), "c", "3"), 0);
    // Changing the second character in place keeps the node between a and c, so the tree's order
    // still holds.
    qbxopt_find(db.get(), "bx")->key[1] = '\n';
    int result = 0;
    // The refused key leaves no partial line behind, and c after it is still written.
    EXPECT_EQ(WrittenFile(db.get(), 0, &result), "a = 1\r\nc = 3\r\n");
    EXPECT_EQ(result, 1);
    EXPECT_NE(std::string(db->errtext).find("invalid key 'b\\n' in qbxopt_write"), std::string::npos) << db->errtext;
}

// A folder opens for reading but is no option file: reading it fails.
TEST(QbxoptFile, ReadingAFolderFails) {
    tess_test::TempDir dir;
    Db db = MakeDb();
    // Through qbxopt_read the folder gives 2, the same result as a missing file; through
    // qbxopt_readfp below it gives a line number.
    EXPECT_EQ(qbxopt_read(db.get(), dir.path().c_str()), 2);
    EXPECT_NE(db->errtext[0], '\0');
    FILE* folder = std::fopen(dir.path().c_str(), "r");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(qbxopt_readfp(db.get(), folder), 1);  // the first line could not be read
    std::fclose(folder);
}
