/*
 * Exercises Dimension, a width and a height held as two quantities, through its notifications,
 * locks, copies, validity, arithmetic and text forms. A dimension listens to its own sides, so
 * changing one side reaches the watchers of that side and those of the dimension. Locks gather
 * such changes into one notification, while a busy guard drops them. Counting watchers make this
 * visible by keeping changes apart from the notice of a dying source. The arithmetic and parsing
 * tests run over tables, with a fresh dimension and watcher for each row.
 */
#include "core/units/Dimension.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/core/units/CountingWatcher.h"
#include "tests/core/units/UnitPairs.h"

namespace {

using namespace Ostrel;
using namespace tess_test::units;
using DimensionWatcher = tess_test::CountingWatcher<Dimension>;
using QuantityWatcher = tess_test::CountingWatcher<Quantity>;

TEST(Dimension, SetNotifiesOnceAndSetWidthAtOnce) {
    Dimension d;
    DimensionWatcher w;
    QuantityWatcher widthWatcher;
    d.AddWatcher(&w);
    d.AddWidthWatcher(&widthWatcher);

    EXPECT_TRUE(d.Set(210, 297, Unit_Millimeter, Unit_None));
    // Set changes both sides, yet the dimension's watcher hears of it once.
    EXPECT_EQ(w.changes, 1);
    EXPECT_EQ(widthWatcher.changes, 1);
    EXPECT_TRUE(d.Set(Quantity(8.5, kInch), Quantity(11.0, kInch)));
    EXPECT_EQ(w.changes, 2);
    d.Set(Quantity(8.5, kInch), Quantity(11.0, kInch));  // nothing new
    EXPECT_EQ(w.changes, 2);

    EXPECT_TRUE(d.SetWidth(9.0, kInch));
    EXPECT_EQ(w.changes, 3);  // no lock: told at once
    EXPECT_TRUE(d.SetHeight(Quantity(12.0, kInch)));
    EXPECT_EQ(w.changes, 4);
}

TEST(Dimension, LocksDeferBothSidesAndTheDimension) {
    Dimension d(1.0, 1.0, kMm);
    DimensionWatcher w;
    QuantityWatcher heightWatcher;
    d.AddWatcher(&w);
    d.AddHeightWatcher(&heightWatcher);
    {
        auto outer = d.GetLock();
        d.SetWidth(2.0, kMm);
        d.SetHeight(2.0, kMm);
        d.SetHeight(3.0, kMm);
        // A second, nested lock: nothing may be sent until both have been released at the end of
        // the block.
        auto inner = d.NewLock();
        d *= Dimension(2.0, 2.0, kNone);
        EXPECT_EQ(w.changes, 0);
        EXPECT_EQ(heightWatcher.changes, 0);
    }
    // The four modifications under the locks arrive as one notification for the dimension and one
    // for the height.
    EXPECT_EQ(w.changes, 1);
    EXPECT_EQ(heightWatcher.changes, 1);
    EXPECT_EQ(d.GetLockCount(), 0);
    // The dimension's lock also covers its sides, so their counts have to return to zero as well,
    // or they would stay silent.
    EXPECT_EQ(d.GetWidth().GetLockCount(), 0);
    // The last height set was 3, and multiplying by the unitless 2 gives 6.
    EXPECT_EQ(d.GetHeight().GetValue(), 6);
}

TEST(Dimension, BusyDimensionIgnoresItsSides) {
    Dimension d(1.0, 1.0, kMm);
    DimensionWatcher w;
    d.AddWatcher(&w);
    {
        Dimension::BusyGuard busy(d);
        d.SetWidth(2.0, kMm);
    }
    // Unlike a lock, the guard does not make up for the change later: the count is still 0 after
    // the guard has gone.
    EXPECT_EQ(w.changes, 0);
}

TEST(Dimension, DestroyingEitherSideUnlinks) {
    // The watchers are declared before the dimension and outlive it, so they can receive its
    // destruction notice.
    DimensionWatcher w;
    QuantityWatcher widthWatcher;
    auto d = std::make_unique<Dimension>(1.0, 2.0, kMm);
    d->AddWatcher(&w);
    d->AddWidthWatcher(&widthWatcher);
    d.reset();
    EXPECT_EQ(w.destroyed, 1);
    EXPECT_EQ(widthWatcher.destroyed, 1);
    EXPECT_EQ(w.changes, 0);  // its own sides going away is no change

    Dimension kept(1.0, 2.0, kMm);
    // The opposite order: the watcher dies first, and its destructor detaches it from the
    // dimension.
    auto gone = std::make_unique<DimensionWatcher>();
    kept.AddWatcher(gone.get());
    gone.reset();
    kept.SetWidth(5.0, kMm);  // must not reach the freed watcher
}

TEST(Dimension, CopiesWatchTheirOwnSidesOnly) {
    Dimension original(1.0, 2.0, kMm);
    DimensionWatcher w;
    original.AddWatcher(&w);
    // A copy takes the values but not the watchers, and it listens to its own sides rather than to
    // those of the original.
    Dimension copy(original);
    DimensionWatcher copyWatcher;
    copy.AddWatcher(&copyWatcher);
    copy.SetWidth(7.0, kMm);
    EXPECT_EQ(w.changes, 0);
    EXPECT_EQ(copyWatcher.changes, 1);
    EXPECT_FALSE(copy.HasWatcher(&w));

    // Assignment replaces the values and leaves each dimension its own watchers, so w hears of the
    // new width and copyWatcher is not carried over.
    original = copy;
    EXPECT_EQ(w.changes, 1);
    EXPECT_EQ(original.WidthIn(kMm), 7);
    EXPECT_FALSE(original.HasWatcher(&copyWatcher));
}

TEST(Dimension, ValidFlag) {
    EXPECT_TRUE(Dimension().IsValid());
    // A dimension is valid when its sides measure the same kind of thing; a length beside a
    // resolution does not.
    EXPECT_FALSE(Dimension(Quantity(5.0, kMm), Quantity(300.0, kDpi)).IsValid());
    EXPECT_TRUE(Dimension(300.0, kDpi).IsValid());
    Dimension d(1.0, 1.0, kMm);
    // The result tells whether the sides agree after the change, not whether the value was stored.
    // The 300 dpi height is kept despite the false, which is why giving the width dpi makes the
    // pair valid again.
    EXPECT_FALSE(d.SetHeight(300.0, kDpi));
    EXPECT_TRUE(d.SetWidth(300.0, kDpi));
    d.GetWidth().Set(2, Unit_Millimeter, Unit_None);  // a side changed directly
    // Validity has to follow a side that was changed without going through the dimension's own
    // setters.
    EXPECT_FALSE(d.IsValid());
}

struct SideBySide {
    std::function<void(Dimension&)> op;
    Dimension start;
    Dimension expected;
    // Checked separately from the expected value, because comparison converts units and would not
    // notice a result in the wrong one.
    UnitPair units;
};

TEST(Dimension, ArithmeticSideBySide) {
    const Dimension resolution(300.0, kDpi);
    // Dividing pixels by a resolution gives a length, 3000 / 300 dpi = 10 in, and multiplying goes
    // back. The default raster resolution works out at 12 pixels per mm, as 120 pixels become 10
    // mm. Sums keep the unit of the left side: 25.4 mm + 1 in = 50.8 mm.
    const SideBySide cases[] = {
        {[&](Dimension& d) { d /= resolution; }, {3000.0, 1500.0, kPixel}, {10.0, 5.0, kInch}, kInch},
        {[&](Dimension& d) { d *= resolution; }, {10.0, 5.0, kInch}, {3000.0, 1500.0, kPixel}, kPixel},
        {[](Dimension& d) { d /= GetDefaultRasterResolution(); }, {120.0, 24.0, kPixel}, {10.0, 2.0, kMm}, kMm},
        {[](Dimension& d) { d += Dimension(1.0, 1.0, kInch); }, {25.4, 50.8, kMm}, {50.8, 76.2, kMm}, kMm},
        {[](Dimension& d) { d -= Dimension(1.0, kMm); }, {3.0, 4.0, kMm}, {2.0, 3.0, kMm}, kMm},
        {[](Dimension& d) { d = d + Dimension(1.0, kMm); }, {3.0, 4.0, kMm}, {4.0, 5.0, kMm}, kMm},
        {[](Dimension& d) { d = d - Dimension(1.0, kMm); }, {3.0, 4.0, kMm}, {2.0, 3.0, kMm}, kMm},
    };
    for (const SideBySide& c : cases) {
        SCOPED_TRACE(c.expected.ToString(" x ", true));
        Dimension d(c.start);
        DimensionWatcher w;
        d.AddWatcher(&w);
        c.op(d);
        EXPECT_TRUE(d == c.expected) << d.ToString(" x ", true);
        EXPECT_EQ(d.GetWidth().GetUnits(), c.units);
        // Both sides change in each row, but the operation must still be announced once, also when
        // it is a plain operator followed by an assignment.
        EXPECT_EQ(w.changes, 1);
    }
}

TEST(Dimension, ComparisonAndConversion) {
    const Dimension letter(8.5, 11.0, kInch);
    EXPECT_TRUE(letter == Dimension(215.9, 279.4, kMm));
    // The extra 0.0001 mm is about 0.0003 pt and is ignored, whereas the 0.1 mm difference two
    // lines below is about 0.28 pt and counts.
    EXPECT_TRUE(letter == Dimension(215.9001, 279.4, kMm));  // within 0.01 pt
    EXPECT_FALSE(letter == Dimension(215.9, 280.0, kMm));
    EXPECT_FALSE(letter == Dimension(216.0, 279.4, kMm));
    EXPECT_DOUBLE_EQ(letter.WidthIn(kMm), 215.9);
    // 11 inches at 72 points each.
    EXPECT_DOUBLE_EQ(letter.HeightIn(UnitPair(Unit_Point)), 792);
    EXPECT_FALSE(letter.IsZero());
    EXPECT_TRUE(Dimension(0.0, kMm).IsZero());

    const Dimension converted(letter, Unit_Millimeter, Unit_None);
    EXPECT_DOUBLE_EQ(converted.GetHeight().GetValue(), 279.4);
    EXPECT_EQ(converted.GetWidth().GetUnits(), kMm);
    EXPECT_TRUE(converted.IsValid());
}

struct ReadDimension {
    const char* text;
    const char* separator;
    bool ok;
    Quantity width, height;
};

TEST(Dimension, FromString) {
    // A unit that no row uses, so a failed read that had already written one side would show up.
    const Quantity untouched(1.0, UnitPair(Unit_Foot));
    // A width without a unit borrows that of the height, so "210 x 297 mm" is millimetres twice.
    // An empty width reads as 0, but an empty height or a missing separator fails. In "5 in x 6
    // furlongs" the width is readable, yet it must not be stored.
    const ReadDimension cases[] = {
        {"210 mm x 297 mm", " x ", true, {210.0, kMm}, {297.0, kMm}},
        {"210 x 297 mm", " x ", true, {210.0, kMm}, {297.0, kMm}},
        {"8.5 x 11 in", " x ", true, {8.5, kInch}, {11.0, kInch}},
        {" x 5 in", " x ", true, {0.0, kInch}, {5.0, kInch}},
        {"8.5x11in", "x", true, {8.5, kInch}, {11.0, kInch}},
        {"210mmx11in", "x", true, {210.0, kMm}, {11.0, kInch}},
        {"5 in x ", " x ", false, untouched, untouched},
        {"5 in", " x ", false, untouched, untouched},
        {"abc x 5 in", " x ", false, untouched, untouched},
        {"5 in x 6 furlongs", " x ", false, untouched, untouched},
    };
    for (const ReadDimension& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        Dimension d(untouched, untouched);
        DimensionWatcher w;
        d.AddWatcher(&w);
        EXPECT_EQ(d.FromString(c.text, c.separator), c.ok);
        EXPECT_EQ(d.GetWidth().GetUnits(), c.width.GetUnits());
        EXPECT_EQ(d.GetWidth().GetValue(), c.width.GetValue());
        EXPECT_EQ(d.GetHeight().GetUnits(), c.height.GetUnits());
        EXPECT_EQ(d.GetHeight().GetValue(), c.height.GetValue());
        // A successful read is announced once for both sides, and a failed one not at all.
        EXPECT_EQ(w.changes, c.ok ? 1 : 0);
    }

    Dimension withDefaults;
    EXPECT_TRUE(withDefaults.FromString("210 x 297", kMm, " x "));
    EXPECT_EQ(withDefaults.GetWidth().GetUnits(), kMm);
    Dimension mixed;
    // Success only means that the text could be read: a length beside a resolution is accepted,
    // but the dimension is then invalid.
    EXPECT_TRUE(mixed.FromString("5 mm x 300 dpi", " x "));
    EXPECT_FALSE(mixed.IsValid());
    const Dimension fromTexts(std::string("8.5"), "11", kInch);
    EXPECT_TRUE(fromTexts == Dimension(8.5, 11.0, kInch));
    // The given unit is only a default; the height's own "mm" is read along with it.
    const Dimension fromWide(L"210", L"297 mm", kMm);
    EXPECT_TRUE(fromWide == Dimension(210.0, 297.0, kMm));
}

TEST(Dimension, WrittenForms) {
    const Dimension letter(8.5, 11.0, kInch);
    const Dimension mixed(Quantity(210.0, kMm), Quantity(11.0, kInch));
    // A unit shared by both sides is written once at the end; differing units are written after
    // each side.
    EXPECT_EQ(letter.ToString(" x ", true), "8.5 x 11 in");
    EXPECT_EQ(mixed.ToString(" x ", true), "210 mm x 11 in");
    EXPECT_EQ(letter.ToString(" x ", false), "8.5 x 11");
    EXPECT_EQ(letter.ToExactString("x", true), "8.5x11in");
    EXPECT_EQ(mixed.ToExactString("x", true), "210mmx11in");
    EXPECT_EQ(letter.ToExactString(kMm, "x", true), "215.9x279.4mm");
    // 210 mm are 8.268 in and 297 mm are 11.693 in, rounded to one decimal. The precision is an
    // upper limit: the next line asks for two decimals and gets 8.5, not 8.50.
    EXPECT_EQ(Dimension(210.0, 297.0, kMm).Format(kInch, " x ", 1, true), "8.3 x 11.7 in");
    EXPECT_EQ(letter.Format(kInch, " x ", 2, false), "8.5 x 11");

    Dimension back;
    // The exact form can be read back without loss, provided the same separator is used, and each
    // side keeps its own unit.
    ASSERT_TRUE(back.FromString(mixed.ToExactString("x", true), "x"));
    EXPECT_TRUE(back == mixed);
    EXPECT_EQ(back.GetWidth().GetUnits(), kMm);
}

}  // namespace
