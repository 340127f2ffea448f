/*
 * Checks the controls that bind to a quantity, a dimension or a numbered member of a
 * DimensionLayout, and the way a layout keeps its parts consistent. RecordingField logs the
 * address of each source it is told about and counts refreshes, so tests can compare exactly what
 * arrived. Binding itself notifies the field, so logs are cleared before the changes of interest.
 * Apply goes the other way and writes a value through the binding into the target.
 */
#include "core/units/QuantityControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

const UnitPair kInch{Unit_Inch, Unit_None};

// A field that records what it is told.
class RecordingField : public QuantityControl {
  public:
    using QuantityControl::QuantityControl;
    // Unbinds here, while the overrides and the vectors they fill still exist; in the base
    // destructor they would be gone.
    ~RecordingField() override { Unbind(true); }
    // Addresses are kept only for comparison, so an entry may be null or outlive its source.
    std::vector<const void*> quantities, dimensions;
    int refreshes = 0;

    void Notify(Watched<Quantity>* q, bool) override { quantities.push_back(q); }
    void Notify(Watched<Dimension>* d, bool) override { dimensions.push_back(d); }
    void Refresh() override {
        ++refreshes;
        QuantityControl::Refresh();
    }
};

TEST(QuantityControl, BindingTheSameTargetTwiceDoesNothingAndAnotherUnbindsTheOld) {
    Quantity a(1.0, kInch), b(2.0, kInch);
    RecordingField field;
    field.Bind(&a, true);
    field.Bind(&a, true);
    EXPECT_EQ(field.quantities, std::vector<const void*>{&a});
    field.Bind(&b, true);
    // Moving to b first reports a null source for the unbinding of a, then b itself. Binding a
    // again added no entry.
    EXPECT_EQ(field.quantities, (std::vector<const void*>{&a, nullptr, &b}));
    field.quantities.clear();
    a.Set(5.0, kInch);  // no longer watched
    b.Set(6.0, kInch);
    EXPECT_EQ(field.quantities, std::vector<const void*>{&b});
    EXPECT_EQ(field.GetQuantity(), &b);
}

TEST(QuantityControl, AWidthBoundFieldHearsOnlyTheWidthAndAWholeOneEachChangeOnce) {
    Dimension d(2.0, 3.0, kInch);
    // Member 0 is the width and member 2 the whole dimension.
    RecordingField width(&d, 0), whole(&d, 2);
    width.quantities.clear();
    whole.dimensions.clear();
    d.SetHeight(Quantity(4.0, kInch));
    d.SetWidth(Quantity(5.0, kInch));
    d.Set(Quantity(6.0, kInch), Quantity(7.0, kInch));
    // Of the three changes the first touches only the height, so the width field hears two. The
    // whole field hears all three, and the last one once although both sides change.
    EXPECT_EQ(width.quantities, (std::vector<const void*>{&d.GetWidth(), &d.GetWidth()}));
    EXPECT_TRUE(width.dimensions.empty());
    EXPECT_EQ(whole.dimensions.size(), 3u);
    EXPECT_TRUE(whole.quantities.empty());
    EXPECT_TRUE(width.Apply(Quantity(8.0, kInch)));
    EXPECT_DOUBLE_EQ(d.GetWidth().GetValue(), 8.0);
    EXPECT_TRUE(whole.Apply(Dimension(1.0, 1.0, kInch)));
    EXPECT_DOUBLE_EQ(d.GetHeight().GetValue(), 1.0);
}

TEST(QuantityControl, ChangingTheDefaultsRefreshesTheFieldsThatUseThem) {
    Quantity q(1.0, kInch);
    RecordingField usesDefaults(&q), ownSettings(&q);
    ownSettings.Attributes().SetPrecision(2);
    // Constructing and configuring the fields may already have refreshed them, so counting starts
    // here.
    usesDefaults.refreshes = ownSettings.refreshes = 0;
    DefaultQuantityControlAttributes.SetUnits(UnitPair(Unit_Millimeter, Unit_None));
    EXPECT_EQ(usesDefaults.Attributes().GetUnits(), UnitPair(Unit_Millimeter, Unit_None));
    EXPECT_EQ(usesDefaults.refreshes, 1);
    EXPECT_EQ(ownSettings.Attributes().GetPrecision(), 2);
    // The default attributes are shared and outlive this test, so the units are set to inches
    // before it ends.
    DefaultQuantityControlAttributes.SetUnits(kInch);
}

TEST(QuantityControl, EnablingRefreshesOnlyOnAChange) {
    Quantity q(1.0, kInch);
    RecordingField field(&q);
    field.refreshes = 0;
    // The result is the previous state: a new field starts disabled, so the first call gives false
    // and refreshes, while the second gives true and changes nothing.
    EXPECT_FALSE(field.SetEnabled(true));
    EXPECT_TRUE(field.SetEnabled(true));
    EXPECT_EQ(field.refreshes, 1);
}

TEST(DimensionLayout, TheStartMovesTheExtentOrWithKeepExtentTheEnd) {
    for (bool keep : {false, true}) {
        DimensionLayout layout;
        layout.Start().Set(1.0, 1.0, Unit_Inch, Unit_None);
        layout.End().Set(5.0, 4.0, Unit_Inch, Unit_None);
        ASSERT_DOUBLE_EQ(layout.Extent().GetWidth().ValueIn(kInch), 4.0);
        layout.SetKeepExtent(keep);
        layout.Start().Set(2.0, 1.0, Unit_Inch, Unit_None);
        // The extent is end minus start, 5 - 1 = 4. Moving the start to 2 either shrinks the
        // extent to 5 - 2 = 3 or, when the extent is kept, pushes the end to 2 + 4 = 6.
        EXPECT_DOUBLE_EQ(layout.End().GetWidth().ValueIn(kInch), keep ? 6.0 : 5.0) << keep;
        EXPECT_DOUBLE_EQ(layout.Extent().GetWidth().ValueIn(kInch), keep ? 4.0 : 3.0) << keep;
    }
}

TEST(DimensionLayout, TheRestFollowsTheParentsExtentAndDropsAParentThatGoes) {
    DimensionLayout layout;
    layout.End().Set(3.0, 2.0, Unit_Inch, Unit_None);
    {
        DimensionLayout page;
        page.Extent().Set(10.0, 8.0, Unit_Inch, Unit_None);
        layout.SetParent(&page);
        // The rest is what the parent's extent leaves after the end: 10 - 3 = 7, and 12 - 3 = 9
        // once the page grows.
        EXPECT_DOUBLE_EQ(layout.Rest().GetWidth().ValueIn(kInch), 7.0);
        page.Extent().Set(12.0, 8.0, Unit_Inch, Unit_None);
        EXPECT_DOUBLE_EQ(layout.Rest().GetWidth().ValueIn(kInch), 9.0);
        RecordingField rest(&layout, 8);
        // Setting the rest moves the end, since the parent's extent is given: 12 - 2 = 10.
        EXPECT_TRUE(rest.Apply(Quantity(2.0, kInch)));
        EXPECT_DOUBLE_EQ(layout.End().GetWidth().ValueIn(kInch), 10.0);
    }
    // The page has been destroyed at the end of the block, and the layout must have dropped its
    // pointer to it.
    EXPECT_EQ(layout.GetParent(), nullptr);
    RecordingField rest(&layout, 8);
    EXPECT_FALSE(rest.Apply(Quantity(1.0, kInch)));  // no parent: no rest to set
}

TEST(DimensionLayout, MembersBindWithTheirSettersAndUnbindingDetaches) {
    DimensionLayout layout;
    layout.End().Set(5.0, 4.0, Unit_Inch, Unit_None);
    RecordingField fromEnd(&layout, 6);
    EXPECT_EQ(fromEnd.GetQuantity(), &layout.Extent().GetHeight());
    // Through member 6 a new extent height moves the start and leaves the end alone: 4 - 3 = 1.
    EXPECT_TRUE(fromEnd.Apply(Quantity(3.0, kInch)));
    EXPECT_DOUBLE_EQ(layout.Start().GetHeight().ValueIn(kInch), 1.0);
    Quantity invalid(1.0, UnitPair(Unit_Inch, Unit_Inch));  // no such unit: not stored
    EXPECT_FALSE(fromEnd.Apply(invalid));

    RecordingField whole(&layout, 12);
    EXPECT_EQ(whole.GetDimension(), &layout.Extent());
    // Member 12 is the same extent with another setter: here the start stays and the end moves, to
    // a width of 0 + 2 = 2.
    EXPECT_TRUE(whole.Apply(Dimension(2.0, 2.0, kInch)));
    EXPECT_DOUBLE_EQ(layout.End().GetWidth().ValueIn(kInch), 2.0);

    fromEnd.Unbind(true);
    EXPECT_FALSE(layout.Extent().GetHeight().HasWatcher(&fromEnd));
    whole.Unbind(true);
    EXPECT_FALSE(layout.Extent().HasWatcher(&whole));
    // This number selects no member, so the field stays without a target and refuses to apply
    // anything.
    RecordingField none(&layout, 14);
    EXPECT_EQ(none.GetQuantity(), nullptr);
    EXPECT_FALSE(none.Apply(Quantity(1.0, kInch)));
}

}  // namespace
