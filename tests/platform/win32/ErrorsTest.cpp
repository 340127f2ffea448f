/*
 * Checks the Win32 error layer: the message texts, the translation of errno values into Win32
 * codes and the last-error value that belongs to each thread. SystemText fetches a text the way an
 * application would, and the table tests compare results row by row. Failing calls report their
 * reason through GetLastError, so that value is read directly after the call under test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

#include "platform/win32/win32_errors.h"

namespace {

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text and stores its address
// through the buffer argument, so the address of the pointer is passed, cast to LPSTR. The caller
// owns that memory and frees it with LocalFree once it is copied.
std::string SystemText(DWORD code) {
    char* buffer = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (length == 0) return "<none>";
    std::string text(buffer, length);
    LocalFree(buffer);
    return text;
}

TEST(FormatMessageA, GivesTheSystemsEnglishTexts) {
    struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {0, "The operation completed successfully.\r\n"},
        {2, "The system cannot find the file specified.\r\n"},
        {3, "The system cannot find the path specified.\r\n"},
        {5, "Access is denied.\r\n"},
        {6, "The handle is invalid.\r\n"},
        {8, "Not enough memory resources are available to process this command.\r\n"},
        {32, "The process cannot access the file because it is being used by another process.\r\n"},
        {80, "The file exists.\r\n"},
        {87, "The parameter is incorrect.\r\n"},
        {112, "There is not enough space on the disk.\r\n"},
        {122, "The data area passed to a system call is too small.\r\n"},
        {183, "Cannot create a file when that file already exists.\r\n"},
        {234, "More data is available.\r\n"},
        {259, "No more data is available.\r\n"},
        {1168, "Element not found.\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemText(c.code), c.text) << c.code;
}

TEST(FormatMessageA, UnknownCodeAndSmallBufferFail) {
    // Cleared so that the code read below can only come from the failing call.
    SetLastError(0);
    EXPECT_EQ(SystemText(987654), "<none>");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MR_MID_NOT_FOUND));

    char small[8];
    // The text for code 2 is longer than 8 bytes; the call fails instead of cutting it short.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, small, sizeof small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    char fits[64];
    // 17 characters of text plus CR and LF make 19; the terminating zero is not counted.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, fits, sizeof fits, nullptr), 19u);
    EXPECT_STREQ(fits, "Access is denied.\r\n");

    EXPECT_EQ(FormatMessageA(0, nullptr, 5, 0, fits, sizeof fits, nullptr), 0u);  // only system texts
}

TEST(Win32ErrorFromErrno, TranslatesThroughOneTable) {
    struct {
        int err;
        DWORD code;
    } cases[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EEXIST, ERROR_FILE_EXISTS},
        {ENOSPC, ERROR_DISK_FULL},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EBADF, ERROR_INVALID_HANDLE},
        {EPROTO, ERROR_GEN_FAILURE},
    };
    for (const auto& c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.err), c.code) << c.err;
}

// ENOENT does not say whether the file or its folder is missing, so the path decides: /tmp exists,
// which leaves the file as the missing part, while the second path lacks its folder.
TEST(Win32SetLastErrorFromErrno, MissingFolderIsPathNotFound) {
    Win32SetLastErrorFromErrno(ENOENT, "/tmp/no-such-file-here");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    Win32SetLastErrorFromErrno(ENOENT, "/no-such-folder-here/file");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST(GetLastError, BelongsToTheThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1 so that the 0 expected below proves the thread wrote it. The join comes before
    // the checks, so the captured variable is no longer being written when it is read.
    DWORD seenByOther = 1;
    std::thread([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_NOT_FOUND);
    }).join();
    EXPECT_EQ(seenByOther, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

}  // namespace
