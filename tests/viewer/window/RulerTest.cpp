// The rulers: the label step and fine-tick pattern of each unit, the labels' text, and the
// ruler windows headless (button face without a unit, ticks, a mark that leaves no trace, the
// unit menu that switches every ruler on the bus).
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>
#include <string>

#include "core/ui/PUnit.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/mfc/WindowSurface.h"
#include "platform/win32/win32_gdi.h"
#include "tests/support/QtTestApp.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CZSRuler.h"
#include "viewer/window/RulerScale.h"

namespace {

TEST(RulerScale, StepsAndPatternsFollowTheUnitAndTheZoom) {
    struct Case {
        int unit;
        double unitPixels;
        double value, pixels;
        int pattern;
    };
    const Case cases[] = {
        {PUnit_Inches, 72.0, 1.0, 72.0, 7},  // sixteen parts, the longest in the middle
        {PUnit_Inches, 300.0, 0.25, 75.0, 7},      {PUnit_Centimeters, 118.11 * 0.25, 2.0, 59.055, 2},
        {PUnit_Pixels, 8.0, 5.0, 40.0, 1},  // a tick at every pixel
        {PUnit_Pixels, 0.5, 100.0, 50.0, 2},       {PUnit_Points, 1.0, 36.0, 36.0, 12},
        {PUnit_Millimeters, 200.0, 0.5, 100.0, 5}, {PUnit_Picas, 12.0, 3.0, 36.0, 8},
    };
    for (const Case& c : cases) {
        const RulerStep step = RulerLabelStep(c.unit, c.unitPixels);
        ASSERT_TRUE(step.valid) << c.unit << " " << c.unitPixels;
        EXPECT_DOUBLE_EQ(step.value, c.value) << c.unit << " " << c.unitPixels;
        EXPECT_NEAR(step.pixels, c.pixels, 1e-9) << c.unit << " " << c.unitPixels;
        EXPECT_EQ(RulerTickPattern(c.unit, step), c.pattern) << c.unit << " " << c.unitPixels;
    }
    EXPECT_STREQ(RulerPatternText(7), "121312141213121");
    EXPECT_STREQ(RulerPatternText(13), "");
    // No unit, or a scale that is no number, has no step (and the ruler paints no ticks).
    const double bad[] = {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")};
    for (double u : bad) EXPECT_FALSE(RulerLabelStep(PUnit_Inches, u).valid) << u;
    EXPECT_FALSE(RulerLabelStep(PUnit_None, 72.0).valid);
}

TEST(RulerScale, LabelsHaveNoTrailingZerosAndNoMinusZero) {
    const std::pair<double, const char*> cases[] = {{0.0, "0"},   {-0.0, "0"},    {2.5, "2.5"},
                                                    {10.0, "10"}, {-1.5, "-1.5"}, {0.125, "0.125"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(RulerLabel(value), text) << value;
}

class RulerWindow : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        ASSERT_TRUE(top.Create(WS_VISIBLE, CRect(0, 0, 400, 20), nullptr));
        ASSERT_TRUE(left.Create(WS_VISIBLE, CRect(0, 30, 20, 430), nullptr));
        manager.AddStatus(&top);
        manager.AddStatus(&left);
    }
    QImage Pixels(CRuler& ruler) {
        tess_test::RunEventsUntil([&] { return !tess_mfc::WindowPixels(&ruler).isNull(); }, 10000);
        ruler.UpdateWindow();
        return tess_mfc::WindowPixels(&ruler);
    }
    ZoomerStatusMgr manager;
    CZSRuler top{1, &manager};
    CZSRuler left{0, &manager};
};

TEST_F(RulerWindow, WithoutAUnitTheRulerIsButtonFaceAndWithOneItHasTicks) {
    const QRgb face = 0xFF000000 | qRgb(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                                        GetBValue(GetSysColor(COLOR_BTNFACE)));
    top.Invalidate(FALSE);
    QImage shot = Pixels(top);
    ASSERT_FALSE(shot.isNull());
    for (int x = 0; x < 400; x += 37) EXPECT_EQ(shot.pixel(x, 10) | 0xFF000000, face) << x;

    // 72 dots per inch at 1:1, zero at the ruler's left end: main ticks every 72 pixels.
    CPoint origin(0, 0);
    top.ClientToScreen(&origin);
    const PResolution inches(72.0, PUnit_Inches);
    top.OnResolution(&inches, &inches);
    top.OnZoom(1.0);
    top.OnOriginScreenPos(origin.x, origin.y);
    shot = Pixels(top);
    EXPECT_EQ(shot.pixel(72, 10) | 0xFF000000, 0xFF000000u);
    EXPECT_EQ(shot.pixel(144, 2) | 0xFF000000, 0xFF000000u);
    // Fine ticks from the bottom edge: the middle one (digit 4) is 9 pixels long.
    const int middle = 72 + 8 * 72 / 16;
    EXPECT_EQ(shot.pixel(middle, 19) | 0xFF000000, 0xFF000000u);
    EXPECT_EQ(shot.pixel(middle, 11) | 0xFF000000, 0xFF000000u);

    // The cursor mark is inverted: drawn twice it is gone.
    const QImage before = Pixels(top);
    CPoint at(100, 5);
    top.ClientToScreen(&at);
    top.OnCursorPos(at.x, at.y);
    EXPECT_NE(Pixels(top), before);
    top.OnCursorPos(CRuler::kNone, CRuler::kNone);
    EXPECT_EQ(Pixels(top), before);
    // A zoom of 0 is ignored.
    top.OnZoom(0.0);
    EXPECT_EQ(top.GetZoom(), 1.0);
}

TEST_F(RulerWindow, AUnitChosenInOneRulerSwitchesTheOthersOnTheBus) {
    const PResolution inches(72.0, PUnit_Inches);
    top.OnResolution(&inches, &inches);
    left.OnResolution(&inches, &inches);
    std::string seen;
    tess_test::ClickPopupItemWhenShown("Millimeters", &seen);
    top.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(50, 10));
    tess_test::RunEventsUntil([&] { return left.GetUnit() == PUnit_Millimeters; }, 10000);
    EXPECT_EQ(top.GetUnit(), PUnit_Millimeters);
    EXPECT_EQ(left.GetUnit(), PUnit_Millimeters);
    EXPECT_NE(seen.find("[x] Inches"), std::string::npos) << seen;
    tess_test::ClickPopupItemWhenShown("Points", &seen);
    top.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(50, 10));
    tess_test::RunEventsUntil([&] { return left.GetUnit() == PUnit_Points; }, 10000);
    EXPECT_NE(seen.find("[x] Millimeters"), std::string::npos) << seen;
}

}  // namespace
