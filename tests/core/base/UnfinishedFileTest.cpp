#include "core/base/UnfinishedFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// What the folder holds, its hidden entries included.
int Entries(const std::string& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// A file written through its write path is seen under its name only once finished, never
// replaces a file of that name, and leaves nothing when it is not finished.
TEST(UnfinishedFile, IsSeenOnlyWhenFinishedAndNeverReplacesAFile) {
    tess_test::TempDir dir;
    const std::string name = dir.file("page.qpm");
    {
        UnfinishedFile file;
        ASSERT_TRUE(file.Create(name));
        std::ofstream(file.WritePath(), std::ios::binary | std::ios::trunc) << "plates";
        EXPECT_EQ(Entries(dir.path()), 0) << "the unfinished file shows";
        ASSERT_TRUE(file.Finish(name));
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(tess_test::ReadFileBytes(name), "plates");

    UnfinishedFile again;
    ASSERT_TRUE(again.Create(name));
    std::ofstream(again.WritePath(), std::ios::binary | std::ios::trunc) << "other plates";
    EXPECT_FALSE(again.Finish(name));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(tess_test::ReadFileBytes(name), "plates");
    ASSERT_TRUE(again.Finish(dir.file("page_2.qpm")));
    EXPECT_EQ(tess_test::ReadFileBytes(dir.file("page_2.qpm")), "other plates");

    {
        UnfinishedFile dropped;
        ASSERT_TRUE(dropped.Create(dir.file("dropped.qpm")));
        std::ofstream(dropped.WritePath(), std::ios::binary) << "half";
    }
    EXPECT_EQ(Entries(dir.path()), 2);
    EXPECT_FALSE(UnfinishedFile().Create(dir.file("no/such/folder.qpm")));
}

}  // namespace
