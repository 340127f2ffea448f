/*
 * Checks the way from text to quantity and back: parsing with default units, the written forms,
 * independence from the global locale, and the registry of unit names that both directions
 * consult. One table feeds the narrow and wide parsers so that they can't drift apart. Names and
 * the global locale are process-wide state, so the tests that change them put them back before
 * they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <locale>
#include <string>

#include "core/units/ParseQuantity.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"
#include "tests/core/units/CountingWatcher.h"
#include "tests/core/units/ScopedUnitNames.h"
#include "tests/core/units/UnitPairs.h"

namespace {

using namespace Ostrel;
using namespace tess_test::units;

// What a parse leaves when it must not touch its outputs.
constexpr double kUntouchedValue = 99;
// A value and pair that no row expects from a successful parse, so an output that was written by
// mistake is noticed.
constexpr UnitPair kUntouchedUnits(Unit_Foot);

// The value and units are checked for failed parses too, because some failures still write their
// outputs.
struct Parse {
    const char* text;
    UnitPair defaults;
    bool ok;
    double value;
    UnitPair units;
};

// There are two ways to fail. Text that doesn't start with a number, such as "abc", leaves the
// outputs alone; a number followed by an unknown unit, such as "12 furlongs", stores 12 with the
// default units and returns false. Empty text is a success that reads as 0 in the default units.
// The sign of a mixed number covers its fraction, so "-1 1/2" is -1.5 and not -0.5.
const Parse kParses[] = {
    {"25.4mm", kNone, true, 25.4, kMm},
    {"25.4 mm", kNone, true, 25.4, kMm},
    {"25.4 MM", kNone, true, 25.4, kMm},
    {"25.4 millimetres", kNone, true, 25.4, kMm},
    {"300 Dots Per Inch", kNone, true, 300, kDpi},
    {"300 dots  per\tinch", kNone, true, 300, kDpi},
    {"50%", kNone, true, 50, kPercent},
    {"50 percent", kNone, true, 50, kPercent},
    {"1e3 mm", kNone, true, 1000, kMm},
    {"1/2 in", kNone, true, 0.5, kInch},
    {"1 1/2 in", kNone, true, 1.5, kInch},
    {"-1 1/2 in", kNone, true, -1.5, kInch},
    {"1 -1/2 in", kInch, false, 1, kInch},  // not a fraction: unit text '-1/2 in'
    {"12", kDpmm, true, 12, kDpmm},
    {"12 in", kDpmm, true, 12, kInch},
    {"", kDpmm, true, 0, kDpmm},
    {"", kNone, true, 0, kNone},
    {"12 furlongs", kMm, false, 12, kMm},
    {"abc", kMm, false, kUntouchedValue, kUntouchedUnits},
    {"in", kMm, false, kUntouchedValue, kUntouchedUnits},
    {"12 in", UnitPair(Unit_Millimeter, Unit_Inch), true, 12, kInch},  // invalid defaults
};

// Widens byte by byte without decoding, which is right only for ASCII; keep the texts in the table
// to that.
std::wstring Widen(const char* text) {
    const std::string narrow(text);
    return std::wstring(narrow.begin(), narrow.end());
}

TEST(ParseQuantity, NarrowAndWideTextsReadAlike) {
    for (const Parse& c : kParses) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        double value = kUntouchedValue;
        UnitPair units = kUntouchedUnits;
        EXPECT_EQ(ParseQuantity(c.text, value, units, c.defaults), c.ok);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(units, c.units);

        // Fresh outputs, or a wide parse that wrote nothing would pass on the narrow parse's
        // results.
        double wideValue = kUntouchedValue;
        UnitPair wideUnits = kUntouchedUnits;
        EXPECT_EQ(ParseQuantity(Widen(c.text), wideValue, wideUnits, c.defaults), c.ok);
        EXPECT_DOUBLE_EQ(wideValue, c.value);
        EXPECT_EQ(wideUnits, c.units);
    }
}

// A zero denominator is accepted, so a caller that needs a finite number has to test for it after
// a successful parse.
TEST(ParseQuantity, DivisionByZeroGivesInfinity) {
    double value = 0;
    UnitPair units;
    EXPECT_TRUE(ParseQuantity("3/0", value, units, Unit_Millimeter, Unit_None));
    EXPECT_TRUE(std::isinf(value));
    EXPECT_EQ(units, kMm);
}

TEST(QuantityText, ConstructionAndFromString) {
    // The unit in the text wins over the default; the next text has none and takes the default
    // pair.
    const Quantity parsed("300dpi", kMm);
    EXPECT_EQ(parsed.GetValue(), 300);
    EXPECT_EQ(parsed.GetUnits(), kDpi);
    EXPECT_TRUE(parsed.IsValid());

    const Quantity wide(L"12", Unit_Pixel, Unit_Millimeter);
    EXPECT_EQ(wide.GetUnits(), kDpmm);

    // Without a number the constructor also drops the default units: the result is 0 with no unit,
    // marked invalid.
    const Quantity bad(std::string("abc"), kMm);
    EXPECT_EQ(bad.GetValue(), 0);
    EXPECT_EQ(bad.GetUnits(), kNone);
    EXPECT_FALSE(bad.IsValid());

    Quantity q(5.0, kMm);
    tess_test::CountingWatcher<Quantity> w;
    q.AddWatcher(&w);
    EXPECT_TRUE(q.FromString("5mm"));
    EXPECT_EQ(w.changes, 0);  // same value and pair
    q = "2 in";
    EXPECT_EQ(q.GetUnits(), kInch);
    EXPECT_EQ(w.changes, 1);
    // An unknown unit still changes the quantity to 12 mm, invalid, and counts as the second
    // notification; the text without a number then resets it to 0 and counts as the third.
    EXPECT_FALSE(q.FromString("12 furlongs", kMm));
    EXPECT_EQ(q.GetValue(), 12);
    EXPECT_EQ(q.GetUnits(), kMm);
    EXPECT_FALSE(q.IsValid());
    EXPECT_FALSE(q.FromString(L"abc"));
    EXPECT_EQ(q.GetValue(), 0);
    EXPECT_EQ(q.GetUnits(), kNone);
    EXPECT_EQ(w.changes, 3);

    EXPECT_TRUE(q.Set(3, "inches"));
    EXPECT_EQ(q.GetUnits(), kInch);
    // Given a number and a unit name separately, an unknown name leaves the quantity without a
    // unit.
    q.Set(3, "furlongs");
    EXPECT_EQ(q.GetUnits(), kNone);
}

// A quantity, the way to write it and the text expected. std::function is needed because the forms
// are different lambda types, some with captures.
struct Written {
    Quantity q;
    std::function<std::string(const Quantity&)> form;
    const char* expected;
};

TEST(QuantityText, WrittenForms) {
    const auto exact = [](const Quantity& q) { return q.ToExactString(true); };
    const auto plain = [](const Quantity& q) { return q.ToString(true); };
    const auto format = [](UnitPair units, int precision, bool withUnit) {
        // Captured by value, since the returned lambda outlives the parameters it uses.
        return [=](const Quantity& q) { return q.Format(units, precision, withUnit); };
    };
    const Quantity invalid = Quantity(5.0, kMm) * Quantity(5.0, kMm);
    const Written cases[] = {
        {{2.5, kInch}, exact, "2.5in"},
        {{1.0, kPixel}, exact, "1pixel"},
        {{2.0, kPixel}, exact, "2pixels"},
        {{1.0 / 3, kMm}, exact, "0.3333333333333333mm"},
        {{0.5, kNone}, exact, "0.5"},
        {{300.0, kDpi}, exact, "300dpi"},
        {{12.0, kDpmm}, exact, "12dpmm"},
        {{50.0, kPercent}, exact, "50%"},
        {{1.0, UnitPair(Unit_Foot)}, [](const Quantity& q) { return q.ToExactString(kInch, true); }, "12in"},
        {{2.5, kInch}, [](const Quantity& q) { return q.ToExactString(false); }, "2.5"},
        {{2.5, kMm}, plain, "2.5 mm"},
        {{1.0, kPixel}, plain, "1 pixel"},
        {{600.0, kPixel}, plain, "600 pixels"},
        {{50.0, kPercent}, plain, "50 %"},
        {{1.0 / 3, kMm}, plain, "0.333333 mm"},
        {{0.5, kInch}, format(kInch, 3, true), ".5 in"},
        {{25.4, kMm}, format(kInch, 2, true), "1 in"},
        {{600.0, kPixel}, format(kPixel, 0, true), "600 pixels"},
        {{-0.25, kInch}, format(kInch, 2, true), "-.25 in"},
        {{10.5, kMm}, format(kMm, 1, true), "10.5 mm"},
        {{2.5, kMm}, format(kMm, 3, false), "2.5"},
        {{0.0, kMm}, format(kMm, 3, false), "0"},
        {invalid, exact, ""},
        {invalid, plain, ""},
        {invalid, format(kMm, 2, true), ""},
    };
    for (const Written& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.form(c.q), c.expected);
    }
}

TEST(QuantityText, ExactFormReadsBackToTheSameQuantity) {
    const Quantity cases[] = {
        {25.4, kMm}, {1.0 / 3, kInch}, {300.0, kDpi}, {12.0, kDpmm}, {-2.75, UnitPair(Unit_Point)}, {0.5, kNone}};
    for (const Quantity& q : cases) {
        SCOPED_TRACE(q.ToExactString(true));
        // With no unit as default, the pair can only come from the text itself.
        const Quantity back(q.ToExactString(true), kNone);
        EXPECT_TRUE(back.IsValid());
        EXPECT_EQ(back.GetUnits(), q.GetUnits());
        // Relative to the value, allowing for a difference in the last digit when thirds are
        // written in decimal.
        EXPECT_NEAR(back.GetValue(), q.GetValue(), 1e-15 * std::fabs(q.GetValue()));
    }
}

// A user locale with a decimal comma and digit grouping must not reach the
// numbers written to or read from settings.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The escape is the byte value 3, a group of three digits, not the character '3'. Under this
    // locale a stream would write 1234.5 as 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

TEST(QuantityText, NumbersIgnoreTheUserLocale) {
    // The locale owns the facet and deletes it with its last copy, so nothing here frees it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string exact = Quantity(1234.5, kMm).ToExactString(true);
    const std::string shown = Quantity(1234.5, kMm).Format(kMm, 2, true);
    double value = 0;
    UnitPair units;
    const bool ok = ParseQuantity("1234.5 mm", value, units, kNone);
    // Restored before the checks, so that neither their messages nor later tests run under the
    // comma locale.
    std::locale::global(previous);

    EXPECT_EQ(exact, "1234.5mm");
    EXPECT_EQ(shown, "1234.5 mm");
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, 1234.5);
}

// The flag asks for the plural. Look-ups ignore case and accept short, plural and long names in
// narrow or wide text.
TEST(UnitRegistry, NamesAndLookUps) {
    EXPECT_EQ(UnitName(kInch, false), "in");
    EXPECT_EQ(UnitName(kPixel, true), "pixels");
    EXPECT_EQ(UnitName(kPercent, true), "%");
    EXPECT_EQ(DefaultUnitName(kDpmm, false), "dpmm");
    EXPECT_EQ(DefaultUnitName(kNone, false), "");
    // A valid pair can still lack a name, which gives empty text.
    EXPECT_EQ(DefaultUnitName(UnitPair(Unit_Pixel, Unit_Foot), false), "");  // no name

    EXPECT_EQ(UnitsFromName("inches"), kInch);
    EXPECT_EQ(UnitsFromName("Inches"), kInch);
    EXPECT_EQ(UnitsFromName(L"dots per millimetre"), kDpmm);
    // An unknown name and no unit give the same answer, so a caller can't tell them apart from the
    // result alone.
    EXPECT_EQ(UnitsFromName("furlong"), kNone);
}

TEST(UnitRegistry, RegisteringNames) {
    // Puts all names back when the test ends; the registrations below would otherwise reach every
    // later test in the process.
    ScopedUnitNames keep;
    const UnitPair lpmm(Unit_Line, Unit_Millimeter);
    // A second name without replacing: parseable, but the display name stays.
    EXPECT_TRUE(RegisterUnitName(lpmm, "Linien/mm", nullptr, false));
    EXPECT_EQ(UnitName(lpmm, false), "lpmm");
    EXPECT_EQ(UnitsFromName("Linien/mm"), lpmm);
    double value = 0;
    UnitPair units;
    EXPECT_TRUE(ParseQuantity("20 Linien/mm", value, units, kNone));
    EXPECT_EQ(units, lpmm);

    // Replacing changes the localized display name, never the stored form.
    EXPECT_TRUE(RegisterUnitName(lpmm, "L/mm", "L/mm", true));
    EXPECT_EQ(UnitName(lpmm, true), "L/mm");
    // Stored text has to use the built-in name, so that it doesn't depend on which localized names
    // are registered.
    EXPECT_EQ(Quantity(20.0, lpmm).ToExactString(true), "20lpmm");

    EXPECT_EQ(UnitLongName(kMm, true), "mm");  // no long name yet: the short one
    // Even without the replace flag this takes effect, because no long name was there to keep.
    EXPECT_TRUE(RegisterUnitLongName(kMm, "millimetre", "millimetres", false));
    EXPECT_EQ(UnitLongName(kMm, true), "millimetres");
    EXPECT_EQ(UnitLongName(kMm, false), "millimetre");

    const UnitPair dotsPerFoot(Unit_Pixel, Unit_Foot);
    // With no plural given, the singular serves for 3 as well. One registration covers both
    // writing and parsing.
    EXPECT_TRUE(RegisterDefaultUnitName(dotsPerFoot, "dpft", nullptr));
    EXPECT_EQ(Quantity(3.0, dotsPerFoot).ToExactString(true), "3dpft");
    EXPECT_EQ(Quantity("3 dpft", kNone).GetUnits(), dotsPerFoot);
}

}  // namespace
