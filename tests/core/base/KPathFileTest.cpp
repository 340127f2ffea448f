/*
 * Runs KPathFile through tables of calls and checks the path text and the state number it ends
 * with. The first table builds paths from a folder, a name and sub-paths, and covers the calls
 * that are refused for length or for already holding a name. The later tests cover taking an
 * extension from another path, choosing the temp folder, and linking paths as list nodes. The
 * table tests make a new object for each case, so no path carries over to the next.
 */
#include "core/base/KPathFile.h"
#include "core/base/TempFolderOverride.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(KPathFile, States) {
    // One character more than kCapacity, so SetFolder has to refuse it by itself, whatever the
    // path already holds.
    const std::string tooLong(KPathFile::kCapacity + 1, 'x');
    // Leaves room for exactly five more characters. Appending "1234" adds a separator and four
    // characters and lands on kCapacity, which fits; "123456" would need seven and is refused.
    const std::string longest(KPathFile::kCapacity - 5, 'x');
    struct Case {
        // Goes into each failure message, because the checks share one loop and a line number
        // alone would not tell the cases apart.
        const char* name;
        std::function<bool(KPathFile&)> act;  // the last step; its result is checked
        bool result;
        std::string path;
        // In these cases 3 means folder and name, 2 a name alone and 1 a folder alone. 0 covers
        // the empty path, but also a path given whole to Set without a separator: "a.ps" is kept
        // as text and still has state 0.
        int state;
    };
    const Case cases[] = {
        {"whole path with a separator", [](KPathFile& p) { return p.Set("/jobs/a.ps"); }, true, "/jobs/a.ps", 3},
        {"whole path without one", [](KPathFile& p) { return p.Set("a.ps"); }, true, "a.ps", 0},
        {"null path", [](KPathFile& p) { return p.Set(nullptr); }, true, "", 0},
        {"folder then name", [](KPathFile& p) { return p.SetFolder("/jobs", true) && p.SetFileName("a.ps"); }, true,
         "/jobs/a.ps", 3},
        {"folder with separator then name",
         [](KPathFile& p) { return p.SetFolder("C:\\jobs\\", true) && p.SetFileName("a.ps"); }, true, "C:\\jobs\\a.ps",
         3},
        {"another name replaces only the name",
         [](KPathFile& p) { return p.SetFolder("/jobs", true) && p.SetFileName("a.ps") && p.SetFileName("b.ps"); },
         true, "/jobs/b.ps", 3},
        {"only the text after the name's last separator counts",
         [](KPathFile& p) { return p.SetFileName("/x/y\\a.ps"); }, true, "a.ps", 2},
        {"name on a name", [](KPathFile& p) { return p.SetFileName("a.ps") && p.SetFileName("b.ps"); }, true, "b.ps",
         2},
        {"name set whole drops the folder",
         [](KPathFile& p) { return p.SetFolder("/jobs", true) && p.SetFileName("a.ps", true); }, true, "a.ps", 2},
        {"empty name on an empty path", [](KPathFile& p) { return p.SetFileName(nullptr); }, true, "", 0},
        {"folder put in front of a name", [](KPathFile& p) { return p.SetFileName("a.ps") && p.SetFolder("/jobs"); },
         true, "/jobs/a.ps", 3},
        {"folder replaces the folder of a full path",
         [](KPathFile& p) { return p.Set("/old/a.ps") && p.SetFolder("/new/"); }, true, "/new/a.ps", 3},
        {"folder replaces a folder", [](KPathFile& p) { return p.SetFolder("/old", true) && p.SetFolder("/new"); },
         true, "/new", 1},
        {"no folder empties a folder", [](KPathFile& p) { return p.SetFolder("/old", true) && p.SetFolder(""); }, true,
         "", 0},
        {"no folder keeps a name", [](KPathFile& p) { return p.SetFileName("a.ps") && p.SetFolder(nullptr); }, true,
         "a.ps", 2},
        {"no folder strips a full path to its name", [](KPathFile& p) { return p.Set("/old/a.ps") && p.SetFolder(""); },
         true, "a.ps", 2},
        {"append with one separator added", [](KPathFile& p) { return p.SetFolder("/jobs", true) && p.Append("sub"); },
         true, "/jobs/sub", 1},
        {"append a separator-led sub-path to a folder ending in one",
         [](KPathFile& p) { return p.SetFolder("C:\\jobs\\", true) && p.Append("\\sub"); }, true, "C:\\jobs\\sub", 1},
        {"append with the sub-path's separator",
         [](KPathFile& p) { return p.SetFolder("/jobs", true) && p.Append("/sub"); }, true, "/jobs/sub", 1},
        {"append to nothing does nothing", [](KPathFile& p) { return p.Append("sub"); }, true, "", 0},
        {"append to a path with a name is refused", [](KPathFile& p) { return p.Set("/jobs/a.ps") && p.Append("sub"); },
         false, "/jobs/a.ps", 3},
        {"a path past 263 characters is refused",
         [&tooLong](KPathFile& p) { return p.Set("/jobs/a.ps") && p.SetFolder(tooLong.c_str()); }, false, "/jobs/a.ps",
         3},
        {"appending past 263 characters is refused",
         [&longest](KPathFile& p) { return p.SetFolder(longest.c_str(), true) && p.Append("123456"); }, false, longest,
         1},
        {"appending up to 263 characters fits",
         [&longest](KPathFile& p) { return p.SetFolder(longest.c_str(), true) && p.Append("1234"); }, true,
         longest + "/1234", 1},
    };
    for (const Case& c : cases) {
        KPathFile path;
        EXPECT_EQ(c.result, c.act(path)) << c.name;
        // Path and state are compared after refused calls too, which shows that a false result
        // leaves both as they were.
        EXPECT_EQ(c.path, path.GetPath()) << c.name;
        EXPECT_EQ(c.state, path.GetState()) << c.name;
    }
}

// The extension is cut at the last dot after the last separator, in both paths. From
// "/in/x.v2.qpm" only ".qpm" is taken, so "/jobs/photo.ps" becomes "/jobs/photo.qpm".
TEST(KPathFile, SetExtFrom) {
    struct Case {
        const char* path;
        const char* other;
        const char* expected;
    };
    const Case cases[] = {
        {"/jobs/photo.ps", "x.qpm", "/jobs/photo.qpm"},
        {"/jobs/photo.ps", "/in/x.v2.qpm", "/jobs/photo.qpm"},
        {"/jobs/photo.ps", "noext", "/jobs/photo"},  // a name without a dot cuts the extension
        {"/jobs/photo.ps", nullptr, "/jobs/photo"},
        {"/jobs.v2/photo", "x.qpm", "/jobs.v2/photo.qpm"},  // the only dot is in a folder: appended
        {"C:\\jobs.v2\\photo", "x.qpm", "C:\\jobs.v2\\photo.qpm"},
        {"/jobs/photo", "/in.d/x", "/jobs/photo"},  // the other's dot is in a folder: no extension
    };
    for (const Case& c : cases) {
        KPathFile path(c.path);
        // The result is true even when the other path is null or has no extension; the call then
        // just removes the extension.
        EXPECT_TRUE(path.SetExtFrom(c.other)) << c.path;
        EXPECT_STREQ(c.expected, path.GetPath()) << c.path << " from " << (c.other ? c.other : "null");
        EXPECT_EQ(KPathFile::kFolderAndName, path.GetState()) << "the state stays";
    }
}

TEST(KPathFile, TempFolderOverrideWinsWhileSet) {
    tess_test::TempDir system;
    // Points the system's temp folder at a directory of this test, so the expected path does not
    // depend on the machine.
    tess_test::ScopedEnv tmpdir("TMPDIR", system.path());
    // The trailing separator is expected from SetTempFolder, as TMPDIR is set here from the path
    // before one is added.
    const std::string systemFolder = system.path() + "/";

    struct Case {
        const char* name;
        // An empty string means that no override is set, and the system folder is used.
        std::string override;
        const char* fileName;
        std::string expected;
    };
    const Case cases[] = {
        {"override set", "/spool/tess/", nullptr, "/spool/tess/"},
        {"override before a name", "/spool/tess", "job.log", "/spool/tess/job.log"},
        {"override unset", "", nullptr, systemFolder},
        {"system folder before a name", "", "job.log", systemFolder + "job.log"},
    };
    // Created before the loop changes the override, so it is given the value from before the test.
    tess_test::ScopedRestore restore(TempFolderOverride::Get(), TempFolderOverride::Set);
    for (const Case& c : cases) {
        TempFolderOverride::Set(c.override);
        EXPECT_EQ(c.override, TempFolderOverride::Get()) << c.name;
        KPathFile path;
        // The name goes in first, so SetTempFolder has to put the folder in front of it and keep
        // it.
        if (c.fileName) path.SetFileName(c.fileName);
        const unsigned length = path.SetTempFolder();
        EXPECT_EQ(c.expected, path.GetPath()) << c.name;
        // The length is that of the folder alone, without the name or a separator added for it:
        // "/spool/tess" gives 11, though the path "/spool/tess/job.log" has 19 characters.
        EXPECT_EQ(c.override.empty() ? systemFolder.size() : c.override.size(), length) << c.name;
    }
}

TEST(KPathFile, IsAListNode) {
    NodeDoubleLink* head = nullptr;
    // Allocated with new because DeleteAll below deletes the nodes; a node on the stack must not
    // be in the list by then.
    auto* first = new KPathFile("/a/one.ps");
    auto* second = new KPathFile("/b/two.ps");
    first->PushBack(&head);
    second->PushBack(&head);
    EXPECT_EQ(2, head->Count());
    EXPECT_STREQ("/b/two.ps", static_cast<KPathFile*>(head->GetNext())->GetPath());
    head->DeleteAll();
}

}  // namespace
