/*
 * Pins down how unit pairs classify themselves and how quantities convert, compare, calculate and
 * tell their watchers of changes. Tables of cases drive the conversion, comparison and arithmetic
 * tests, and SCOPED_TRACE names the row that failed. ApplyTo turns a row's operator character into
 * a compound assignment and serves both the rule table and the notification table, so results and
 * change counts are checked along the same path. An operation without a meaningful unit leaves a
 * readable number but clears the valid flag.
 */
#include "core/units/Quantity.h"

#include <gtest/gtest.h>

#include "tests/core/units/CountingWatcher.h"
#include "tests/core/units/UnitPairs.h"

namespace {

using namespace Ostrel;
using namespace tess_test::units;

TEST(UnitPair, Kinds) {
    EXPECT_TRUE(kPercent.IsCount());
    EXPECT_TRUE(kPixel.IsCount());
    EXPECT_FALSE(kMm.IsCount());
    // A numerator outside the enumeration must simply answer false.
    EXPECT_FALSE(UnitPair(static_cast<Unit>(-1)).IsCount());
    EXPECT_TRUE(kDpi.IsDensity());
    // A density needs a length as denominator; a count per count is not one.
    EXPECT_FALSE(UnitPair(Unit_Pixel, Unit_Line).IsDensity());
    // For a density the denominator decides: per millimetre is metric, per inch is not.
    EXPECT_TRUE(kDpmm.IsMetric());
    EXPECT_FALSE(kDpi.IsMetric());
    EXPECT_TRUE(kCm.IsMetric());
    // A length over a length is no valid pair, while a bare "per millimetre" is.
    EXPECT_FALSE(UnitPair(Unit_Millimeter, Unit_Inch).IsValid());
    EXPECT_TRUE(UnitPair(Unit_None, Unit_Millimeter).IsValid());

    // A refused Set must leave the pair as it was. Quantity::Set differs: it stores the invalid
    // pair and only reports false.
    UnitPair pair = kInch;
    EXPECT_FALSE(pair.Set(Unit_Millimeter, Unit_Inch));
    EXPECT_EQ(pair, kInch);
    EXPECT_TRUE(pair.Set(Unit_Line, Unit_Inch));
    EXPECT_EQ(pair, kLpi);
    EXPECT_TRUE(kDpi < kInch);  // numerator first
    EXPECT_TRUE(kPixel < kDpi);
}

struct Conversion {
    double value;
    UnitPair from, to;
    double expected;
};

// The kinds at both ends choose the rule. 12 dots per mm become 120 per cm because the denominator
// grows tenfold; 5 pixels are taken as 5 inches, so 5 * 25.4 = 127 mm; a metre read without a unit
// gives inches, 1000 / 25.4 = 39.37. A pairing without a rule returns the number unchanged.
TEST(Quantity, ValueInConvertsByKind) {
    const Conversion cases[] = {
        {1, kM, kMm, 1000},  // powers of ten, not through inches
        {25, kMm, kCm, 2.5},
        {1, kInch, kMm, 25.4},
        {72, kPoint, kPica, 6},
        {1, kFoot, kInch, 12},
        {6, kInch, kFoot, 0.5},
        {300, kDpi, kDpmm, 300 / 25.4},
        {12, kDpmm, kDpcm, 120},
        {300, kDpi, kLpi, 300},      // dots and lines per inch are one number
        {50, kPercent, kInch, 0.5},  // a percentage reads as a fraction
        {0.5, kNone, kPercent, 50},
        {5, kPixel, kMm, 127},  // counts convert as inches
        {1, kM, kNone, 39.37007874015748},
        {7, kNone, kMm, 7},
        {10, kMm, kDpi, 10},  // a length has no density: unchanged
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " (" << c.from.numerator << "," << c.from.denominator << ") -> ("
                                        << c.to.numerator << "," << c.to.denominator << ")");
        EXPECT_DOUBLE_EQ(Quantity(c.value, c.from).ValueIn(c.to), c.expected);
    }
    // EXPECT_DOUBLE_EQ above tolerates a few units in the last place. These two demand the exact
    // result, which a detour through 25.4 could lose to rounding.
    EXPECT_EQ(Quantity(1.0, kM).ValueIn(kMm), 1000.0);  // exactly
    EXPECT_EQ(Quantity(25.0, kMm).ValueIn(kCm), 2.5);
}

TEST(Quantity, ConstantsAndConstruction) {
    EXPECT_EQ(GetDefaultRasterResolution().GetUnits(), kDpmm);
    EXPECT_EQ(GetDefaultRasterResolution().GetValue(), 12);
    EXPECT_EQ(ZeroLength().GetUnits(), kInch);
    EXPECT_EQ(UnitsDotsPerInch(), kDpi);

    EXPECT_TRUE(Quantity(5, Unit_Millimeter, Unit_Inch).IsValid() == false);  // pair invalid
    // This constructor converts rather than relabels: 2 in becomes 2 * 25.4 = 50.8 mm.
    const Quantity converted(Quantity(2.0, kInch), Unit_Millimeter, Unit_None);
    EXPECT_DOUBLE_EQ(converted.GetValue(), 50.8);
    EXPECT_TRUE(converted.IsValid());
    const Quantity invalid = Quantity(5.0, kMm) * Quantity(5.0, kMm);
    // Converting an invalid quantity to a good unit must not make it valid.
    EXPECT_FALSE(Quantity(invalid, Unit_Inch, Unit_None).IsValid());
}

struct Comparison {
    Quantity a, b;
    bool eq, lt, le;
};

// Equality has a tolerance that depends on the kind. 0.0001 mm is about 0.0003 pt and counts as
// equal, while 0.01 mm is about 0.028 pt and does not. Ordering has to respect the same tolerance,
// so values that compare equal are never also less than one another.
TEST(Quantity, ComparesWithinTheToleranceOfItsKind) {
    const Comparison cases[] = {
        {{2.0, kMm}, {2.0001, kMm}, true, false, true},  // below 0.01 pt
        {{2.0, kMm}, {2.01, kMm}, false, true, true},
        {{1.0, kInch}, {25.4, kMm}, true, false, true},
        {{300.0, kDpi}, {300.05, kDpi}, true, false, true},  // below 0.1 dpi
        {{300.0, kDpi}, {301.0, kDpi}, false, true, true},
        {{12.0, kDpmm}, {304.8, kDpi}, true, false, true},
        {{50.0, kPercent}, {50.00000001, kPercent}, true, false, true},  // counts: 1e-7
        {{50.0, kPercent}, {50.0001, kPercent}, false, true, true},
        {{3.0, kMm}, {2.0, kMm}, false, false, false},
        {{1.0, kInch}, {1.0, kDpi}, false, false, false},  // never equal across kinds
    };
    for (const Comparison& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.ToString(true) << " vs " << c.b.ToString(true));
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, !c.eq);
        EXPECT_EQ(c.a < c.b, c.lt);
        EXPECT_EQ(c.a <= c.b, c.le);
        // Greater is expected to be the plain negation of less-or-equal. For unlike kinds such as
        // 1 in and 1 dpi, where equal, less and less-or-equal are all false, both > and >=
        // therefore come out true.
        EXPECT_EQ(c.a > c.b, !c.le);
        EXPECT_EQ(c.a >= c.b, !c.lt);
    }
}

// One operation with the state expected in the left operand afterwards: its number, its pair and
// its valid flag.
struct Arithmetic {
    Quantity a;
    char op;
    Quantity b;
    double value;
    UnitPair units;
    bool valid;
};

// Any character other than the three listed subtracts, so a mistyped operator in a table shows up
// as a wrong result and not as an error.
void ApplyTo(Quantity& q, const Arithmetic& c) {
    switch (c.op) {
    case '*': q *= c.b; break;
    case '/': q /= c.b; break;
    case '+': q += c.b; break;
    default: q -= c.b; break;
    }
}

// A zero on the left of a sum or difference gives up its unit: 0 mm - 1 in is -1 in. A percentage
// scales the length in either position, so 10% - 5 mm is 5 * (1 - 0.1) = 4.5 mm, the same as 5 mm
// - 10%. Where units don't fit, the left operand keeps its value and pair and only turns invalid.
TEST(Quantity, ArithmeticFollowsTheUnitRules) {
    const Arithmetic cases[] = {
        {{2.0, kInch}, '*', {300.0, kDpi}, 600, kPixel, true},
        {{300.0, kDpi}, '*', {25.4, kMm}, 300, kPixel, true},
        {{5.0, kMm}, '*', {50.0, kPercent}, 2.5, kMm, true},
        {{50.0, kPercent}, '*', {5.0, kMm}, 2.5, kMm, true},
        {{2.0, kNone}, '*', {5.0, kMm}, 10, kMm, true},
        {{0.0, kNone}, '*', {5.0, kMm}, 0, kNone, true},
        {{5.0, kMm}, '*', {5.0, kMm}, 5, kMm, false},  // an area has no unit here
        {{600.0, kPixel}, '/', {2.0, kInch}, 300, kDpi, true},
        {{600.0, kPixel}, '/', {300.0, kDpi}, 2, kInch, true},
        {{5.0, kPixel}, '/', GetDefaultRasterResolution(), 5.0 / 12, kMm, true},
        {{600.0, kPixel}, '/', {2.0, kPixel}, 300, kNone, true},
        {{10.0, kMm}, '/', {2.0, kMm}, 5, kNone, true},
        {{300.0, kDpi}, '/', {150.0, kDpi}, 2, kNone, true},
        {{300.0, kDpi}, '/', {2.0, kMm}, 300, kDpi, false},
        {{50.0, kPercent}, '/', {25.0, kPercent}, 2, kNone, true},  // a plain ratio
        {{5.0, kMm}, '/', {50.0, kPercent}, 10, kMm, true},
        {{1.0, kNone}, '/', {2.0, kMm}, 0.5, UnitPair(Unit_None, Unit_Millimeter), true},
        {{0.0, kMm}, '+', {5.0, kCm}, 5, kCm, true},
        {{10.0, kMm}, '+', {1.0, kCm}, 20, kMm, true},
        {{10.0, kMm}, '+', {300.0, kDpi}, 10, kMm, false},
        {{10.0, kPercent}, '+', {5.0, kMm}, 5.5, kMm, true},
        {{5.0, kMm}, '+', {10.0, kPercent}, 5.5, kMm, true},
        {{10.0, kMm}, '-', {3.0, kMm}, 7, kMm, true},
        {{0.0, kMm}, '-', {1.0, kInch}, -1, kInch, true},
        {{5.0, kMm}, '-', {10.0, kPercent}, 4.5, kMm, true},
        {{10.0, kPercent}, '-', {5.0, kMm}, 4.5, kMm, true},
    };
    for (const Arithmetic& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.ToString(true) << " " << c.op << " " << c.b.ToString(true));
        // The rows are const, so the operator works on a copy.
        Quantity r(c.a);
        ApplyTo(r, c);
        EXPECT_DOUBLE_EQ(r.GetValue(), c.value);
        EXPECT_EQ(r.GetUnits(), c.units);
        EXPECT_EQ(r.IsValid(), c.valid);
    }
}

TEST(Quantity, TwoOperandFormsLeaveTheOperandsAlone) {
    const Quantity a(2.0, kInch), b(300.0, kDpi);
    const Quantity product = a * b;
    EXPECT_EQ(product.GetValue(), 600);
    EXPECT_EQ(a.GetValue(), 2);
    EXPECT_EQ(b.GetValue(), 300);
    EXPECT_EQ((a + Quantity(1.0, kInch)).GetValue(), 3);
    EXPECT_EQ((a - Quantity(1.0, kInch)).GetValue(), 1);
    EXPECT_EQ((Quantity(600.0, kPixel) / a).GetUnits(), kDpi);
    // The refused product leaves 5 mm, and 5 * 3 = 15.
    const Quantity scaled = (Quantity(5.0, kMm) * Quantity(5.0, kMm)) * 3.0;
    EXPECT_EQ(scaled.GetValue(), 15);
    EXPECT_TRUE(scaled.IsValid());  // a plain factor makes a fresh, valid quantity
}

// The counter is read after each step, so the expected numbers build on one another and steps
// can't be reordered. A call that leaves value and pair as they were must not count.
TEST(Quantity, SettersNotifyOnlyOnRealChanges) {
    Quantity q(5.0, kMm);
    tess_test::CountingWatcher<Quantity> w;
    q.AddWatcher(&w);

    EXPECT_TRUE(q.Set(5, Unit_Millimeter, Unit_None));
    EXPECT_EQ(w.changes, 0);
    EXPECT_FALSE(q.Set(5, Unit_Millimeter, Unit_Inch));  // stored, but invalid
    EXPECT_EQ(w.changes, 1);
    EXPECT_TRUE(q.Set(2.0, kInch));
    EXPECT_EQ(w.changes, 2);

    EXPECT_FALSE(q.SetUnits(Unit_Millimeter, Unit_Inch));  // refused
    EXPECT_EQ(q.GetUnits(), kInch);
    EXPECT_TRUE(q.SetUnits(Unit_Millimeter, Unit_None));
    EXPECT_EQ(w.changes, 3);
    // The overload taking a UnitPair changes the units without telling watchers, unlike the one
    // taking two units just above.
    EXPECT_TRUE(q.SetUnits(kInch));  // silent
    EXPECT_EQ(w.changes, 3);

    q.Abs();
    EXPECT_EQ(w.changes, 3);
    // Two notifications: one for storing -1, one for Abs turning it into 1. The earlier Abs met a
    // positive value and stayed silent.
    q.Set(-1.0, kInch);
    q.Abs();
    EXPECT_EQ(q.GetValue(), 1);
    EXPECT_EQ(w.changes, 5);
}

// The refused product still holds 5 mm, so assigning a valid 5 mm compares equal and changes
// nothing, the flag included. Only a different value, here 6 mm, brings its own flag along.
TEST(Quantity, AssignmentFromAnEqualQuantityKeepsTheValidFlag) {
    Quantity invalid = Quantity(5.0, kMm) * Quantity(5.0, kMm);
    ASSERT_FALSE(invalid.IsValid());
    invalid = Quantity(5.0, kMm);
    EXPECT_FALSE(invalid.IsValid());
    invalid = Quantity(6.0, kMm);
    EXPECT_TRUE(invalid.IsValid());
}

TEST(Quantity, EveryChangingOperationNotifiesOnce) {
    // Some unit rules change the value in cases that have no notification of
    // their own; watchers must hear of those as well.
    const Arithmetic cases[] = {
        {{600.0, kPixel}, '/', {300.0, kDpi}, 2, kInch, true}, {{2.0, kNone}, '*', {5.0, kMm}, 10, kMm, true},
        {{10.0, kNone}, '/', {2.0, kNone}, 5, kNone, true},    {{600.0, kPixel}, '/', {2.0, kInch}, 300, kDpi, true},
        {{10.0, kMm}, '+', {1.0, kCm}, 20, kMm, true},
    };
    for (const Arithmetic& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.ToString(true) << " " << c.op << " " << c.b.ToString(true));
        Quantity q(c.a);
        // Declared after the quantity, the watcher is destroyed first and detaches while its
        // source still exists.
        tess_test::CountingWatcher<Quantity> w;
        q.AddWatcher(&w);
        ApplyTo(q, c);
        EXPECT_EQ(w.changes, 1);
    }
    // Operations that leave a default quantity at zero must stay silent, even though the other
    // operand has a unit.
    Quantity zero;
    tess_test::CountingWatcher<Quantity> w;
    zero.AddWatcher(&w);
    zero *= Quantity(5.0, kMm);  // 0 stays 0
    zero += Quantity(0.0, kMm);
    EXPECT_EQ(w.changes, 0);
}

}  // namespace
