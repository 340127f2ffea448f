/*
 * Checks the Win32 path calls on a POSIX file system: the temporary folder, temporary file names,
 * full, long and short paths, and the executable's own path. On success the path calls return the
 * length without the closing zero. With too small a buffer, GetTempPathA and GetFullPathNameA
 * return the size needed, while GetModuleFileNameA cuts the path and returns the buffer's size.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// A length of 0 means failure and one not below the buffer size means the path did not fit. Both
// become a marker that equals none of the expected paths.
std::string TempPath() {
    char buffer[MAX_PATH];
    DWORD length = GetTempPathA(sizeof buffer, buffer);
    return length && length < sizeof buffer ? std::string(buffer, length) : std::string("<failed>");
}

TEST(GetTempPathA, FollowsTmpdirWithTrailingSlash) {
    {
        tess_test::ScopedEnv tmp("TMPDIR", std::string("/var/tmp"));
        EXPECT_EQ(TempPath(), "/var/tmp/");
    }
    {
        tess_test::ScopedEnv tmp("TMPDIR", std::string("/var/tmp/"));
        EXPECT_EQ(TempPath(), "/var/tmp/");
    }
    {
        tess_test::ScopedEnv tmp("TMPDIR", std::nullopt);
        EXPECT_EQ(TempPath(), "/tmp/");
        char small[3];
        // "/tmp/" has 5 characters, so 6 bytes are needed and 3 are too few.
        EXPECT_EQ(GetTempPathA(sizeof small, small), 6u);  // the size needed, with the zero
    }
}

TEST(GetTempFileNameA, CreatesPrivateUniqueFilesUnderThreads) {
    tess_test::TempDir dir;
    constexpr int kPerThread = 300;
    std::vector<std::string> names[2];
    // Each thread appends to its own vector, so no lock is needed. A failed call adds nothing and
    // shows up later as a total that is too small.
    auto make = [&](std::vector<std::string>* out) {
        for (int i = 0; i < kPerThread; ++i) {
            char name[MAX_PATH];
            if (GetTempFileNameA(dir.path().c_str(), "VLGX", 0, name) != 0) out->push_back(name);
        }
    };
    std::thread first(make, &names[0]), second(make, &names[1]);
    first.join();
    second.join();
    // The set drops duplicates, so 600 entries prove that no call failed and that no name was
    // given twice, within a thread or across both.
    std::set<std::string> all(names[0].begin(), names[0].end());
    all.insert(names[1].begin(), names[1].end());
    EXPECT_EQ(all.size(), size_t(2 * kPerThread));
    for (const std::string& name : all) {
        std::string file = name.substr(dir.path().size() + 1);
        EXPECT_EQ(file.substr(0, 3), "VLG") << name;  // three characters of the prefix
        EXPECT_EQ(file.substr(file.size() - 4), ".tmp") << name;
        // After the prefix only upper-case hex digits may come before the extension. In
        // VLG1A2.tmp, 10 characters long, the first other character is the dot at 6, which is 10 -
        // 4.
        EXPECT_EQ(file.find_first_not_of("0123456789ABCDEF", 3), file.size() - 4) << name;
        struct stat st;
        // lstat does not follow links, so a symbolic link would fail the regular-file check. The
        // mask 07777 also rules out set-id and sticky bits.
        ASSERT_EQ(::lstat(name.c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
}

TEST(GetTempFileNameA, GivenNumberOnlyNamesAndMissingFolderFails) {
    tess_test::TempDir dir;
    char name[MAX_PATH];
    // A number other than 0 is used as given and returned, with 0x1F written as 1F. The two-letter
    // prefix stays as it is, and the folder's trailing slash must not be doubled.
    EXPECT_EQ(GetTempFileNameA((dir.path() + "/").c_str(), "ab", 0x1F, name), 0x1Fu);
    EXPECT_EQ(std::string(name), dir.path() + "/ab1F.tmp");
    EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // not created
    EXPECT_EQ(GetTempFileNameA(dir.file("missing").c_str(), "VLG", 0, name), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetTempFileNameA(nullptr, "VLG", 0, name), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(GetFullPathNameA, ResolvesByText) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // Repeated slashes collapse, a trailing slash stays, and ".." at the root remains at the root.
    // Backslashes count as separators; "C\dir" has no colon, so it is an ordinary relative path
    // below the current folder.
    struct {
        const char* input;
        std::string full;
    } cases[] = {
        {"/a/b/../c/./d.txt", "/a/c/d.txt"},
        {"/a//b/", "/a/b/"},
        {"/..", "/"},
        {"C\\dir\\file.prf", std::string(cwd) + "/C/dir/file.prf"},
        {"rel.txt", std::string(cwd) + "/rel.txt"},
    };
    for (const auto& c : cases) {
        char buffer[4096];
        LPSTR part = nullptr;
        DWORD length = GetFullPathNameA(c.input, sizeof buffer, buffer, &part);
        EXPECT_EQ(std::string(buffer, length), c.full) << c.input;
        // A path ending in a slash has no file part, so the pointer is null. Otherwise it points
        // at the last component, "d.txt" for "/a/c/d.txt".
        if (c.full.back() == '/') {
            EXPECT_EQ(part, nullptr);
        } else {
            EXPECT_STREQ(part, c.full.substr(c.full.rfind('/') + 1).c_str());
        }
    }
    char small[4];
    // 8 characters and the closing zero make 9; an empty input gives 0.
    EXPECT_EQ(GetFullPathNameA("/abc/def", sizeof small, small, nullptr), 9u);
    EXPECT_EQ(GetFullPathNameA("", sizeof small, small, nullptr), 0u);
}

TEST(GetLongPathNameA, GivesExistingPathsBack) {
    tess_test::TempDir dir;
    char buffer[MAX_PATH];
    EXPECT_EQ(GetLongPathNameA(dir.path().c_str(), buffer, sizeof buffer), dir.path().size());
    EXPECT_EQ(std::string(buffer), dir.path());
    EXPECT_EQ(GetShortPathNameA(dir.file("none").c_str(), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(GetModuleFileNameA, NamesTheExecutable) {
    char buffer[4096];
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    ASSERT_GT(length, 0u);
    std::string path(buffer, length);
    // Tied to the name of the test executable, so renaming that target means changing this string
    // too.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "platform_win32_tests");
    char small[5];
    // Five bytes hold four characters and the closing zero, so the returned 5 is the buffer's size
    // and not the text's length.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);  // cut to the buffer
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), path.substr(0, 4));
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x4444), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
