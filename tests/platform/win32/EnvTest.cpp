/*
 * Checks the Win32 calls for environment variables, clocks, time zones and locale data against
 * values known from the environment. Most tests first set variables such as TZ or LANG through
 * ScopedEnv, then compare what the Win32 call reports with a table or with the C library. Locale
 * answers come from an installed override if there is one, and otherwise from the locale
 * variables. The environment and the override belong to the whole process, so the tests hold their
 * changes in scoped objects.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/win32/win32.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedRestore.h"

namespace {

TEST(EnvironmentVariables, SetGetAndRemove) {
    tess_test::ScopedEnv restore("TESS_WIN32_TEST_VAR", std::nullopt);
    char buffer[16];
    EXPECT_EQ(GetEnvironmentVariableA("TESS_WIN32_TEST_VAR", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
    ASSERT_TRUE(SetEnvironmentVariableA("TESS_WIN32_TEST_VAR", "value"));
    // On success the count leaves out the terminating zero, 5 for "value"; when the buffer is too
    // small the result is the size needed with the zero, 6. A caller has to compare the result
    // with its buffer size to tell the two apart.
    EXPECT_EQ(GetEnvironmentVariableA("TESS_WIN32_TEST_VAR", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "value");
    EXPECT_EQ(GetEnvironmentVariableA("TESS_WIN32_TEST_VAR", buffer, 5), 6u);  // needs 6 with the zero
    EXPECT_EQ(GetEnvironmentVariableA("TESS_WIN32_TEST_VAR", nullptr, 0), 6u);
    // A null value removes the variable, so the next read finds nothing.
    ASSERT_TRUE(SetEnvironmentVariableA("TESS_WIN32_TEST_VAR", nullptr));
    EXPECT_EQ(GetEnvironmentVariableA("TESS_WIN32_TEST_VAR", buffer, sizeof buffer), 0u);
    // A name cannot contain '=', the character that separates name and value.
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Clocks, TickCountSleepAndTimes) {
    DWORD start = GetTickCount();
    Sleep(30);
    // One millisecond of slack for two readings in whole milliseconds; the unsigned difference
    // stays right if the counter wraps.
    EXPECT_GE(GetTickCount() - start, 29u);

    tess_test::ScopedEnv tz("TZ", std::string("UTC0"));
    // The C library has to reread TZ after the change; with UTC0 local time and UTC must agree.
    tzset();
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    time_t now = time(nullptr);
    struct tm expected;
    gmtime_r(&now, &expected);
    // struct tm counts years from 1900 and months from 0, while SYSTEMTIME holds the calendar
    // numbers, hence the additions.
    EXPECT_EQ(utc.wYear, expected.tm_year + 1900);
    EXPECT_EQ(utc.wMonth, expected.tm_mon + 1);
    EXPECT_EQ(utc.wDayOfWeek, expected.tm_wday);
    EXPECT_LT(utc.wMilliseconds, 1000);
    EXPECT_EQ(local.wYear, utc.wYear);
    EXPECT_EQ(local.wDay, utc.wDay);
}

// Bias is the number of minutes to add to local time to reach UTC, so zones west of Greenwich are
// positive, as in TZ itself: EST5 gives 5 * 60 = 300 and JST-9 gives -540. DaylightBias comes on
// top of it: 300 - 60 = 240 for EDT.
TEST(GetTimeZoneInformation, BiasFromTheZoneRules) {
    struct {
        const char* tz;
        LONG bias;
        bool daylightRules;
        LONG daylightBias;
    } cases[] = {
        {"UTC0", 0, false, 0},
        {"JST-9", -540, false, 0},
        {"EST5EDT,M3.2.0,M11.1.0", 300, true, -60},
        {"PST8PDT,M3.2.0,M11.1.0", 480, true, -60},
        {"CET-1CEST,M3.5.0,M10.5.0/3", -60, true, -60},
        {"<-03>3", 180, false, 0},
    };
    for (const auto& c : cases) {
        tess_test::ScopedEnv tz("TZ", std::string(c.tz));
        TIME_ZONE_INFORMATION info;
        DWORD id = GetTimeZoneInformation(&info);
        EXPECT_EQ(info.Bias, c.bias) << c.tz;
        if (!c.daylightRules) {
            EXPECT_EQ(id, DWORD(TIME_ZONE_ID_UNKNOWN)) << c.tz;
            continue;
        }
        // Which of the two comes back depends on the day the test runs, so both are accepted.
        EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT) << c.tz;
        EXPECT_EQ(info.DaylightBias, c.daylightBias) << c.tz;
        EXPECT_NE(info.DaylightDate.wMonth, 0) << c.tz;
        EXPECT_NE(info.StandardDate.wMonth, 0) << c.tz;
    }
    {
        tess_test::ScopedEnv tz("TZ", std::string("EST5EDT,M3.2.0,M11.1.0"));
        TIME_ZONE_INFORMATION info;
        GetTimeZoneInformation(&info);
        // M3.2.0 is the second Sunday of March; the rule names no hour, so the POSIX default of
        // 02:00 applies.
        EXPECT_EQ(info.DaylightDate.wMonth, 3);
        EXPECT_EQ(info.DaylightDate.wHour, 2);
        EXPECT_EQ(info.StandardDate.wMonth, 11);
        EXPECT_EQ(std::wstring(info.StandardName), L"EST");
        EXPECT_EQ(std::wstring(info.DaylightName), L"EDT");
    }
    tzset();
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

// The length from GetLocaleInfoA includes the terminating zero, hence length - 1. An empty field
// would have length 1 and give an empty string, which keeps it distinct from a failure.
std::string LocaleField(LCID lcid, LCTYPE type) {
    char buffer[16];
    int length = GetLocaleInfoA(lcid, type, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, length - 1) : "<failed>";
}

TEST(GetLocaleInfoA, FollowsTheLocaleVariables) {
    // These variables take precedence over LANG, so they are unset first; otherwise the machine's
    // own settings could decide the results.
    tess_test::ScopedEnv all("LC_ALL", std::nullopt);
    tess_test::ScopedEnv numeric("LC_NUMERIC", std::nullopt);
    tess_test::ScopedEnv measurement("LC_MEASUREMENT", std::nullopt);
    // A bare language ("de") or a name with a modifier ("fr_FR@euro") still finds its locale, and
    // the unknown "xx_YY" falls back to the invariant one. The French thousands separator is a
    // no-break space in UTF-8, two bytes long.
    struct {
        const char* lang;
        LCID lcid;
        const char* decimal;
        const char* thousand;
        const char* measure;
        const char* list;
    } cases[] = {
        {"C", LOCALE_INVARIANT, ".", ",", "0", ","},       {"en_US.UTF-8", 0x0409, ".", ",", "1", ","},
        {"de_DE.UTF-8", 0x0407, ",", ".", "0", ";"},       {"de", 0x0407, ",", ".", "0", ";"},
        {"fr_FR@euro", 0x040C, ",", "\xC2\xA0", "0", ";"}, {"xx_YY", LOCALE_INVARIANT, ".", ",", "0", ","},
    };
    for (const auto& c : cases) {
        tess_test::ScopedEnv lang("LANG", std::string(c.lang));
        EXPECT_EQ(GetThreadLocale(), c.lcid) << c.lang;
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), c.decimal) << c.lang;
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND), c.thousand) << c.lang;
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), c.measure) << c.lang;
        EXPECT_EQ(LocaleField(GetThreadLocale(), LOCALE_SLIST), c.list) << c.lang;
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SNEGATIVESIGN), "-") << c.lang;
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_IDIGITS), "2") << c.lang;
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_ILZERO), "1") << c.lang;
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SGROUPING), "3;0") << c.lang;
    }
    // LC_ALL wins over the category, the category over LANG.
    tess_test::ScopedEnv lang("LANG", std::string("de_DE.UTF-8"));
    {
        tess_test::ScopedEnv us("LC_MEASUREMENT", std::string("en_US.UTF-8"));
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_IMEASURE), "1");
        EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
    }
    tess_test::ScopedEnv c("LC_ALL", std::string("C"));
    EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ".");
}

TEST(GetLocaleInfoA, OverrideSizesAndErrors) {
    // Differs from the German data in the thousands separator and the negative sign, so the checks
    // can tell the override from the built-in entry.
    const Win32LocaleInfo custom = {0x0407, "de-DE", ",", "'", "0", ";", "3", "0", "3;0", "~"};
    // The setter returns the previous override, which ScopedRestore keeps for the end of the test.
    // The record is declared first and so outlives its installation, which matters because the
    // setter later hands back this same address.
    tess_test::ScopedRestore restore(Win32SetLocaleOverride(&custom), Win32SetLocaleOverride);
    EXPECT_EQ(restore.Previous(), nullptr);
    tess_test::ScopedEnv all("LC_ALL", std::string("en_US.UTF-8"));
    // The environment would answer "," here, so the apostrophe shows that the override wins over
    // LC_ALL.
    EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND), "'");
    EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SNEGATIVESIGN), "~");
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
    EXPECT_EQ(Win32SetLocaleOverride(Win32FindLocale("fr_FR")), &custom);
    EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
    // Without an override the environment counts again: en_US has "." where the French entry had
    // ",".
    Win32SetLocaleOverride(nullptr);
    EXPECT_EQ(LocaleField(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ".");

    // A size of 0 asks for the length needed: three characters of "3;0" and the zero.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, nullptr, 0), 4);
    char one[1];
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, one, 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    // The one-byte buffer would be too small here as well, so these codes show that the type and
    // the locale are checked before the size.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x7777, one, 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
    EXPECT_EQ(GetLocaleInfoA(0x0001, LOCALE_SDECIMAL, one, 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Win32FindLocale("tlh_QO"), nullptr);
}

}  // namespace
