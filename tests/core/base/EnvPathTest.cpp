/*
 * EnvPath swaps a leading folder for a placeholder such as %WinDir% with Collapse, and puts the
 * folder back with Expand. Both edit the string in place and leave it alone when nothing applies.
 * Collapse knows two folders, given to the constructor or taken from the system, while Expand also
 * accepts environment variables. The tests build real folders and set variables for the length of
 * a scope.
 */
#include "core/base/EnvPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using Ostrel::EnvPath;

// The order of the members matters: dir is built first because the two paths below are made from
// it.
struct Folders {
    tess_test::TempDir dir;
    std::string windows = dir.path() + "/Windows";
    std::string resources = dir.path() + "/Res/Resources";
    Folders() {
        mkdir(windows.c_str(), 0700);
        // mkdir makes one level at a time, so "Res" has to come before "Res/Resources".
        mkdir((dir.path() + "/Res").c_str(), 0700);
        mkdir(resources.c_str(), 0700);
    }
};

TEST(EnvPath, CollapsedPathsExpandBackToThemselves) {
    Folders f;
    // The surplus separators must be stripped by the constructor, or the paths below would not
    // match.
    const EnvPath env(f.resources + "/", f.windows + "//");
    struct Case {
        const char* what;
        std::string path;
        std::string stored;  // empty: unchanged
    };
    // A match has to end at a separator or at the end of the path: "/WindowsApps/c.icc" begins
    // with the text of the Windows folder but stays as it is.
    const Case cases[] = {
        {"inside the Windows folder", f.windows + "/color/icc/a.icc", "%WinDir%/color/icc/a.icc"},
        {"the Windows folder itself", f.windows, "%WinDir%"},
        {"inside the resource folder", f.resources + "/ICC/b.icc", "%__LumetraResDir__%/ICC/b.icc"},
        {"a folder that only starts alike", f.windows + "Apps/c.icc", ""},
        {"another letter case is another folder", f.dir.path() + "/WINDOWS/d.icc", ""},
        {"another root", "/elsewhere/e.icc", ""},
        {"relative", "Windows/f.icc", ""},
        {"shorter than 3", "/a", ""},
        {"a Windows-form path", "C:\\Windows\\g.icm", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.path;
        EXPECT_TRUE(env.Collapse(path));
        EXPECT_EQ(path, c.stored.empty() ? c.path : c.stored);
        // A path without a placeholder is also a success for Expand, so callers can run it on
        // stored paths of either kind.
        EXPECT_TRUE(env.Expand(path));
        EXPECT_EQ(path, c.path);
    }
}

TEST(EnvPath, WindowsFolderIsTriedFirst) {
    Folders f;
    // The resource folder lies inside the Windows folder here, so both match and only the order
    // decides. The other order would give "%__LumetraResDir__%/h.icc".
    const EnvPath env(f.windows + "/Resources", f.windows);
    std::string path = f.windows + "/Resources/h.icc";
    env.Collapse(path);
    EXPECT_EQ(path, "%WinDir%/Resources/h.icc");
}

TEST(EnvPath, EmptyFoldersNeverMatch) {
    Folders f;
    // "/" loses its separator and with it every character.
    for (const std::string& windows : {std::string(), std::string("/")}) {
        // If an empty folder could match, this path would turn into "%WinDir%/usr/lib/i.icc".
        const EnvPath env(f.resources, windows);
        std::string path = "/usr/lib/i.icc";
        EXPECT_TRUE(env.Collapse(path));
        EXPECT_EQ(path, "/usr/lib/i.icc");
        path = "%WinDir%/i.icc";
        EXPECT_FALSE(env.Expand(path));
        EXPECT_EQ(path, "%WinDir%/i.icc");
    }
}

TEST(EnvPath, Expand) {
    Folders f;
    const EnvPath env(f.resources, f.windows);
    tess_test::ScopedEnv folder("TESS_ENVPATH_FOLDER", f.dir.path());
    tess_test::ScopedEnv missing("TESS_ENVPATH_MISSING", f.dir.path() + "/missing");
    tess_test::ScopedEnv unset("TESS_ENVPATH_UNSET", std::nullopt);
    struct Case {
        std::string path;
        bool ok;
        std::string expanded;  // empty: unchanged
    };
    // False is kept for a well-formed placeholder whose variable is unset or names a folder that
    // does not exist. Text that merely contains a '%' is an ordinary path and gives true. The
    // built-in names match in any letter case.
    const Case cases[] = {
        {"%windir%/j.icc", true, f.windows + "/j.icc"},
        {"%WINDIR%", true, f.windows},
        {"%__lumetraresdir__%/ICC", true, f.resources + "/ICC"},
        {"%TESS_ENVPATH_FOLDER%/k.icc", true, f.dir.path() + "/k.icc"},
        {"%TESS_ENVPATH_FOLDER%\\k.icc", true, f.dir.path() + "\\k.icc"},
        {"%TESS_ENVPATH_FOLDER%k.icc", true, ""},  // not followed by a separator
        {"%TESS_ENVPATH_FOLDER", true, ""},        // no closing '%'
        {"%a", true, ""},
        {"/plain/path", true, ""},
        {"%TESS_ENVPATH_MISSING%/l.icc", false, ""},
        {"%TESS_ENVPATH_UNSET%/m.icc", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string path = c.path;
        EXPECT_EQ(env.Expand(path), c.ok);
        EXPECT_EQ(path, c.expanded.empty() ? c.path : c.expanded);
    }
}

TEST(EnvPath, InstanceUsesTheSystemFolders) {
    Folders f;
    {
        // The variable names the parent folder; "Resources" is added to it, as the path collapsed
        // below shows.
        tess_test::ScopedEnv resDir("QPMResDir", f.dir.path() + "/Res");
        const EnvPath env;
        std::string path = f.resources + "/ICC/n.icc";
        env.Collapse(path);
        EXPECT_EQ(path, "%__LumetraResDir__%/ICC/n.icc");
        path = "/usr/share/color/icc/o.icc";
        env.Collapse(path);
        // By default the Windows folder corresponds to /usr/share.
        EXPECT_EQ(path, "%WinDir%/color/icc/o.icc");
        ASSERT_TRUE(env.Expand(path));
        EXPECT_EQ(path, "/usr/share/color/icc/o.icc");
    }
    const std::shared_ptr<EnvPath> instance = EnvPath::Instance();
    ASSERT_TRUE(instance);
    EXPECT_EQ(EnvPath::Instance(), instance);
}

}  // namespace
