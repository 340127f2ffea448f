// Paths a user or a peer names are opened only as regular files, without waiting on a pipe
// that has no writer and without opening a device.
#include "core/base/RegularFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// Tries each kind of path with a read-only open. A symbolic link is followed and judged by its
// target, so a link to a plain file opens.
TEST(RegularFile, OnlyARegularFileOpensAndItsDescriptorBlocksAsUsual) {
    tess_test::TempDir dir;
    tess_test::WriteFileBytes(dir.file("plain.txt"), "abc");
    ASSERT_EQ(::symlink(dir.file("plain.txt").c_str(), dir.file("link.txt").c_str()), 0);
    // A plain blocking open for reading would wait here for a writer and hang the test.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);  // nobody ever writes it
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    struct Case {
        std::string path;
        bool opens;
        std::string why;  // the reason given when it does not
    };
    const Case cases[] = {
        {dir.file("plain.txt"), true, ""},
        {dir.file("link.txt"), true, ""},
        {dir.file("pipe"), false, "\"" + dir.file("pipe") + "\" is not a regular file"},
        {dir.file("folder"), false, "\"" + dir.file("folder") + "\" is not a regular file"},
        {"/dev/null", false, "\"/dev/null\" is not a regular file"},
        {dir.file("missing"), false, dir.file("missing") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        const int fd = OpenRegularFile(c.path, O_RDONLY, &why);
        EXPECT_EQ(fd >= 0, c.opens);
        // The reason has to stay empty on success, as the cases that open expect "".
        EXPECT_EQ(why, c.why);
        if (fd < 0) continue;
        // The caller must get a descriptor whose reads block as usual, with no non-blocking flag
        // left on it.
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        // Close-on-exec keeps the descriptor out of programs started later.
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        char bytes[4] = {};
        // Asks for four bytes and gets the three that the file holds.
        EXPECT_EQ(::read(fd, bytes, sizeof bytes), 3);
        ::close(fd);
    }
    std::string why;
    // The stream form must refuse the pipe too, with the same reason text.
    EXPECT_EQ(OpenRegularFileStream(dir.file("pipe"), "rb", &why), nullptr);
    EXPECT_EQ(why, NotRegularFileText(dir.file("pipe")));
    std::FILE* stream = OpenRegularFileStream(dir.file("plain.txt"), "rb", &why);
    ASSERT_NE(stream, nullptr);
    char line[8] = {};
    EXPECT_STREQ(std::fgets(line, sizeof line, stream), "abc");
    std::fclose(stream);
}

TEST(RegularFile, AWholeFileIsReadWithinItsLimit) {
    tess_test::TempDir dir;
    const std::string bytes(100000, 'x');
    tess_test::WriteFileBytes(dir.file("profile.icc"), bytes);
    ASSERT_EQ(::mkfifo(dir.file("pipe.icc").c_str(), 0600), 0);
    std::string read, why;
    // A file of exactly the limit is still accepted.
    EXPECT_TRUE(ReadRegularFile(dir.file("profile.icc"), bytes.size(), read, &why));
    EXPECT_EQ(read, bytes);
    // The limit is one byte below the size, 99999 for 100000 bytes, and the message names the
    // limit, not the size.
    EXPECT_FALSE(ReadRegularFile(dir.file("profile.icc"), bytes.size() - 1, read, &why));
    // The string still held the bytes of the first read, so a failed read has to empty it.
    EXPECT_EQ(read, "");
    EXPECT_EQ(why, "\"" + dir.file("profile.icc") + "\" is larger than 99999 bytes");
    EXPECT_FALSE(ReadRegularFile(dir.file("pipe.icc"), 1000, read, &why));
    EXPECT_EQ(why, NotRegularFileText(dir.file("pipe.icc")));
}

}  // namespace
