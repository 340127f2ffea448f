/*
 * Checks the helpers other tests rely on: a temporary folder goes with its files, an environment
 * variable gets its old value back, and a locked folder refuses changes until unlocked. Inner
 * blocks end each helper's lifetime before the final check.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/FileBytes.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using namespace tess_test;

TEST(TestSupport, TempDirIsRemovedWithItsFiles) {
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        // The explicit length of 5 keeps the zero byte and the "y" after it, so the check covers
        // binary content and line ends.
        WriteFileBytes(dir.file("a.bin"), std::string("x\r\n\0y", 5));
        EXPECT_EQ(ReadFileBytes(dir.file("a.bin")), std::string("x\r\n\0y", 5));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TestSupport, ScopedEnvRestoresTheOldValue) {
    setenv("TESS_SUPPORT_PROBE", "old", 1);
    {
        ScopedEnv env("TESS_SUPPORT_PROBE", std::nullopt);
        EXPECT_EQ(std::getenv("TESS_SUPPORT_PROBE"), nullptr);
    }
    EXPECT_STREQ(std::getenv("TESS_SUPPORT_PROBE"), "old");
    unsetenv("TESS_SUPPORT_PROBE");
}

TEST(TestSupport, ALockedFolderKeepsItsEntriesUntilUnlocked) {
    TempDir dir;
    WriteFileBytes(dir.file("a"), "a");
    {
        LockedFolder locked(dir.path());
        // Where locking has no effect the checks below would fail without reason, so the test is
        // skipped.
        if (!locked.IsLocked()) GTEST_SKIP() << "no folder can be locked here";
        EXPECT_NE(std::rename(dir.file("a").c_str(), dir.file("b").c_str()), 0);
        EXPECT_NE(std::remove(dir.file("a").c_str()), 0);
        EXPECT_EQ(ReadFileBytes(dir.file("a")), "a");
    }
    EXPECT_EQ(std::rename(dir.file("a").c_str(), dir.file("b").c_str()), 0);
}
