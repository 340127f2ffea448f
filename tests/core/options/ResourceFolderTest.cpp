/*
 * Checks where QBXOptsDb places its resource folder, how it creates that folder and uses it for
 * saved settings, and what its application defaults contain. The tests steer the code through
 * environment variables held by scoped objects, which must be in place before the call under test.
 * The folder path follows the variables from one call to the next, so one process can try many
 * settings. Temporary folders hold whatever is written to disk.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "core/base/ErrStack.h"
#include "core/base/SystemStrings.h"
#include "core/options/QBXOptsDb.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using tess_test::ScopedEnv;
using Env = std::optional<std::string>;

// Cuts the running program's path before its last slash, so the caller adds the separator. A null
// module handle stands for the program itself.
std::string ProgramFolder() {
    std::string program;
    GetModuleFileNameString(nullptr, program);
    return program.substr(0, program.rfind('/'));
}

TEST(ResourceFolder, FollowsTheEnvironmentThenTheUsersDataThenTheProgram) {
    struct Case {
        Env resDir, dataHome, home;
        std::string expected;
    };
    // The first usable variable wins. An empty QPMResDir counts as not set, and a relative
    // XDG_DATA_HOME is passed over in favour of HOME. A trailing slash is not doubled. Only the
    // two data locations get the Velto/Tessaline part.
    const Case cases[] = {
        {"/srv/res", "/data", "/home/u", "/srv/res/Resources/"},
        {"/srv/res/", "/data", "/home/u", "/srv/res/Resources/"},
        {"", "/data", "/home/u", "/data/Velto/Tessaline/Resources/"},
        {std::nullopt, "/data/", "/home/u", "/data/Velto/Tessaline/Resources/"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/Velto/Tessaline/Resources/"},
        {std::nullopt, "relative/data", "/home/u", "/home/u/.local/share/Velto/Tessaline/Resources/"},
        {std::nullopt, std::nullopt, std::nullopt, ProgramFolder() + "/Resources/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // All three are set in every round, so the values of the machine that runs the test cannot
        // decide the outcome.
        ScopedEnv resDir("QPMResDir", c.resDir), dataHome("XDG_DATA_HOME", c.dataHome), home("HOME", c.home);
        EXPECT_EQ(QBXOptsDb::GetResDir(), c.expected);
        // Shorter than every expected path, so each case is cut to 11 characters and a terminating
        // null: "/srv/res/Resources/" becomes "/srv/res/Re".
        char buffer[12];
        QBXOptsDb::GetResDir(buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), c.expected.substr(0, sizeof buffer - 1));
    }
}

TEST(ResourceFolder, IsCreatedWithItsParentsOrReported) {
    tess_test::TempDir dir;
    {
        // Neither deep nor er exists yet, so three levels have to be made, Resources included.
        ScopedEnv resDir("QPMResDir", dir.path() + "/deep/er");
        ErrStack errors;
        EXPECT_EQ(QBXOptsDb::CreateResDir(&errors), 0);
        EXPECT_TRUE(errors.IsEmpty());
        EXPECT_TRUE(FileExists((dir.path() + "/deep/er/Resources").c_str()));
    }
    {
        // The folder must lie at least two levels down.
        ScopedEnv resDir("QPMResDir", "/");
        ErrStack errors;
        EXPECT_EQ(QBXOptsDb::CreateResDir(&errors), -1);
        ASSERT_EQ(errors.GetCount(), 1);
        EXPECT_STREQ(errors.GetEntry(0).GetText(),
                     "[QBXOptsDb::CreateResDir] Error parsing resource directory \"/Resources/\".");
    }
    {
        // A plain file stands where a parent folder is needed, so nothing can be created below it.
        tess_test::WriteFileBytes(dir.file("file"), "");
        ScopedEnv resDir("QPMResDir", dir.file("file") + "/sub");
        ErrStack errors;
        EXPECT_EQ(QBXOptsDb::CreateResDir(&errors), -1);
        EXPECT_EQ(errors.GetCount(), 1);
    }
}

TEST(ResourceFolder, SaveResAndLoadResUseTheFolder) {
    tess_test::TempDir dir;
    ScopedEnv resDir("QPMResDir", dir.path() + "/new");
    QBXOptsDb db;
    db.Create();
    db.SetString("dropRIP", "print");
    ASSERT_EQ(db.SaveRes("Main.prf"), 0);  // makes the folder first
    EXPECT_TRUE(FileExists((dir.path() + "/new/Resources/Main.prf").c_str()));
    // A second object, so the text can only have come from the file.
    QBXOptsDb back;
    ASSERT_EQ(back.LoadRes("Main.prf"), 0);
    EXPECT_STREQ(back.GetString("dropRIP", nullptr), "print");
    EXPECT_EQ(back.LoadRes("Counters.prf"), 1168);

    tess_test::WriteFileBytes(dir.file("blocker"), "");
    // Takes over from resDir until the end of the test. The folder would have to lie below a plain
    // file, so SaveRes cannot make it and fails.
    ScopedEnv blocked("QPMResDir", dir.file("blocker"));
    EXPECT_EQ(db.SaveRes("Main.prf"), -1);
}

// Switches the process to another time zone for the life of the object. The C library takes over a
// changed TZ reliably only through tzset, so both the change and its end are followed by that
// call.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        m_env.emplace("TZ", std::string(zone));
        tzset();
    }
    ~TimeZone() {
        m_env.reset();
        tzset();
    }

  private:
    // Optional so that the destructor can end the setting before it calls tzset; a plain member
    // would be destroyed only after the destructor's body, too late for that call.
    std::optional<ScopedEnv> m_env;
};

TEST(AppDefaults, UnitsFollowTheTimeZone) {
    struct Case {
        const char* zone;
        bool metric;
    };
    const Case cases[] = {
        {"America/New_York", false},                     // UTC-5 with daylight saving
        {"America/Los_Angeles", false},                  // UTC-8
        {"Europe/Berlin", true},                         // UTC+1
        {"Australia/Sydney", true},     {"UTC", false},  // no daylight-saving rules
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        TimeZone zone(c.zone);
        EXPECT_EQ(UseMetricUnits(), c.metric);
        QBXOptsDb db;
        // Called on an object without Create, unlike in the next test.
        ASSERT_TRUE(db.SetAppDefaults());
        EXPECT_STREQ(db.GetString("units", nullptr), c.metric ? "millimeters" : "inches");
    }
}

TEST(AppDefaults, HoldTheTable) {
    tess_test::TempDir dir;
    // The trailing slash is there to be removed: the expected temp value is the path without it.
    ScopedEnv temp("TMPDIR", dir.path() + "/");
    QBXOptsDb db;
    db.Create();
    db.SetString("stale", "gone");
    ASSERT_TRUE(db.SetAppDefaults());
    const std::pair<const char*, std::string> expected[] = {
        {"temp", dir.path()},     {"maxHFJobs", "1"},           {"maxHFJobsInLog", "1"},        {"writeHFLog", "true"},
        {"hfAutoStart", "false"}, {"hfRecurseSubDirs", "true"}, {"hfPreserveSubDirs", "false"}, {"dropRIP", "print"},
        {"thumbMaxHeight", "64"}, {"thumbMaxWidth", "64"},
    };
    for (const auto& [key, value] : expected) EXPECT_STREQ(db.GetString(key, "<missing>"), value.c_str()) << key;
    // The defaults replace the former content and do not merge with it.
    EXPECT_FALSE(db.Exists("stale"));
    // The ten options listed above and units, which is left out there because it depends on the
    // time zone.
    EXPECT_EQ(db.GetCount(), 11);

    // The root keeps its only separator.
    ScopedEnv root("TMPDIR", std::string("/"));
    ASSERT_TRUE(db.SetAppDefaults());
    EXPECT_STREQ(db.GetString("temp", nullptr), "/");
}

}  // namespace
