/*
 * Checks the Win32 file calls on real files in a temporary folder: opening and sharing, reading
 * and seeking, device time limits, copying and moving, and directory searches. Open() shortens
 * CreateFileA, and ReadFileBytes and WriteFileBytes prepare and inspect contents without going
 * through the handles under test. Most failures are checked twice, by return value and by
 * GetLastError, which has to be read before another call replaces it. Handles are closed before a
 * file is opened exclusively again, because sharing is enforced between handles of the same
 * process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

using tess_test::ReadFileBytes;
using tess_test::WriteFileBytes;

// Passes no security attributes and no template file; extra flags are combined with the normal
// attribute.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

TEST(CreateFileA, CreationDispositions) {
    tess_test::TempDir dir;
    std::string path = dir.file("f.bin");
    // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still set
    // ERROR_ALREADY_EXISTS, so the last error carries information after a success too. A null
    // contentAfter means that no file may exist afterwards.
    struct {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentAfter;
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        if (c.exists) WriteFileBytes(path, "old");
        // A value that no row expects: a successful open must overwrite it with ERROR_SUCCESS, or
        // the check below fails.
        SetLastError(12345);
        HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " exists " << c.exists;
        EXPECT_EQ(GetLastError(), c.error) << c.disposition << " exists " << c.exists;
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (c.contentAfter) EXPECT_EQ(ReadFileBytes(path), c.contentAfter) << c.disposition << " exists " << c.exists;
        else EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(CreateFileA, MissingFolderIsPathNotFound) {
    tess_test::TempDir dir;
    EXPECT_EQ(Open(dir.file("nope/f.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // Windows opens a folder only with FILE_FLAG_BACKUP_SEMANTICS; without it the answer is access
    // denied, not a missing file.
    EXPECT_EQ(Open(dir.path(), GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);  // a folder is no file
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST(CreateFileA, SharingModesHoldWithinTheProcess) {
    tess_test::TempDir dir;
    std::string path = dir.file("shared.txt");
    WriteFileBytes(path, "keep me");
    // Sharing is checked in both directions: the first handle must share what the second wants to
    // do, and the second must share what the first already does. In the fourth row the reader is
    // refused because it does not share writing with the open writer; the fifth row adds
    // FILE_SHARE_WRITE and opens. In the last row the sharing check has to come before
    // CREATE_ALWAYS truncates.
    struct {
        DWORD firstAccess, firstShare, secondAccess, secondShare, secondDisposition;
        bool secondOpens;
    } cases[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, true},
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, false},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
         false},  // second must share write
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, false},
    };
    for (const auto& c : cases) {
        HANDLE first = Open(path, c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(path, c.secondAccess, c.secondShare, c.secondDisposition);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        } else {
            CloseHandle(second);
        }
        CloseHandle(first);
        EXPECT_EQ(ReadFileBytes(path), "keep me");  // a refused CREATE_ALWAYS truncates nothing
    }
    HANDLE again = Open(path, GENERIC_WRITE, 0, OPEN_EXISTING);  // all closed: exclusive access works
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST(FileHandles, ReadWriteSeekAndSize) {
    tess_test::TempDir dir;
    std::string path = dir.file("data.bin");
    HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // Starts at 7 so that the 0 below proves the high half of the size was written.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[16] = {};
    // Six bytes remain from offset 4 of 10, so a request for 16 succeeds with a short count. The
    // buffer was zeroed, which ends the string for the comparison.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 6u);
    EXPECT_STREQ(buffer, "456789");
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));  // at the end: success with 0
    EXPECT_EQ(done, 0u);
    // Seeks from the end and from the current position: 10 - 3 = 7, then 7 - 1 = 6. A further -20
    // would land at -14 and is refused.
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 6u);
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // The handle was opened without FILE_FLAG_OVERLAPPED, so the read completes before it returns;
    // the record just supplies the offset, here 2.
    OVERLAPPED at = {};
    at.Offset = 2;
    char three[4] = {};
    ASSERT_TRUE(ReadFile(h, three, 3, &done, &at));  // at the record's offset
    EXPECT_STREQ(three, "234");
    // The high half goes in and comes back through the pointer, while the return value holds the
    // low half. Moving beyond the end of the file is allowed.
    LONG high64 = 1;  // 4 GiB + 2, beyond 32 bits
    EXPECT_EQ(SetFilePointer(h, 2, &high64, FILE_BEGIN), 2u);
    EXPECT_EQ(high64, 1);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
}

TEST(FileHandles, AccessIsChecked) {
    tess_test::TempDir dir;
    std::string path = dir.file("ro.txt");
    WriteFileBytes(path, "abc");
    HANDLE h = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    // Preset to 99 because a refused write must still reset the count to 0.
    DWORD done = 99;
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(done, 0u);
    CloseHandle(h);
    EXPECT_EQ(ReadFileBytes(path), "abc");
}

TEST(FileHandles, DeleteOnCloseRemovesTheFile) {
    tess_test::TempDir dir;
    std::string path = dir.file("gone.tmp");
    HANDLE h = Open(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The file stays visible under its name while the handle is open; closing the handle deletes
    // it.
    EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(FileHandles, BadHandlesFailWithoutCrashing) {
    // Four kinds of wrong handle: null, the invalid value, an address that belongs to nothing, and
    // a live handle of another kind. The third would crash code that follows the pointer before
    // recognising the handle, and the fourth shows that the kind is checked as well.
    HANDLE bad[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x12345678),
                    CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    for (HANDLE h : bad) {
        char buffer[4];
        // Preset so that the check below proves a failed read sets the count to 0.
        DWORD done = 5;
        SetLastError(0);
        EXPECT_FALSE(ReadFile(h, buffer, 4, &done, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(done, 0u);
        EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
        EXPECT_FALSE(FlushFileBuffers(h));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(FindClose(h));
    }
    // The event is a real handle, so CloseHandle takes it, although the file calls above refused
    // it.
    EXPECT_TRUE(CloseHandle(bad[3]));
    EXPECT_FALSE(CloseHandle(bad[3]));  // closed twice
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// A FIFO plays the device, since the communication time limits apply to it here. Reads and writes
// that run out of time still succeed, and the count tells how much was moved.
TEST(FileHandles, DeviceTimeLimitsBoundReadsAndWrites) {
    tess_test::TempDir dir;
    const std::string fifo = dir.file("device");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Read and write on one handle: a FIFO opened both ways never blocks in the open.
    HANDLE device = Open(fifo, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    // An interval of MAXDWORD with both read totals at 0 makes a read return at once with what is
    // there. The last field gives a write 20 ms in total.
    COMMTIMEOUTS limits{MAXDWORD, 0, 0, 0, 20};
    ASSERT_TRUE(SetCommTimeouts(device, &limits));
    COMMTIMEOUTS back{};
    ASSERT_TRUE(GetCommTimeouts(device, &back));
    EXPECT_EQ(back.WriteTotalTimeoutConstant, 20u);

    char buffer[16];
    DWORD done = 99;
    EXPECT_TRUE(ReadFile(device, buffer, sizeof buffer, &done, nullptr)) << "nothing there: the read returns at once";
    EXPECT_EQ(done, 0u);
    // A write larger than the FIFO takes what fits and returns when time runs out.
    const std::vector<char> big(4 << 20, 'x');
    // Success does not mean that all 4 MiB went out; the caller has to compare the count with the
    // size.
    EXPECT_TRUE(WriteFile(device, big.data(), static_cast<DWORD>(big.size()), &done, nullptr));
    EXPECT_GT(done, 0u);
    EXPECT_LT(done, big.size());
    // The handle is both ends of the FIFO, so it reads back bytes of its own write.
    EXPECT_TRUE(ReadFile(device, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, sizeof buffer);
    EXPECT_EQ(std::string(buffer, 4), "xxxx");

    // With the interval and the multiplier both at MAXDWORD, a read waits up to the constant, 20
    // ms, for a first byte and then returns what is there. Bytes left from the large write are
    // waiting, so no time passes.
    COMMTIMEOUTS firstBytes{MAXDWORD, MAXDWORD, 20, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(device, &firstBytes));
    EXPECT_TRUE(ReadFile(device, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, sizeof buffer) << "bytes that are there come at once";
    EXPECT_TRUE(CloseHandle(device));
    // The closed handle is refused even though the limits themselves are valid.
    EXPECT_FALSE(SetCommTimeouts(device, &limits));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileOperations, DeleteMoveCopyAndFolders) {
    tess_test::TempDir dir;
    std::string a = dir.file("a.txt"), b = dir.file("b.txt"), sub = dir.file("sub");
    WriteFileBytes(a, "alpha");

    EXPECT_FALSE(DeleteFileA(dir.file("missing").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A missing parent folder gives a different code from a missing file in an existing folder.
    EXPECT_FALSE(DeleteFileA(dir.file("missing/deeper").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    // TRUE means fail if the target exists, so the first copy succeeds and the same call repeated
    // below fails.
    EXPECT_TRUE(CopyFileA(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(ReadFileBytes(b), "alpha");
    EXPECT_FALSE(CopyFileA(a.c_str(), b.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_FALSE(CopyFileA(a.c_str(), a.c_str(), FALSE));  // onto itself: refused, not emptied
    EXPECT_EQ(ReadFileBytes(a), "alpha");
    // Different contents, so that the overwrite by the next copy can be seen.
    WriteFileBytes(b, "beta");
    EXPECT_TRUE(CopyFileA(a.c_str(), b.c_str(), FALSE));
    EXPECT_EQ(ReadFileBytes(b), "alpha");

    WriteFileBytes(b, "beta");
    // A plain move does not replace its target. The code is ERROR_ALREADY_EXISTS, where the
    // refused copy above gave ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(ReadFileBytes(b), "alpha");
    EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);
    // The replacing move took a.txt away, so now the source is what is missing.
    EXPECT_FALSE(MoveFileA(a.c_str(), dir.file("c.txt").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesA(sub.c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA(dir.file("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // DeleteFileA does not remove folders; RemoveDirectoryA does, and then only empty ones.
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Moves the file inside so that the folder is not empty; it has to be deleted before the
    // removal can succeed.
    EXPECT_TRUE(MoveFileA(b.c_str(), (sub + "/b.txt").c_str()));
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(DeleteFileA((sub + "/b.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));

    WriteFileBytes(a, "x");
    ::chmod(a.c_str(), 0444);
    // Mode 0444 has no write permission, which shows as the read-only attribute.
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is absent here and appears once no
    // other attribute applies.
    EXPECT_EQ(GetFileAttributesA(a.c_str()), DWORD(FILE_ATTRIBUTE_READONLY));
    ::chmod(a.c_str(), 0644);
    EXPECT_EQ(GetFileAttributesA(a.c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(dir.file("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
}

// FindFirstFileA already fills in the first entry, hence the loop that stores before it advances.
// A pattern without a match gives an empty list. The names are sorted because the order of a
// directory is not fixed; sorting by bytes puts capitals before small letters.
std::vector<std::string> FindAll(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(data.cFileName);
    while (FindNextFileA(h, &data));
    // Read before FindClose, which could replace it; it tells the normal end of the list from a
    // real failure.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FindFirstFileA, ListsMatchingEntries) {
    tess_test::TempDir dir;
    for (const char* name : {"Main.prf", "print.PRF", "README", "VLG1A.tmp", "notes.txt"})
        WriteFileBytes(dir.file(name), "12345");
    CreateDirectoryA(dir.file("Hot").c_str(), nullptr);

    using Names = std::vector<std::string>;
    EXPECT_EQ(FindAll(dir.file("*.prf")), (Names{"Main.prf", "print.PRF"}));
    // "*.*" matches names without a dot too, such as README and Hot, and also the two dot entries.
    EXPECT_EQ(FindAll(dir.file("*.*")),
              (Names{".", "..", "Hot", "Main.prf", "README", "VLG1A.tmp", "notes.txt", "print.PRF"}));
    EXPECT_EQ(FindAll(dir.path() + "\\readme"), (Names{"README"}));  // backslash folders, any case

    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(dir.file("VLG*.tmp").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
    // A name without wildcards finds the folder itself, not its contents.
    h = FindFirstFileA(dir.file("Hot").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);

    // No match in an existing folder is a missing file; a missing folder is a missing path.
    EXPECT_EQ(FindFirstFileA(dir.file("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(dir.file("nofolder/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(FindNextFileA(nullptr, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

}  // namespace
