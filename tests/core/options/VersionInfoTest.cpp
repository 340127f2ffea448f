/*
 * Opens version blocks with VersionInfo and OstrelVersionInfo and checks the values and errors
 * they give back. One test reads the running test binary through OpenModule; the others pass Open
 * a path in a temporary directory. GetValue answers a missing value with an empty string and puts
 * the reason in the error text, so each error is read before the next call can replace it. Which
 * language table answers depends on a locale override that InLocale sets for a scope.
 */
#include "core/options/VersionInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "core/options/OstrelVersionInfo.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_version.h"
#include "platform/win32/win32_versionblock.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ElfFixture.h"
#include "tools/versionblock/VersionBlockWriter.h"

namespace {

// A binary whose block holds a German and a U.S. English table.
std::string WriteTwoLanguageBinary(const tess_test::TempDir& dir) {
    const std::string block = versionblock::EncodeVersionBlock("040704E4", {{"FileDescription", "Rasterprozessor"}});
    const std::string english = versionblock::EncodeVersionBlock(
        "040904E4", {{"FileDescription", "Raster image processor"}, {"Comments", "en"}});
    // One block of both tables: the entries of the second behind those of the first.
    std::string both = block + english.substr(win32_versionblock::kHeaderSize);
    // The header kept is the first block's, so bytes 4 to 7 are overwritten with the joined size,
    // lowest byte first: 300 bytes become 2C 01 00 00.
    const auto total = static_cast<std::uint32_t>(both.size());
    for (int i = 0; i < 4; ++i) both[4 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    const std::string path = dir.file("two.o");
    tess_test::WriteElfWithSection(path, win32_versionblock::kSectionName, both);
    return path;
}

// Sets the locale override for one scope. The setter hands back the override it replaces and the
// destructor restores it, so nested guards must end in reverse order.
class InLocale {
  public:
    explicit InLocale(const char* name) : m_previous(Win32SetLocaleOverride(Win32FindLocale(name))) {}
    ~InLocale() { Win32SetLocaleOverride(m_previous); }

  private:
    const Win32LocaleInfo* m_previous;
};

TEST(VersionInfo, TheTestBinaryAnswersItsOwnValues) {
    OstrelVersionInfo info;
    ASSERT_EQ(info.OpenModule(), 0) << info.GetErrorText();
    EXPECT_STREQ(info.GetValue("InternalName"), "Tessaline");
    EXPECT_STREQ(info.GetValue("FileVersion"), TESS_EXPECTED_FILE_VERSION);
    EXPECT_STREQ(info.GetValue("CompanyName"), "Velto");
}

TEST(VersionInfo, FilesWithoutABlockReportWhy) {
    tess_test::TempDir dir;
    tess_test::WriteFileBytes(dir.file("plain.txt"), "no block here");
    struct Case {
        std::string path;
        DWORD code;
    };
    // Both failures give the same text; only the code tells a file without a block from a missing
    // file.
    const Case cases[] = {
        {dir.file("plain.txt"), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir.file("missing"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        VersionInfo info;
        EXPECT_EQ(info.Open(c.path.c_str()), -1);
        EXPECT_EQ(info.GetErrorText(), "Error obtaining VersionInfo size.");
        EXPECT_EQ(info.GetErrorCode(), c.code);
        EXPECT_EQ(info.GetFileName(), "");
        // This lookup replaces the error left by Open, so the checks on Open's error have to come
        // before it.
        EXPECT_STREQ(info.GetValue("FileVersion"), "");
        EXPECT_EQ(info.GetErrorText(), "Value is not available.");
        EXPECT_EQ(info.GetErrorCode(), 0u);
    }
}

TEST(VersionInfo, LooksUpTheSystemLanguageThenUSEnglish) {
    tess_test::TempDir dir;
    const std::string path = WriteTwoLanguageBinary(dir);
    VersionInfo info;
    ASSERT_EQ(info.Open(path.c_str()), 0);
    {
        InLocale german("de_DE");
        EXPECT_STREQ(info.GetValue("FileDescription"), "Rasterprozessor");
        EXPECT_STREQ(info.GetValue("Comments"), "en");  // only in the English table
    }
    {
        InLocale french("fr_FR");
        EXPECT_STREQ(info.GetValue("FileDescription"), "Raster image processor");
    }
    EXPECT_STREQ(info.GetValue("ProductName"), "");
    EXPECT_EQ(info.GetErrorText(), "Value is not available.");
}

TEST(VersionInfo, TheCacheAnswersRepeatedQuestionsAndForgetsOnOpen) {
    tess_test::TempDir dir;
    const std::string path = WriteTwoLanguageBinary(dir);
    OstrelVersionInfo info;
    ASSERT_EQ(info.Open(path.c_str()), 0);
    EXPECT_STREQ(info.GetValue("ProductName"), "");
    EXPECT_EQ(info.GetErrorText(), "Value is not available.");
    // With the error cleared, a second real lookup would show itself by setting the text again.
    info.SetError("", 0);
    EXPECT_STREQ(info.GetValue("ProductName"), "");  // from the cache: the file is not asked
    EXPECT_EQ(info.GetErrorText(), "");
    EXPECT_STREQ(info.GetValue("Comments"), "en");

    // Reopening the same object must drop both a cached value (Comments) and a cached miss
    // (ProductName); a stale entry would fail one of the next two checks.
    ASSERT_EQ(info.OpenModule(), 0);
    EXPECT_STREQ(info.GetValue("Comments"), "");
    EXPECT_STREQ(info.GetValue("ProductName"), "Tessaline");
}

}  // namespace
