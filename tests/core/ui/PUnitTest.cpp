// The viewer's units: conversions with their snapping, names both ways, resolutions.
#include <gtest/gtest.h>

#include "core/ui/PResolution.h"
#include "core/ui/PUnit.h"
#include "core/units/Quantity.h"
#include "core/units/UnitRegistry.h"

namespace {

TEST(PUnit, ConversionsSnapToWholeNumbersAndPixelsGiveOne) {
    struct Case {
        bool resolution;
        // The target comes before the source, as in the argument order of the convert functions:
        // {3, 1, 2.5} turns 2.5 of unit 1 into unit 3.
        int to, from;
        double value, expected;
    };
    const Case cases[] = {
        {false, 3, 1, 2.5, 25},                    // 2.5 cm are 25 mm, directly
        {true, 3, 1, 100, 10},                     // 100 dots per cm are 10 per mm
        {true, 1, 3, 12, 120},                     //
        {true, 1, 2, 254, 100},                    // through inches, snapped
        {true, 2, 1, 100, 254},                    // 254.00000000000003 snapped
        {false, 2, 1, 2.54, 1},                    // exactly one inch
        {false, 6, 4, 1, 12},                      // a pica is 12 points
        {false, 2, 6, 1, 1.0 / 72},                // no whole number nearby: unchanged
        {false, 5, 2, 7.5, 1.0},                   // anything to pixels is 1.0
        {true, 5, 3, 12, 1.0},                     //
        {false, 2, 5, 7.5, 7.5},                   // pixels are taken as inches
        {true, 4, 4, 3.0000000001, 3.0000000001},  // same unit: not even snapped
        {false, 2, 9, 7.5, 7.5},                   // a code outside the table converts nothing
    };
    for (const Case& c : cases) {
        const double got =
            c.resolution ? PConvertResolution(c.to, c.from, c.value) : PConvertLength(c.to, c.from, c.value);
        // The comparison is exact on purpose. A tolerant one would accept 254.00000000000003 and
        // so miss a lost snap to 254, or a snap applied where the value should stay as it is.
        EXPECT_EQ(got, c.expected) << (c.resolution ? "resolution " : "length ") << c.from << " -> " << c.to;
    }
    // 2.54 cm are one inch, which at 300 dots per inch gives 300 pixels. Unit 0 on either the
    // resolution or the length makes the result -1.
    EXPECT_EQ(PLengthToPixels(300, 2, 2.54, 1), 300);
    EXPECT_EQ(PLengthToPixels(300, 0, 2.54, 1), -1);
    EXPECT_EQ(PLengthToPixels(300, 2, 2.54, 0), -1);
    // The way back: 300 pixels at 300 per inch are one inch, or 2.54 cm. An unknown target unit
    // again gives -1.
    EXPECT_DOUBLE_EQ(PPixelsToLength(300, 2, 300, 1), 2.54);
    EXPECT_EQ(PPixelsToLength(300, 2, 300, 0), -1.0);
    EXPECT_TRUE(PUnitIsMetric(1) && PUnitIsMetric(3));
    // Unit 0 counts as not metric, so a false result does not prove that the unit is a known one.
    EXPECT_FALSE(PUnitIsMetric(2) || PUnitIsMetric(5) || PUnitIsMetric(0));
}

TEST(PUnit, NamesBothWays) {
    struct Case {
        int unit;
        const char *fileName, *shortName, *longName, *resolutionName;
    };
    const Case cases[] = {
        {0, "???", "???", "???", "???"},
        {1, "centimeters", "cm", "cm", "dpcm"},
        {2, "inches", "inch", "inches", "dpi"},
        {3, "millimeters", "mm", "mm", "dpmm"},
        {4, "picas", "pica", "picas", "dots per pica"},
        {5, "???", "pixel", "pixels", "dots per pixel"},  // pixels are never written to preferences
        {6, "points", "point", "points", "dots per point"},
        {7, "???", "???", "???", "???"},
        {-1, "???", "???", "???", "???"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(PUnitName(c.unit), c.fileName) << c.unit;
        EXPECT_STREQ(PUnitShortName(c.unit), c.shortName) << c.unit;
        EXPECT_STREQ(PUnitLongName(c.unit), c.longName) << c.unit;
        EXPECT_STREQ(PUnitResolutionName(c.unit), c.resolutionName) << c.unit;
        if (c.unit >= 1 && c.unit <= 6) {
            EXPECT_EQ(PUnitFromName(c.shortName), c.unit) << c.shortName;
            EXPECT_EQ(PUnitFromName(c.longName), c.unit) << c.longName;
            // Pixels are left out because their file name is the placeholder too, although their
            // short and long names do read back as 5.
            if (c.unit != 5) {
                EXPECT_EQ(PUnitFromName(c.fileName), c.unit) << c.fileName;
            }
        }
    }
    const struct {
        const char* name;
        int unit;
    } names[] = {{"CM", 1},     {"Centimeter", 1}, {"cMs", 1},   {"INS", 2},    {"In", 2},       {"MM", 3},
                 {"Points", 6}, {"PIXELS", 5},     {"Pixel", 5}, {"metres", 0}, {"furlongs", 0}, {"", 0}};
    // Case does not matter, and both singular and plural are accepted. An unknown spelling such as
    // "metres", an empty string and a null pointer all give 0.
    for (const auto& n : names) EXPECT_EQ(PUnitFromName(n.name), n.unit) << n.name;
    EXPECT_EQ(PUnitFromName(nullptr), 0);
}

TEST(PUnit, LocalizedNamesReachTheUnitsLibrary) {
    using namespace Ostrel;
    // The names have to be loaded before the lookups below, which go through the units library and
    // not through the PUnit functions.
    ASSERT_TRUE(PLoadUnitNames());
    // A resolution name becomes a pair with pixels above and the length unit below.
    EXPECT_EQ(UnitsFromName("dpmm"), UnitPair(Unit_Pixel, Unit_Millimeter));
    EXPECT_EQ(UnitsFromName("dpcm"), UnitPair(Unit_Pixel, Unit_Centimeter));
    EXPECT_EQ(UnitLongName(UnitPair(Unit_Pica), true), "picas");
    EXPECT_EQ(UnitLongName(UnitPair(Unit_Pixel, Unit_Point), false), "dots per point");
}

TEST(PResolution, ConvertsAndComparesInItsOwnUnit) {
    // A default resolution has no unit but the value 1.0, not 0.
    const PResolution none;
    EXPECT_EQ(none.GetUnit(), 0);
    EXPECT_EQ(none.GetValue(), 1.0);

    PResolution perCm(100, PUnit_Centimeters);
    // Operands in different units are converted before they are compared: 100 per cm is 254 per
    // inch and 10 per mm. The exact equality relies on the conversion snapping to whole numbers.
    EXPECT_EQ(perCm, PResolution(254, PUnit_Inches));
    EXPECT_LT(perCm, PResolution(255, PUnit_Inches));
    EXPECT_GE(perCm, PResolution(10, PUnit_Millimeters));
    EXPECT_NE(perCm, PResolution(10.5, PUnit_Millimeters));
    EXPECT_EQ(perCm.GetValue(PUnit_Inches), 254);
    EXPECT_EQ(perCm.ToPixels(2.54, PUnit_Centimeters), 254);
    // The length is brought to the resolution's unit first: 1 inch is 2.54 cm, times 100 per cm
    // gives 254 pixels.
    EXPECT_EQ(perCm.ToPixels(1, PUnit_Inches), 254);
    EXPECT_EQ(perCm.ToPixels(0.5), 50);  // its own unit
    // 254 pixels at 100 per cm are 2.54 cm, which is 1 inch.
    EXPECT_DOUBLE_EQ(perCm.ToLength(254, PUnit_Inches), 1.0);
    // Changing the unit converts the value with it, so the resolution stays physically the same:
    // 100 per cm becomes 10 per mm.
    perCm.SetUnit(PUnit_Millimeters);
    EXPECT_EQ(perCm.GetUnit(), PUnit_Millimeters);
    EXPECT_EQ(perCm.GetValue(), 10);
}

TEST(PResolution, FromQuantities) {
    using namespace Ostrel;
    struct Case {
        Quantity quantity;
        int unit;
        double value;
    };
    // Units without a PUnit code move to a related one: 2000 per metre becomes 2 per millimetre,
    // and 1 per foot becomes 1/12 per inch. A plain length is accepted as well, so 2 metres give
    // 2000 with unit 3.
    const Case cases[] = {
        {Quantity(300.0, Unit_Pixel, Unit_Inch), 2, 300},
        {Quantity(150.0, Unit_Line, Unit_Inch), 2, 150},  // lines per inch keep their value
        {Quantity(12.0, Unit_Pixel, Unit_Millimeter), 3, 12},
        {Quantity(118.0, Unit_Pixel, Unit_Centimeter), 1, 118},
        {Quantity(5.0, Unit_Pixel, Unit_Point), 6, 5},
        {Quantity(2000.0, Unit_Pixel, Unit_Meter), 3, 2},  // per metre becomes per millimetre
        {Quantity(1.0, Unit_Pixel, Unit_Foot), 2, 1.0 / 12},
        {Quantity(2.0, Unit_Meter, Unit_None), 3, 2000},
        {Quantity(72.0, Unit_Pixel, Unit_None), 2, 72},  // plain pixels: the raw value, in inches
    };
    for (const Case& c : cases) {
        const PResolution r = PResolutionFromQuantity(c.quantity);
        EXPECT_EQ(r.GetUnit(), c.unit) << c.quantity.ToExactString(true);
        EXPECT_DOUBLE_EQ(r.GetValue(), c.value) << c.quantity.ToExactString(true);
    }
}

}  // namespace
