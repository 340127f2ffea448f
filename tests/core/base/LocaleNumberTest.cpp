/*
 * Checks that numbers are written and read with the separators of a chosen user locale. The
 * fixture puts a locale into the Win32 layer, and the tests then format values or parse text
 * through LocaleNumber. UseLocale has to run before a number is made in each case, since the
 * tables mix locales.
 */
#include "core/base/LocaleNumber.h"

#include <gtest/gtest.h>

#include "platform/win32/win32_env.h"

namespace {

// Runs a test in the given user locale; only the C locale exists on the build machines, so
// the locale is injected into the Win32 layer.
class LocaleNumberTest : public ::testing::Test {
  protected:
    void UseLocale(const char* posixName) {
        // The lookup gives null for a name it does not know, and the assertion stops this helper
        // before a null locale is installed.
        const Win32LocaleInfo* locale = Win32FindLocale(posixName);
        ASSERT_NE(locale, nullptr) << posixName;
        m_previous = Win32SetLocaleOverride(locale);
        // Comes after the override, so that separators are taken from the new locale and not from
        // the one before.
        ResetLocaleSeparators();
    }
    void TearDown() override {
        Win32SetLocaleOverride(m_previous);
        ResetLocaleSeparators();
    }

  private:
    const Win32LocaleInfo* m_previous = nullptr;
};

TEST_F(LocaleNumberTest, FormatsInTheUsersForm) {
    struct Case {
        const char* locale;
        double value;
        // The precision is an upper limit on the decimals shown: 2.5 with "%.13lf" gives "2.5",
        // without trailing zeros. The grouping flag in "%'.2lf" adds no separators, so 1234567.25
        // gives "1234567,25".
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {"en_US", 0, "%.13lf", "0"},       {"en_US", -0.5, "%.13lf", "-0.5"},
        {"en_US", 1000, "%.13lf", "1000"}, {"en_US", 2.5, "%.13lf", "2.5"},
        {"en_US", 100, "%.0lf", "100"},    {"de_DE", 0, "%.13lf", "0"},
        {"de_DE", -0.5, "%.13lf", "-0,5"}, {"de_DE", 1000, "%.13lf", "1000"},
        {"de_DE", 2.5, "%.13lf", "2,5"},   {"de_DE", 1234567.25, "%'.2lf", "1234567,25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.expected);
        UseLocale(c.locale);
        EXPECT_EQ(FormatLocaleNumber(c.value, c.format), c.expected);
        // The free function and the class must agree on the same text.
        EXPECT_EQ(LocaleNumber(c.value, c.format).GetText(), c.expected);
    }
}

TEST_F(LocaleNumberTest, ReadsTheUsersForm) {
    struct Case {
        const char* locale;
        const char* text;
        double value;
        // Set when the text does not start with a number. Text after a number is ignored, so "12,5
        // mm" reads as 12.5 without an error.
        bool error;
    };
    const Case cases[] = {
        {"de_DE", "2,5", 2.5, false},
        {"de_DE", "1.234,5", 1234.5, false},
        {"de_DE", "-0,25", -0.25, false},
        {"de_DE", "12,5 mm", 12.5, false},
        {"de_DE", "", 0, true},
        {"de_DE", "abc", 0, true},
        {"en_US", "1234.5", 1234.5, false},
        {"en_US", "7in", 7, false},
        {"en_US", "x7", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " '" + c.text + "'");
        UseLocale(c.locale);
        LocaleNumber number(c.text);
        EXPECT_DOUBLE_EQ(number.ToDouble(), c.value);
        EXPECT_EQ(number.HasError(), c.error);
    }
}

}  // namespace
