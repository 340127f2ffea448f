/*
 * CreateFolderTree is run on real temporary folders, and both its result and the ErrStack passed
 * to it are checked. It works from the top level down, returns 0 when the whole path exists
 * afterwards or there is nothing to make, and stops with -1 and one pushed entry at the first
 * level that fails. The caller's name becomes the start of that entry's text.
 */
#include "core/base/CreateFolderTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/base/ErrStack.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(CreateFolderTree, CreatesEveryMissingLevel) {
    tess_test::TempDir dir;
    ErrStack errors;
    // Both separators split the path, and the one at the end adds no extra level.
    const std::string deep = dir.path() + "/a/b\\c/";
    EXPECT_EQ(CreateFolderTree(&errors, deep.c_str(), "[Test]"), 0);
    EXPECT_TRUE(IsFolder(dir.path() + "/a/b/c"));
    EXPECT_TRUE(errors.IsEmpty());
    // All there already: nothing to do and nothing to say.
    EXPECT_EQ(CreateFolderTree(&errors, deep.c_str(), "[Test]"), 0);
    EXPECT_TRUE(errors.IsEmpty());
}

TEST(CreateFolderTree, StopsAtTheFirstFolderThatCannotBeMade) {
    tess_test::TempDir dir;
    // A name longer than any folder may have.
    const std::string tooLong(300, 'n');
    ErrStack errors;
    const std::string path = dir.path() + "/made/" + tooLong + "/deeper";
    EXPECT_EQ(CreateFolderTree(&errors, path.c_str(), "[Caller::Method]"), -1);
    EXPECT_TRUE(IsFolder(dir.path() + "/made"));  // the folders before the failure stay
    ASSERT_EQ(errors.GetCount(), 1);
    EXPECT_EQ(errors.GetEntry(0).GetCode(), -1);
    const std::string text = errors.GetEntry(0).GetText();
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(text.rfind("[Caller::Method] ", 0), 0u) << text;
    // Only the start of the long name is compared, because an ErrStack entry keeps at most 255
    // bytes and the 300 letters cannot fit.
    EXPECT_NE(text.find(":  '" + dir.path() + "/made/nnn"), std::string::npos) << text;

    // A file in the way of a folder.
    tess_test::WriteFileBytes(dir.file("file"), "in the way");
    errors.Clear();
    EXPECT_EQ(CreateFolderTree(&errors, (dir.path() + "/file/sub").c_str(), "[Test]"), -1);
    EXPECT_EQ(errors.GetCount(), 1);
}

TEST(CreateFolderTree, EmptyOrNullPathHasNothingToMake) {
    EXPECT_EQ(CreateFolderTree(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(CreateFolderTree(nullptr, "", "[Test]"), 0);
    EXPECT_EQ(CreateFolderTree(nullptr, "/", "[Test]"), 0);
}

}  // namespace
