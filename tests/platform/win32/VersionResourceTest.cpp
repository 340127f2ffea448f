/*
 * Reads version blocks out of ELF files through the Win32 version calls: first the block linked
 * into the running test binary, then files that lack a usable one. Callers ask for the size first,
 * allocate that much, fetch the block and look values up in it by path. A size of zero means
 * failure, with the reason in the last error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/win32_version.h"
#include "platform/win32/win32_versionblock.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ElfFixture.h"

namespace {

constexpr char kOwnBinary[] = "/proc/self/exe";

TEST(VersionResource, TheBuiltBinaryCarriesItsBlock) {
    // Starts at a value other than zero so that the check below proves the call wrote to it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(kOwnBinary, &handle);
    ASSERT_GT(size, win32_versionblock::kHeaderSize);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(kOwnBinary, handle, size, block.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\InternalName", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Tessaline");

    // A buffer smaller than the block is refused rather than filled with half of it.
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoA(kOwnBinary, handle, size - 1, block.data()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(VersionResource, FilesWithoutAUsableBlockGiveSizeZeroAndAReason) {
    tess_test::TempDir dir;
    tess_test::WriteFileBytes(dir.file("text.txt"), "not a binary\n");
    // The literal is split because "E" is a hexadecimal digit and would otherwise be read as part
    // of the \x7f escape.
    tess_test::WriteFileBytes(dir.file("short"),
                              "\x7f"
                              "ELF");
    tess_test::WriteElfWithSection(dir.file("other.o"), ".data", "TVB1\x10\0\0\0");
    // The explicit length of 8 keeps the zero bytes, at which a plain C string would end. The size
    // field here is 8, matching the content, so just the magic is wrong; in the next file it is
    // 255.
    tess_test::WriteElfWithSection(dir.file("badmagic.o"), win32_versionblock::kSectionName,
                                   std::string("XVB1\x08\0\0\0", 8));
    // The block claims more bytes than its section holds.
    tess_test::WriteElfWithSection(dir.file("overlong.o"), win32_versionblock::kSectionName,
                                   std::string("TVB1\xff\0\0\0", 8));
    struct Case {
        std::string path;
        DWORD error;
    };
    const Case cases[] = {
        {dir.file("missing"), ERROR_FILE_NOT_FOUND},        {dir.file("text.txt"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("short"), ERROR_RESOURCE_TYPE_NOT_FOUND}, {dir.file("other.o"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("badmagic.o"), ERROR_INVALID_DATA},       {dir.file("overlong.o"), ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each file, so an error left by the previous one cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeA(c.path.c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        unsigned char buffer[64];
        EXPECT_FALSE(GetFileVersionInfoA(c.path.c_str(), 0, sizeof buffer, buffer));
    }
}

}  // namespace
