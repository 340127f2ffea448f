/*
 * Checks the orientation picture and the mask preview by their state and by the pixels they paint.
 * The orientation tests set rotation, mirror, flip and negative and read the resulting cell or
 * rotation back, then look at single pixels of a shown control. The mask test follows one preview
 * from empty through a pattern and its inverted form to empty again. Shown controls are children
 * of the fixture's host window, which therefore has to be attached first.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/support/QtTestApp.h"
#include "widgets/CMaskCtrl.h"
#include "widgets/COrientationCtrl.h"

namespace {

class SmallControls : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(host.AttachWidget(new QWidget, nullptr, 0));
        host.GetWidget()->resize(200, 200);
    }
    void TearDown() override {
        host.DestroyWindow();
        DialogTest::TearDown();
    }
    CWnd host;
};

TEST_F(SmallControls, TheOrientationCellFollowsRotationMirrorFlipAndNegative) {
    COrientationCtrl picture(IDB_ORIENTATION);
    EXPECT_TRUE(picture.HasPictures());
    // In these cases the column is the rotation, plus 2 modulo 4 when flipped; the row is 2 if
    // exactly one of mirror and flip is set, plus 1 for negative. Rotation 3 with all three flags
    // gives column 5 mod 4 = 1 and row 0 + 1 = 1.
    const struct {
        int rotation;
        bool mirror, flip, negative;
        CPoint cell;
    } cases[] = {
        {0, false, false, false, {0, 0}}, {1, true, false, false, {1, 2}}, {0, true, false, true, {0, 3}},
        {1, false, true, false, {3, 2}},  {3, true, true, false, {1, 0}},  {2, false, false, true, {2, 1}},
        {3, true, true, true, {1, 1}},
    };
    for (const auto& c : cases) {
        picture.SetRotation(c.rotation);
        picture.SetMirror(c.mirror);
        picture.SetFlip(c.flip);
        picture.SetNegative(c.negative);
        EXPECT_EQ(picture.GetCell(), c.cell) << c.rotation << c.mirror << c.flip << c.negative;
    }
}

TEST_F(SmallControls, RotationAdvancesAndStaysWithinFourQuarterTurns) {
    COrientationCtrl picture(IDB_ORIENTATION);
    // -1 means one turn on from the current rotation, so the order of the steps matters: 3 goes to
    // 0, then to 1. The other values are taken modulo 4 and kept non-negative, as in -6 + 8 = 2.
    const struct { int set, rotation; } steps[] = {{3, 3}, {-1, 0}, {-1, 1}, {4, 0}, {7, 3}, {-6, 2}, {2, 2}};
    for (const auto& s : steps) {
        picture.SetRotation(s.set);
        EXPECT_EQ(picture.GetRotation(), s.rotation) << s.set;
    }
}

TEST_F(SmallControls, TheOrientationPictureIsCopiedIntoTheMiddle) {
    COrientationCtrl picture(IDB_ORIENTATION);
    ASSERT_TRUE(CreateControlWindow(picture, "Static", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 60, 60}, &host, 10));
    // The letter's stem runs down the cell 14 to 20 pixels from its left, 8 to 39 from its top.
    QImage shot = dialogs_test::Shot(&picture);
    // The cell is 48 pixels square, so a control of 60 leaves a margin of 6 on each side.
    EXPECT_EQ(shot.pixelColor(6 + 16, 6 + 20), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(6 + 40, 6 + 40), QColor(255, 255, 255));
    picture.SetMirror(true);
    picture.SetNegative(true);
    shot = dialogs_test::Shot(&picture);
    EXPECT_EQ(shot.pixelColor(6 + 16, 6 + 20), QColor(0, 0, 0));  // the mirrored stem is at the right
    // Mirrored within 48 pixels the stem lies at about 28 to 34, so 30 hits it, white in the
    // negative.
    EXPECT_EQ(shot.pixelColor(6 + 30, 6 + 20), QColor(255, 255, 255));
    // A control smaller than the picture shows its middle.
    COrientationCtrl small(IDB_ORIENTATION);
    ASSERT_TRUE(CreateControlWindow(small, "Static", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 40, 40}, &host, 11));
    shot = dialogs_test::Shot(&small);
    EXPECT_EQ(shot.pixelColor(16 - 4, 20 - 4), QColor(0, 0, 0));
    EXPECT_EQ(shot.pixelColor(39, 39), QColor(255, 255, 255));
}

TEST_F(SmallControls, TheMaskPreviewRepeatsItsCellAcrossTheControl) {
    CMaskCtrl preview;
    ASSERT_TRUE(CreateControlWindow(preview, "Static", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 30}, &host, 12));
    const QImage empty = dialogs_test::Shot(&preview);
    EXPECT_FALSE(preview.IsPainted());
    // A cell of 8 by 2: the first four pixels set in the top row, the last four in the second.
    const BYTE bits[] = {0xF0, 0, 0x0F, 0};
    ASSERT_TRUE(preview.m_bmMask.CreateBitmap(8, 2, 1, 1, bits));
    preview.Refresh();
    QImage shot = dialogs_test::Shot(&preview);
    EXPECT_TRUE(preview.IsPainted());
    EXPECT_NE(shot.pixelColor(0, 0), shot.pixelColor(4, 0));
    EXPECT_EQ(shot.pixelColor(0, 0), shot.pixelColor(4, 1));
    // The furthest comparison is at x = 39 + 8 = 47 and y = 27 + 2 = 29, still inside the 50 by 30
    // control.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 28; ++y) ASSERT_EQ(shot.pixelColor(x, y), shot.pixelColor(x + 8, y + 2)) << x << "," << y;
    // Inverted, the pattern goes over the background with an exclusive or.
    preview.SetInvert(true);
    const QImage inverted = dialogs_test::Shot(&preview);
    const QColor back = empty.pixelColor(0, 0), cell = shot.pixelColor(0, 0);
    EXPECT_EQ(inverted.pixelColor(0, 0),
              QColor(back.red() ^ cell.red(), back.green() ^ cell.green(), back.blue() ^ cell.blue()));
    // Without a cell the background shows again.
    preview.m_bmMask.DeleteObject();
    preview.Refresh();
    shot = dialogs_test::Shot(&preview);
    EXPECT_FALSE(preview.IsPainted());
    // Invert is still set here, so the background must come out unchanged even then.
    EXPECT_EQ(dialogs_test::Shot(&preview), empty);
}

}  // namespace
