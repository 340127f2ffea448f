/*
 * Follows a VirtualLog through its life: Create or Open gives it a file, Write appends with CR LF
 * line ends, ReadLine reads back without the carriage returns, and Close or Discard lets go. The
 * file name the log holds decides ownership: while it is set, the destructor, Create or an Open of
 * another file deletes that file, and forgetting it leaves the file on disk. Most tests work in
 * their own temporary folder and compare the bytes on disk as well as what the log reports.
 */
#include "core/base/VirtualLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// stat follows links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(VirtualLog, CreateMakesAPrivateEmptyFileAndTheDestructorDeletesIt) {
    tess_test::TempDir dir;
    std::string name;
    {
        VirtualLog log;
        ErrStack errors;
        ASSERT_EQ(log.Create(&errors, dir.path().c_str()), 0);
        name = log.GetFileName();
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(name.rfind(dir.path() + "/VLG", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        EXPECT_TRUE(log.IsOpen());
        EXPECT_TRUE(log.IsAtEnd());
        struct stat info;
        ASSERT_EQ(stat(name.c_str(), &info), 0);
        // The mask leaves the permission bits: read and write for the owner and nothing for anyone
        // else.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_TRUE(errors.IsEmpty());
    }
    // Checked after the block, because it is the destructor at its end that deletes the file.
    EXPECT_FALSE(Exists(name));
}

TEST(VirtualLog, WriteStoresCrLfLinesInChunks) {
    struct Case {
        const char* what;
        std::string text;
        bool lineEnd;
        std::string stored;
    };
    const std::string longText(2500, 'x');  // three chunks of at most 1000 characters
    // With 999 letters before it, each line feed is the 1000th character and so the last one of
    // its chunk. It has to become exactly one CR LF there too.
    const std::string longLines = std::string(999, 'a') + "\n" + std::string(999, 'b') + "\n";
    const Case cases[] = {
        {"two letters with a line end", "a\nb", true, "a\r\nb\r\n"},
        {"without a line end", "a\nb", false, "a\r\nb"},
        {"empty text writes nothing", "", true, ""},
        {"2500 characters", longText, true, longText + "\r\n"},
        {"line feeds at chunk ends", longLines, false, std::string(999, 'a') + "\r\n" + std::string(999, 'b') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tess_test::TempDir dir;
        VirtualLog log;
        ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
        EXPECT_EQ(log.Write(c.text.c_str(), c.lineEnd), 0);
        EXPECT_EQ(tess_test::ReadFileBytes(log.GetFileName()), c.stored);
        // The name is kept, so the log still owns the closed file and deletes it when the case
        // ends.
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        // An empty file yields no read-back, so the flag tells whether any text was taken over.
        EXPECT_EQ(log.IsReadBack(), !c.stored.empty());
        EXPECT_EQ(log.GetReadBackText(), c.stored);
    }
}

TEST(VirtualLog, ReadLineReturnsPiecesWithoutCarriageReturns) {
    tess_test::TempDir dir;
    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
    log.Write("first\nsecond line\nlast", false);

    // Seven characters and the terminator fit, so "second line\n" arrives as "second " and
    // "line\n".
    char buffer[8];
    std::vector<std::string> pieces;
    bool fromStart = true;
    // Only the first call rewinds. Passing true again would return the first piece for ever.
    while (log.ReadLine(buffer, sizeof buffer, fromStart)) {
        pieces.emplace_back(buffer);
        fromStart = false;
        // Even after the last piece the log is not at its end; only the call that finds nothing
        // more returns false and sets that state.
        EXPECT_FALSE(log.IsAtEnd());
    }
    // A line longer than the buffer comes in pieces of size - 1; the last has no line feed.
    EXPECT_EQ(pieces, (std::vector<std::string>{"first\n", "second ", "line\n", "last"}));
    // The call that failed has emptied the buffer, so the last piece does not linger in it.
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(log.IsAtEnd());

    // Reading did not reach the end: the next append still goes there.
    ASSERT_TRUE(log.ReadLine(buffer, sizeof buffer, true));
    EXPECT_FALSE(log.IsAtEnd());
    log.Write("\nmore", true);
    EXPECT_EQ(tess_test::ReadFileBytes(log.GetFileName()), "first\r\nsecond line\r\nlast\r\nmore\r\n");

    log.Close(VirtualLog::ReadBack::No, VirtualLog::Name::Keep);
    // A closed log cannot be read, even though it still knows its file name.
    EXPECT_FALSE(log.ReadLine(buffer, sizeof buffer, true));
}

TEST(VirtualLog, WriteErrorsAppendsThePrintedStack) {
    tess_test::TempDir dir;
    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
    ErrStack errors;
    errors.Push(-1, "[A::B] first");
    errors.Push(-1, "[C::D] second");
    log.WriteErrors(&errors, false);
    log.WriteErrors(nullptr, true);  // no stack, nothing written
    std::ostringstream printed;
    errors.Print(printed);
    std::string expected;
    // Print ends its lines with a bare line feed, while the log stores CR LF, so the expected text
    // is converted first.
    for (char c : printed.str()) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(tess_test::ReadFileBytes(log.GetFileName()), expected);
}

TEST(VirtualLog, CreateInAMissingFolderMakesTheTree) {
    tess_test::TempDir dir;
    const std::string folder = dir.path() + "/a/b/c";
    VirtualLog log;
    ErrStack errors;
    ASSERT_EQ(log.Create(&errors, folder.c_str()), 0);
    EXPECT_EQ(log.GetFileName().rfind(folder + "/VLG", 0), 0u);
    EXPECT_TRUE(errors.IsEmpty());
}

TEST(VirtualLog, CreateReportsAFolderThatCannotBeMade) {
    tess_test::TempDir dir;
    tess_test::WriteFileBytes(dir.file("file"), "in the way");
    VirtualLog log;
    ErrStack errors;
    // A regular file stands where a parent folder would be needed, so the tree cannot be made.
    EXPECT_EQ(log.Create(&errors, (dir.file("file") + "/sub").c_str()), -1);
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_EQ(std::string(errors.GetEntry(0).GetText()).rfind("[VirtualLog::Create] ", 0), 0u);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_TRUE(log.GetFileName().empty());
    // Writing to a log without a file is no error: the text is dropped and 0 returned, so callers
    // need not check whether Create succeeded.
    EXPECT_EQ(log.Write("goes nowhere", true), 0);
}

TEST(VirtualLog, CreateNeverWritesThroughALink) {
    tess_test::TempDir dir;
    const std::string victim = dir.file("victim");
    tess_test::WriteFileBytes(victim, "precious");
    // A name the log has used becomes a link to another file.
    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
    const std::string taken = log.GetFileName();
    // Discard deletes the file and so frees its name, which the link can then take.
    log.Discard(VirtualLog::ReadBack::No);
    ASSERT_EQ(symlink(victim.c_str(), taken.c_str()), 0);
    // The names the next logs pick: never the link, and nothing reaches the victim.
    VirtualLog other;
    ASSERT_EQ(other.Create(nullptr, dir.path().c_str()), 0);
    EXPECT_NE(other.GetFileName(), taken);
    other.Write("log text", true);
    EXPECT_EQ(tess_test::ReadFileBytes(victim), "precious");
}

// A log that makes or opens another file lets go of the one it holds as its destructor
// would, so no file is left behind nameless; a file handed on by forgetting its name stays.
TEST(VirtualLog, CreateAndOpenDeleteTheFileTheLogStillHolds) {
    tess_test::TempDir dir;
    VirtualLog log;
    ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
    const std::string first = log.GetFileName();
    log.Write("old", false);
    ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
    // The new log has to get another name, or the check that the first file is gone would mean
    // nothing.
    EXPECT_NE(log.GetFileName(), first);
    EXPECT_FALSE(Exists(first));
    log.Write("new", false);
    EXPECT_EQ(tess_test::ReadFileBytes(log.GetFileName()), "new");

    // Closed but still named: the file goes too.
    const std::string second = log.GetFileName();
    log.Close(VirtualLog::ReadBack::No, VirtualLog::Name::Keep);
    ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
    EXPECT_FALSE(Exists(second));

    // Reopening the log's own file keeps it; opening another lets the held one go.
    const std::string third = log.GetFileName();
    log.Write("third", false);
    // The name is the one already held, so the usual deletion of the held file must be skipped, or
    // the log would lose its own text.
    ASSERT_EQ(log.Open(nullptr, third.c_str()), 0);
    EXPECT_EQ(tess_test::ReadFileBytes(third), "third");
    tess_test::WriteFileBytes(dir.file("other"), "other");
    ASSERT_EQ(log.Open(nullptr, dir.file("other").c_str()), 0);
    EXPECT_FALSE(Exists(third));

    // Handed on: the name forgotten, the file stays for whoever took it.
    log.Close(VirtualLog::ReadBack::No, VirtualLog::Name::Forget);
    ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
    EXPECT_EQ(tess_test::ReadFileBytes(dir.file("other")), "other");
}

TEST(VirtualLog, CloseAndDiscard) {
    tess_test::TempDir dir;
    std::string kept;
    {
        VirtualLog log;
        ASSERT_EQ(log.Create(nullptr, dir.path().c_str()), 0);
        // Read-back of an empty file leaves the text as it was.
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Keep);
        EXPECT_FALSE(log.IsReadBack());
        EXPECT_FALSE(log.IsOpen());

        ASSERT_EQ(log.Open(nullptr, log.GetFileName().c_str()), 0);
        // Open leaves the log short of its end even for this empty file, whereas Create starts at
        // the end.
        EXPECT_FALSE(log.IsAtEnd());
        log.Write("kept", true);
        kept = log.GetFileName();
        // The text is read back before the name is forgotten, so the log keeps the content
        // although it no longer owns the file.
        log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Forget);
        EXPECT_TRUE(log.IsReadBack());
        EXPECT_EQ(log.GetReadBackText(), "kept\r\n");
        EXPECT_TRUE(log.GetFileName().empty());
    }
    // Forgetting the name keeps the file on disk.
    EXPECT_EQ(tess_test::ReadFileBytes(kept), "kept\r\n");

    VirtualLog log;
    ASSERT_EQ(log.Open(nullptr, kept.c_str()), 0);
    // Discard with read-back keeps the text in memory, deletes the file and forgets the name.
    EXPECT_EQ(log.Discard(VirtualLog::ReadBack::Yes), 0);
    EXPECT_EQ(log.GetReadBackText(), "kept\r\n");
    EXPECT_TRUE(log.GetFileName().empty());
    EXPECT_FALSE(Exists(kept));
}

TEST(VirtualLog, ReadAllStopsAtNul) {
    tess_test::TempDir dir;
    // The explicit length of 9 is needed: built from the literal alone, the string would end at
    // the NUL and "rest" would never reach the file.
    tess_test::WriteFileBytes(dir.file("log"), std::string("text\0rest", 9));
    VirtualLog log;
    ASSERT_EQ(log.Open(nullptr, dir.file("log").c_str()), 0);
    log.Close(VirtualLog::ReadBack::Yes, VirtualLog::Name::Forget);
    EXPECT_TRUE(log.IsReadBack());
    EXPECT_EQ(log.GetReadBackText(), "text");
}

TEST(VirtualLog, OpenOfAMissingFileReports) {
    tess_test::TempDir dir;
    const std::string missing = dir.file("missing.tmp");
    VirtualLog log;
    ErrStack errors;
    EXPECT_EQ(log.Open(&errors, missing.c_str()), -1);
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_EQ(std::string(errors.GetEntry(0).GetText()),
              "[VirtualLog::Open] Error(2,The system cannot find the file specified) opening \"" + missing + "\".");
    EXPECT_FALSE(log.IsOpen());
    // A failed Open takes no name, so there is nothing the destructor could delete.
    EXPECT_TRUE(log.GetFileName().empty());
    char buffer[4];
    EXPECT_FALSE(log.ReadLine(buffer, sizeof buffer, true));
}

}  // namespace
