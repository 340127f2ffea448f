#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

using namespace tess_test;

TEST(TestSupport, TempDirIsRemovedWithItsFiles) {
    std::string path;
    {
        TempDir dir;
        path = dir.path();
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
