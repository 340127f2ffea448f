/*
 * Tests QBXOptsDb, a store of named text values, through its typed setters and getters, its
 * copying and merging, and its reading and writing of settings files and command texts. The
 * fixture registers which options are resolutions, lengths or percentages; loading relies on this
 * to give bare numbers in older settings their units. Result codes are checked along with the
 * stored values, since a load can fail in part and still keep what it read. The last test runs its
 * saves in child processes, where limits and user rights can be changed without touching the test
 * process.
 */
#include "core/options/QBXOptsDb.h"
#include "tests/core/options/ScopedOptionNameSets.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/units/Quantity.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using tess_test::ReadFileBytes;
using tess_test::WriteFileBytes;

// A missing key gets a text of its own, so a failed comparison is readable and no std::string is
// built from null.
std::string Value(const QBXOptsDb& db, const char* key) {
    const char* value = db.GetString(key, nullptr);
    return value ? value : "<missing>";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class QBXOptsDbFileTest : public ::testing::Test {
  protected:
    // The fixture's members are constructed before SetUp runs, so m_names is already in place when
    // the registrations are made.
    void SetUp() override {
        QBXOptsDb::RegisterResolutionOption("rasterResolution");
        QBXOptsDb::RegisterLengthOption("layPgSzWidth");
        QBXOptsDb::RegisterLengthOption("layPgSzWidth");  // a second registration changes nothing
        QBXOptsDb::RegisterPercentOption("layScale");
    }
    ScopedOptionNameSets m_names;  // the registrations go with the test
    tess_test::TempDir m_dir;
};

TEST(QBXOptsDb, TypedValuesAreStoredInTheirTextForms) {
    QBXOptsDb db;
    ASSERT_EQ(db.Create(), 0);
    EXPECT_EQ(db.SetDouble("d", 0.1), 0);
    // Doubles are written in fixed notation and never with an exponent, so 1e20 takes 21 digits
    // before the point.
    EXPECT_EQ(db.SetDouble("big", 1e20), 0);
    EXPECT_EQ(db.SetInt("i", -42), 0);
    EXPECT_EQ(db.SetLong("l", 1234567890L), 0);
    EXPECT_EQ(db.SetBool("t", true), 0);
    EXPECT_EQ(db.SetBool("f", false), 0);
    EXPECT_EQ(db.SetQuantity("q", Ostrel::Quantity(300.0, Ostrel::Unit_Pixel, Ostrel::Unit_Inch)), 0);
    EXPECT_EQ(Value(db, "d"), "0.1000000000000");
    EXPECT_EQ(Value(db, "big"), "100000000000000000000.0000000000000");
    EXPECT_EQ(Value(db, "i"), "-42");
    EXPECT_EQ(Value(db, "l"), "1234567890");
    EXPECT_EQ(Value(db, "t"), "true");
    EXPECT_EQ(Value(db, "f"), "false");
    EXPECT_EQ(Value(db, "q"), "300dpi");
    EXPECT_EQ(db.GetQuantity("q").ToExactString(true), "300dpi");

    // A quantity that is not valid (two length units) is refused and stores nothing.
    Ostrel::Quantity invalid(1.0, Ostrel::Unit_Inch, Ostrel::Unit_None);
    invalid.SetUnits(Ostrel::UnitPair(Ostrel::Unit_Inch, Ostrel::Unit_Millimeter));
    EXPECT_EQ(db.SetQuantity("bad", invalid), -1);
    EXPECT_FALSE(db.Exists("bad"));
}

TEST(QBXOptsDb, ReadingGivesDefaultsForMissingKeys) {
    QBXOptsDb db;
    ASSERT_EQ(db.Create(), 0);
    db.SetString("n", "17");
    db.SetString("word", "seven");
    for (const char* text : {"1", "true"}) {
        db.SetString("b", text);
        EXPECT_TRUE(db.GetBool("b")) << text;
    }
    // The match is exact: "TRUE" and "yes" count as false, just as "0" and the empty text do.
    for (const char* text : {"TRUE", "yes", "0", "false", ""}) {
        db.SetString("b", text);
        EXPECT_FALSE(db.GetBool("b")) << text;
    }
    EXPECT_FALSE(db.GetBool("missing"));
    EXPECT_EQ(db.GetInt("n", 5), 17);
    EXPECT_EQ(db.GetInt("missing", 5), 5);
    EXPECT_EQ(db.GetInt("word", 5), 0);  // present but unreadable
    // Starts as the opposite of what a missing key must give, and the second call has to turn it
    // back, so a flag left untouched fails either way.
    bool found = true;
    EXPECT_EQ(db.GetLong("missing", &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(db.GetLong("n", &found), 17);
    EXPECT_TRUE(found);
    EXPECT_DOUBLE_EQ(db.GetDouble("missing", 2.5), 2.5);
    EXPECT_STREQ(db.GetString("missing", "def"), "def");
    EXPECT_EQ(db.GetString("missing", nullptr), nullptr);
    EXPECT_EQ(db.GetStringCopy("missing", nullptr), nullptr);
    char* copy = db.GetStringCopy("word", nullptr);
    EXPECT_STREQ(copy, "seven");
    // The copy belongs to the caller and is released with free, not delete.
    free(copy);
    const Ostrel::Quantity fallback(2.0, Ostrel::Unit_Inch, Ostrel::Unit_None);
    EXPECT_EQ(db.GetQuantity("missing", &fallback).ToExactString(true), "2in");
    EXPECT_EQ(db.GetQuantity("missing").GetValue(), 0);

    // The keys were added in the order n, word, b and come back sorted, with a null pointer
    // marking the end of the array.
    auto keys = db.GetKeys();
    ASSERT_TRUE(keys);
    EXPECT_STREQ(keys[0], "b");
    EXPECT_STREQ(keys[1], "n");
    EXPECT_STREQ(keys[2], "word");
    EXPECT_EQ(keys[3], nullptr);
}

TEST(QBXOptsDb, OwnershipMovesAndCopiesTheDatabase) {
    // Without Create there is no database, yet the queries still answer: a count of 0, an empty
    // error text instead of null, and no key array.
    QBXOptsDb empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_STREQ(empty.GetError(), "");
    EXPECT_FALSE(empty.GetKeys());
    EXPECT_EQ(empty.Save("/nonexistent/x.prf"), -1);

    QBXOptsDb a;
    a.Create();
    a.SetString("k", "v");
    QBXOptsDb copy(a);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_EQ(Value(copy, "k"), "v");

    QBXOptsDb taker;
    // TakeFrom moves the database instead of copying it, so afterwards a is as it would be without
    // Create.
    taker.TakeFrom(a);
    EXPECT_TRUE(taker.IsValid());
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(Value(taker, "k"), "v");

    // Merging a database into itself changes nothing.
    EXPECT_EQ(taker.Merge(taker.GetDb()), 0);
    EXPECT_EQ(taker.GetCount(), 1);
    QBXOptsDb other;
    other.Create();
    other.SetString("k", "w");
    other.SetString("new", "1");
    // The merged database wins over the existing one: k changes from v to w, and new is added.
    EXPECT_EQ(taker.Merge(other.GetDb()), 0);
    EXPECT_EQ(Value(taker, "k"), "w");
    EXPECT_EQ(Value(taker, "new"), "1");

    EXPECT_EQ(taker.CopyFrom(taker.GetDb()), 0);  // a copy of itself survives the close
    EXPECT_EQ(Value(taker, "k"), "w");
}

TEST_F(QBXOptsDbFileTest, SaveAlwaysWritesTheCurrentSettingsVersion) {
    QBXOptsDb db;
    db.Create();
    // The file must say 4 although 2 is stored here. Otherwise a later load would take the values
    // for old ones and update them again.
    db.SetLong("SettingsVersion", 2);
    db.SetString("name", "value");
    const std::string path = m_dir.file("a.prf");
    ASSERT_EQ(db.Save(path.c_str()), 0);
    const std::string text = ReadFileBytes(path);
    EXPECT_TRUE(Contains(text, "SettingsVersion = 4")) << text;
    EXPECT_TRUE(Contains(text, "name = value")) << text;

    QBXOptsDb back;
    ASSERT_EQ(back.Load(path.c_str()), 0);
    EXPECT_EQ(Value(back, "name"), "value");
}

TEST_F(QBXOptsDbFileTest, MissingFileGives1168AndChangesNothing) {
    QBXOptsDb db;
    db.Create();
    db.SetString("kept", "1");
    const std::string missing = m_dir.file("missing.prf");
    EXPECT_EQ(db.Load(missing.c_str()), 1168);
    EXPECT_EQ(db.LoadFile(missing.c_str()), 1168);
    EXPECT_EQ(db.GetCount(), 1);
    // An empty and a null command text both count as nothing to read, with the same code as a
    // missing file.
    EXPECT_EQ(db.LoadCmd(""), 1168);
    EXPECT_EQ(db.LoadCmd(nullptr), 1168);
    QBXOptsDb none;
    EXPECT_EQ(none.LoadFile(missing.c_str()), -1);  // LoadFile never creates a database
}

// A folder is no settings file: loading one fails rather than reporting an empty success; a
// named pipe (a configuration the user picked) fails at once instead of waiting for a writer.
TEST_F(QBXOptsDbFileTest, LoadingAFolderOrAPipeFails) {
    const std::string pipe = m_dir.file("saved.prf");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {m_dir.path(), pipe}) {
        // A new database for each path, so a count of 1 shows that neither failed load added or
        // removed anything.
        QBXOptsDb db;
        db.Create();
        db.SetString("kept", "1");
        EXPECT_EQ(db.Load(path.c_str()), -1) << path;
        EXPECT_EQ(db.LoadFile(path.c_str()), -1) << path;
        EXPECT_EQ(db.GetCount(), 1);
    }
}

// The results callers test: 0, 1168 for nothing to read, -1 without a usable database or for a
// text that does not begin with a tag, else the position at which reading stopped.
TEST(QBXOptsDb, SetStringResStoresAStringOfTheTable) {
    QBXOptsDb db;
    ASSERT_EQ(db.Create(), 0);
    // Here 1 means stored and 0 means that the table has no such string, whereas the typed setters
    // return 0 for success.
    EXPECT_EQ(db.SetStringRes("memory", 518), 1);
    EXPECT_STREQ(db.GetString("memory", nullptr), "Out of memory.");
    EXPECT_EQ(db.SetStringRes("none", 0xFFFF), 0);
    EXPECT_FALSE(db.Exists("none"));
}

TEST(QBXOptsDb, LoadCmdResults) {
    QBXOptsDb db;
    EXPECT_EQ(db.LoadCmd(" -a 1 -b 2"), 0);  // creates the database
    EXPECT_EQ(db.GetLong("a", 0), 1);        // a plain-number default
    // Positions count from 0: the space, "-c", the space, "3" and the space fill 0 to 5, so
    // "stray" begins at 6.
    EXPECT_EQ(db.LoadCmd(" -c 3 stray"), 6);
    EXPECT_EQ(db.GetLong("c", 0), 3);  // pairs before the failure stay
    EXPECT_EQ(db.LoadCmd("stray"), -1);
    // The line break occupies position 3 and the final "1" position 6, where reading stops; the y
    // after the break does not become a key.
    EXPECT_EQ(db.LoadCmd(" -x\ny 1"), 6);
    EXPECT_FALSE(db.Exists("y"));
}

TEST_F(QBXOptsDbFileTest, OlderSettingsGetTheirUnits) {
    struct Case {
        const char* file;
        const char* key;
        const char* expected;
    };
    // A value gets a unit only if its key is registered and its text is a bare number. So 300 with
    // millimeters becomes 300dpmm, while 300dpi, wide and the unregistered 8.50 keep their text
    // exactly.
    const Case cases[] = {
        {"SettingsVersion = 2\nprefsResUnits = millimeters\nrasterResolution = 300\n", "rasterResolution", "300dpmm"},
        {"SettingsVersion = 2\nprefsResUnits = millimeters\nrasterResolution = 300dpi\n", "rasterResolution", "300dpi"},
        {"SettingsVersion = 2\nprefsLenUnits = inches\nlayPgSzWidth = 8.5\n", "layPgSzWidth", "8.5in"},
        {"SettingsVersion = 3\nunits = millimeters\nlayPgSzWidth = 210\n", "layPgSzWidth", "210mm"},
        // Without any unit setting lengths are inches and resolutions dots per inch.
        {"layPgSzWidth = 8.5\nrasterResolution = 600\n", "rasterResolution", "600dpi"},
        {"SettingsVersion = 3\nlayScale = 50\n", "layScale", "50%"},
        {"SettingsVersion = 3\nunregistered = 8.50\n", "unregistered", "8.50"},
        {"SettingsVersion = 3\nlayPgSzWidth = wide\n", "layPgSzWidth", "wide"},
        // A file of the current version is left as it is.
        {"SettingsVersion = 4\nprefsResUnits = millimeters\nrasterResolution = 300\n", "rasterResolution", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = m_dir.file("old.prf");
        WriteFileBytes(path, c.file);
        QBXOptsDb db;
        ASSERT_EQ(db.Load(path.c_str()), 0);
        EXPECT_EQ(Value(db, c.key), c.expected);
        // In memory the version becomes 4 whichever version the file names, and also when it names
        // none.
        EXPECT_EQ(db.GetLong("SettingsVersion", 0L), 4);
        EXPECT_EQ(ReadFileBytes(path), c.file);  // the update does not save
    }
}

TEST_F(QBXOptsDbFileTest, SingleUnitSettingsAreSplitUpdatedAndSavedBack) {
    const std::string path = m_dir.file("v2.prf");
    // The single prefsUnits entry is replaced by one setting for lengths and one for resolutions.
    // This load also writes the file, whereas the files without prefsUnits in the test above stay
    // as they were.
    WriteFileBytes(path, "SettingsVersion = 2\nprefsUnits = millimeters\nrasterResolution = 12\n");
    QBXOptsDb db;
    ASSERT_EQ(db.Load(path.c_str()), 0);
    EXPECT_EQ(Value(db, "prefsLenUnits"), "millimeters");
    EXPECT_EQ(Value(db, "prefsResUnits"), "millimeters");
    EXPECT_FALSE(db.Exists("prefsUnits"));
    EXPECT_EQ(Value(db, "rasterResolution"), "12dpmm");
    // The file saved back carries the update, so later loads see the units too.
    const std::string saved = ReadFileBytes(path);
    EXPECT_TRUE(Contains(saved, "rasterResolution = 12dpmm")) << saved;
    EXPECT_TRUE(Contains(saved, "SettingsVersion = 4")) << saved;
    EXPECT_FALSE(Contains(saved, "prefsUnits =")) << saved;
}

TEST_F(QBXOptsDbFileTest, OldJobSettingsMoveTheirChannelOptions) {
    QBXOptsDb db;
    // The conversion also runs for command texts, not just for files.
    ASSERT_EQ(db.LoadCmd("-printing_filetype ps -input_channel_names Cyan|Magenta -color CMYK "
                         "-output_channel_processing Process|Spot|Ignore"),
              0);
    EXPECT_EQ(Value(db, "chanInChannelName"), "Cyan|Magenta");
    EXPECT_EQ(Value(db, "rasterColorSpace"), "cmyk");
    // The entries keep their order, one for each channel: Process and Spot both become as-is, and
    // Ignore stays. The colour space changes to lower case as well as to a new key.
    EXPECT_EQ(Value(db, "chanHandling"), "as-is|as-is|Ignore");
    for (const char* gone : {"input_channel_names", "color", "output_channel_processing"})
        EXPECT_FALSE(db.Exists(gone)) << gone;
}

TEST_F(QBXOptsDbFileTest, ABadLineStillLetsTheRestOfTheFileApply) {
    const std::string path = m_dir.file("bad.prf");
    WriteFileBytes(path, "SettingsVersion = 3\nfirst = 1\nthis line has no separator\nlayPgSzWidth = 2\n");
    QBXOptsDb db;
    EXPECT_EQ(db.Load(path.c_str()), 3);
    EXPECT_EQ(Value(db, "first"), "1");
    EXPECT_EQ(Value(db, "layPgSzWidth"), "2in");
    EXPECT_STRNE(db.GetError(), "");
}

// Runs save in a child process with the given preparation; true when the child's Save failed.
template <typename Prepare>
bool SaveFailsInChild(const std::string& path, Prepare prepare) {
    // What prepare changes applies to a whole process, and dropped rights or a lowered hard limit
    // may not be regained, so it happens in a child and the parent only waits for the result.
    const pid_t child = fork();
    if (child == 0) {
        prepare();
        QBXOptsDb db;
        db.Create();
        // The values alone come to 2000 times 40, or 80,000 bytes, far above the limit of 1024 set
        // in the test below.
        for (int i = 0; i < 2000; ++i) db.SetString(("key" + std::to_string(i)).c_str(), std::string(40, 'v'));
        // Status 0 means that Save failed, which is what the caller hopes for. _exit leaves at
        // once, without running the destructors and exit handlers that the child inherited from
        // the test process.
        _exit(db.Save(path.c_str()) != 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal, or one leaving with another status such as 2, does not count as a
    // failed Save.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(QBXOptsDbFileTest, AFailedSaveLeavesTheOldFileIntact) {
    const std::string old = "SettingsVersion = 4\r\nkeep = me\r\n";
    const std::string path = m_dir.file("settings.prf");
    WriteFileBytes(path, old);

    // A full disk, simulated by a file size limit far below what the save writes.
    EXPECT_TRUE(SaveFailsInChild(path, [] {
        // Going over the size limit raises SIGXFSZ, which ends a process by default. When it is
        // ignored, the write returns an error instead and Save can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tiny = {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &tiny);
    }));
    EXPECT_EQ(ReadFileBytes(path), old);

    // A folder that may not be written to; root may write anywhere, so the child gives that up.
    chmod(m_dir.path().c_str(), 0555);
    EXPECT_TRUE(SaveFailsInChild(path, [] {
        // The group is changed first, because a process that has given up root may no longer
        // change it. Status 2 makes the check fail if the rights cannot be dropped, as a save by
        // root would prove nothing.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    }));
    // Entries can be removed from the folder only while it is writable, so the permission is given
    // back before the test ends.
    chmod(m_dir.path().c_str(), 0755);
    EXPECT_EQ(ReadFileBytes(path), old);

    // The failed attempts leave nothing behind beside the file.
    const auto entries =
        std::distance(std::filesystem::directory_iterator(m_dir.path()), std::filesystem::directory_iterator());
    // The iterator leaves out "." and "..", so settings.prf alone gives 1, and a leftover
    // temporary file would give 2.
    EXPECT_EQ(entries, 1);
}

}  // namespace
