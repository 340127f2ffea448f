/*
 * Checks how PathParts splits a path into folder, name and extension, and how it joins them again.
 * Splitting looks at the disk: a path that names an existing folder becomes all folder, so the
 * tests create real directories for those cases. Setters replace one part and refuse text that is
 * too long, and the getters join the parts, giving an empty path when the result would not fit.
 */
#include "core/base/PathParts.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(PathParts, Split) {
    tess_test::TempDir temp;
    // The three names are a plain one, one with a leading dot and one with a dot inside. Without
    // the folders on disk, ".cache" and "v1.2" would be split at their dots.
    std::filesystem::create_directory(temp.file("photos"));
    std::filesystem::create_directory(temp.file(".cache"));
    std::filesystem::create_directory(temp.file("v1.2"));
    const std::string root = temp.path() + "/";
    // The folder part is 302 characters with its separators, past the limit of 255. All parts are
    // then left empty, not only the folder.
    const std::string longFolder = "/" + std::string(300, 'd') + "/photo.tif";

    struct Case {
        std::string path;
        // Treats the whole path as a folder and adds a separator if it has none, without the
        // folder having to exist.
        bool asFolder;
        std::string dir;
        const char* fname;
        const char* ext;
    };
    const Case cases[] = {
        {"/jobs/photo.tif", false, "/jobs/", "photo", ".tif"},
        {"/jobs/photo.final.v2.tif", false, "/jobs/", "photo.final.v2", ".tif"},  // several dots
        {"/jobs/.profile", false, "/jobs/", "", ".profile"},                      // only a leading dot
        {"/jobs/README", false, "/jobs/", "README", ""},
        {"C:\\jobs\\photo.tif", false, "C:\\jobs\\", "photo", ".tif"},  // stored Windows form
        {"photo.tif", false, "", "photo", ".tif"},
        {"/jobs/", false, "/jobs/", "", ""},
        {"/jobs/photo.tif", true, "/jobs/photo.tif/", "", ""},
        {"/jobs/", true, "/jobs/", "", ""},
        {root + "photos", false, root + "photos/", "", ""},  // existing folder, no trailing separator
        {root + ".cache", false, root + ".cache/", "", ""},
        {root + "v1.2", false, root + "v1.2/", "", ""},
        {root + "missing.tif", false, root, "missing", ".tif"},
        {longFolder, false, "", "", ""},  // a folder past 255 characters is refused whole
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        const PathParts parts(c.path.c_str(), c.asFolder);
        EXPECT_STREQ("", parts.GetDrive()) << c.path;
        EXPECT_EQ(c.dir, parts.GetDir()) << c.path;
        EXPECT_STREQ(c.fname, parts.GetFName()) << c.path;
        EXPECT_STREQ(c.ext, parts.GetExt()) << c.path;
    }
    // A null path gives empty parts even when it is to be taken as a folder.
    const PathParts none(nullptr, true);
    EXPECT_EQ("", none.GetPath());
}

TEST(PathParts, SplitAgainAndClear) {
    PathParts parts("/jobs/photo.tif", false);
    // The second split replaces every part, so nothing of the first path may show in the joined
    // result.
    parts.Split("/other/scan.ps", false);
    EXPECT_EQ("/other/scan.ps", parts.GetPath());
    parts.Clear();
    EXPECT_EQ("", parts.GetPath());
}

TEST(PathParts, SettersAndJoins) {
    const std::string longest(255, 'n');
    const std::string tooLong(256, 'n');
    struct Case {
        const char* name;
        // A pointer to the setter under test, so names and extensions share one loop.
        bool (PathParts::*set)(const char*);
        std::string text;
        bool accepted;
        // The joined path can be empty although the setter accepted the text: "/jobs/", 255
        // characters and ".tif" make 265, more than the 259 a join allows.
        std::string path;
    };
    // Each case starts from "/jobs/photo.tif".
    const Case cases[] = {
        {"name", &PathParts::SetFName, "scan", true, "/jobs/scan.tif"},
        {"255-character name", &PathParts::SetFName, longest, true, ""},  // the join passes 259
        {"256-character name", &PathParts::SetFName, tooLong, false, "/jobs/photo.tif"},
        {"extension without a dot", &PathParts::SetExt, "qpm", true, "/jobs/photo.qpm"},
        {"extension with a dot", &PathParts::SetExt, ".qpm", true, "/jobs/photo.qpm"},
        {"256-character extension", &PathParts::SetExt, tooLong, false, "/jobs/photo.tif"},
    };
    for (const Case& c : cases) {
        PathParts parts("/jobs/photo.tif", false);
        EXPECT_EQ(c.accepted, (parts.*c.set)(c.text.c_str())) << c.name;
        EXPECT_EQ(c.path, parts.GetPath()) << c.name;
        EXPECT_EQ("/jobs/", parts.GetFolder()) << c.name;
    }

    PathParts parts("/jobs/photo.tif", false);
    parts.SetExt("qpm");
    EXPECT_EQ("photo.qpm", parts.GetFileName());
    // The dot is added by the join, not by the setter, so GetExt returns the text without it while
    // GetFileName has it.
    EXPECT_STREQ("qpm", parts.GetExt()) << "stored as given";
}

TEST(PathParts, SetFileName) {
    tess_test::TempDir temp;
    std::filesystem::create_directory(temp.file("photos"));
    struct Case {
        std::string text;
        // 1 when the text was taken, 0 when it was refused; a refused text leaves "photo.tif" in
        // place.
        int result;
        const char* fileName;
    };
    const Case cases[] = {
        {"scan.ps", 1, "scan.ps"},
        {"/elsewhere/scan.v2.ps", 1, "scan.v2.ps"},
        {temp.file("photos"), 1, ""},  // an existing folder has no name
        {std::string(256, 'n') + ".ps", 0, "photo.tif"},
    };
    for (const Case& c : cases) {
        PathParts parts("/jobs/photo.tif", false);
        EXPECT_EQ(c.result, parts.SetFileName(c.text.c_str())) << c.text;
        EXPECT_EQ(c.fileName, parts.GetFileName()) << c.text;
        // A folder in the given text is dropped: "/elsewhere/scan.v2.ps" changes the name only.
        EXPECT_EQ("/jobs/", parts.GetFolder()) << c.text;
    }
}

}  // namespace
