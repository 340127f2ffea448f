// The time limit the program gives each job of the RIP library, from the preference
// "ripJobTimeLimit": an hour when unset, none for 0, a value beyond its bounds the nearest bound.
#include "jobs/rip/KelvJobLimits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/options/QBXOptsDb.h"
#include "tests/support/TempDir.h"

namespace {

TEST(KelvJobLimits, AJobHasAnHourUnlessThePreferenceSaysOtherwise) {
    tess_test::TempDir temp;
    const struct {
        const char* value;  // null: the preference is not set
        const char* seconds;
    } cases[] = {
        {nullptr, "3600"}, {"120", "120"}, {"0", ""}, {"-5", ""}, {"abc", "3600"}, {"1e20", "604800"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        QBXOptsDb prefs;
        prefs.Create();
        if (c.value) prefs.SetString("ripJobTimeLimit", c.value);
        KelvJobLimits::Set(temp.path(), prefs);
        const char* set = std::getenv("OSTRELPSJOBSECS");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(std::string(set), c.seconds);
    }
}

}  // namespace
