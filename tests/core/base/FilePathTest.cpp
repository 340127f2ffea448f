/*
 * FilePath splits a path into folder, name and extension, lets each part be replaced, and joins
 * them again in GetPath. The folder keeps its closing separator, so joining is plain
 * concatenation. Both '/' and '\' separate folders, and a drive is present only after SetDrive,
 * never from parsing.
 */
#include "core/base/FilePath.h"

#include <gtest/gtest.h>

namespace {

TEST(FilePath, Parse) {
    struct Case {
        const char* path;
        bool asFolder;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // With asFolder the whole text becomes the folder and gets a closing '/' if it has none, even
    // if it looks like a file. An empty path stays empty, because a '/' would turn it into the
    // root.
    const Case cases[] = {
        {"/jobs/photo.tif", false, "/jobs/", "photo", ".tif"},
        {"/jobs/photo.final.tif", false, "/jobs/", "photo.final", ".tif"},  // the last dot
        {"/jobs.old/photo", false, "/jobs.old/", "photo", ""},              // dot only in a folder
        {"C:\\jobs\\photo.tif", false, "C:\\jobs\\", "photo", ".tif"},      // stored Windows form
        {"mixed\\sub/file.ps", false, "mixed\\sub/", "file", ".ps"},
        {"C:photo.tif", false, "", "C:photo", ".tif"},                  // no drive letters here
        {"/home/user/.profile", false, "/home/user/", ".profile", ""},  // a leading dot is the name's
        {"/jobs/photo.", false, "/jobs/", "photo", "."},
        {"photo.tif", false, "", "photo", ".tif"},
        {"/jobs/", false, "/jobs/", "", ""},
        {"/jobs", true, "/jobs/", "", ""},
        {"/jobs/photo.tif", true, "/jobs/photo.tif/", "", ""},
        {"", true, "", "", ""},
    };
    for (const Case& c : cases) {
        FilePath path(c.path, c.asFolder);
        EXPECT_EQ("", path.GetDrive()) << c.path;
        EXPECT_EQ(c.dir, path.GetDir()) << c.path;
        EXPECT_EQ(c.name, path.GetName()) << c.path;
        EXPECT_EQ(c.ext, path.GetExt()) << c.path;
        EXPECT_EQ(c.dir, path.GetFolder()) << c.path;
    }
}

TEST(FilePath, ParseAsFolderKeepsNameAndExtension) {
    FilePath path("/in/photo.tif", false);
    // Parsing as a folder replaces the folder alone, which is how a file is moved to another place
    // under its old name.
    path.Parse("/out", true);
    EXPECT_EQ("/out/photo.tif", path.GetPath());
    EXPECT_EQ("photo.tif", path.GetNameExt());
}

TEST(FilePath, SetFileNameSplitsAtTheFirstDotParseAtTheLast) {
    FilePath path("/jobs/", false);
    ASSERT_TRUE(path.SetFileName("archive.tar.gz"));
    EXPECT_EQ("archive", path.GetName());
    EXPECT_EQ(".tar.gz", path.GetExt());
    // The joined name is the same either way, but a later SetExt("qpm") would give "archive.qpm"
    // after SetFileName and "archive.tar.qpm" after Parse.
    path.Parse("/jobs/archive.tar.gz", false);
    EXPECT_EQ("archive.tar", path.GetName());
    EXPECT_EQ(".gz", path.GetExt());

    path.SetFileName("README");
    EXPECT_EQ("README", path.GetName());
    // A name without a dot clears the extension; the ".gz" from before must not stay behind.
    EXPECT_EQ("", path.GetExt());
}

TEST(FilePath, Setters) {
    struct Case {
        const char* name;
        // The setters share one signature, so a member pointer lets a single loop run them all.
        bool (FilePath::*set)(const std::string&);
        const char* text;
        bool accepted;
        const char* path;
    };
    // Each case starts from "/jobs/photo.tif".
    const Case cases[] = {
        {"name", &FilePath::SetName, "scan", true, "/jobs/scan.tif"},
        {"name with a slash", &FilePath::SetName, "sub/scan", false, "/jobs/photo.tif"},
        {"name with a backslash", &FilePath::SetName, "sub\\scan", false, "/jobs/photo.tif"},
        {"extension without its dot", &FilePath::SetExt, "qpm", true, "/jobs/photo.qpm"},
        {"extension with its dot", &FilePath::SetExt, ".qpm", true, "/jobs/photo.qpm"},
        {"no extension", &FilePath::SetExt, "", true, "/jobs/photo"},
        {"folder without its separator", &FilePath::SetDir, "/out", true, "/out/photo.tif"},
        {"folder in Windows form", &FilePath::SetDir, "D:\\out\\", true, "D:\\out\\photo.tif"},
        {"no folder", &FilePath::SetDir, "", true, "photo.tif"},
        {"drive", &FilePath::SetDrive, "D", true, "D:/jobs/photo.tif"},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps one setter's change out of the next.
        FilePath path("/jobs/photo.tif", false);
        // The inner parentheses are required, as a call binds tighter than ".*".
        EXPECT_EQ(c.accepted, (path.*c.set)(c.text)) << c.name;
        // A refused name leaves the whole path as it was. SetDrive adds the ':' itself, and SetDir
        // adds a '/' only when the folder lacks a separator, so "D:\out\" keeps its own.
        EXPECT_EQ(c.path, path.GetPath()) << c.name;
    }
}

}  // namespace
