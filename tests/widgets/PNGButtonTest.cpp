/*
 * Checks a button that shows a picture for its state. A table covers the choice of a state from
 * the drawing flags; the fixture then sends custom draw requests for real buttons into a memory
 * bitmap and reads the colour in the middle. The normal picture has a special part throughout: it
 * sets the button's size and stands in for states that were given no picture.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "tests/dialogs/DialogsTestSupport.h"
#include "widgets/CPNGButton.h"

namespace {

TEST(PNGButtonStates, TheFirstFlagInOrderChoosesThePicture) {
    // Disabled comes before pressed and pressed before hot; focus comes before default. The
    // checked flag has no picture of its own and counts as normal.
    const struct {
        UINT itemState;
        int state;
    } cases[] = {
        {0, CPNGButton::kNormal},
        {CDIS_HOT, CPNGButton::kHot},
        {CDIS_SELECTED | CDIS_HOT, CPNGButton::kPressed},
        {CDIS_DISABLED | CDIS_SELECTED | CDIS_HOT, CPNGButton::kDisabled},
        {CDIS_FOCUS | CDIS_DEFAULT, CPNGButton::kFocused},
        {CDIS_DEFAULT, CPNGButton::kDefault},
        {CDIS_CHECKED, CPNGButton::kNormal},
    };
    for (const auto& c : cases) EXPECT_EQ(CPNGButton::StateFor(c.itemState), c.state) << c.itemState;
}

class PNGButtons : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The host must have a window before buttons can be created as its children.
        ASSERT_TRUE(host.AttachWidget(new QWidget, nullptr, 0));
        host.GetWidget()->resize(200, 100);
    }
    void TearDown() override {
        host.DestroyWindow();
        DialogTest::TearDown();
    }
    // The colour the button's face shows for a drawing request with these item states.
    QColor FaceFor(CPNGButton& button, UINT itemState, LRESULT* answer = nullptr) {
        CRect client;
        button.GetClientRect(&client);
        CDC dc;
        // The drawing goes to a 32-bit bitmap as large as the button's client area, so the pixel
        // read at the end does not depend on the screen.
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(client.Width(), client.Height(), 1, 32, nullptr);
        // The earlier bitmap is selected back at the end, since a bitmap should not be deleted
        // while a device context still holds it.
        CBitmap* old = dc.SelectObject(&bitmap);
        // None of the pictures has this colour, so finding it afterwards means that the request
        // painted nothing there.
        dc.FillSolidRect(&client, RGB(1, 2, 3));
        NMCUSTOMDRAW draw{
            {button.GetSafeHwnd(), 7, NM_CUSTOMDRAW}, CDDS_PREPAINT, dc.GetSafeHdc(), client, 0, itemState, 0};
        // The answer tells whether the default drawing is still wanted: CDRF_SKIPDEFAULT if the
        // button did it all, CDRF_DODEFAULT if not.
        LRESULT result = tess_mfc::NotifyOwner(&button, draw.hdr);
        if (answer) *answer = result;
        COLORREF c = dc.GetPixel(client.Width() / 2, client.Height() / 2);
        dc.SelectObject(old);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    CWnd host;
};

TEST_F(PNGButtons, TheNormalPictureSizesTheButtonAndStatesFallBackToIt) {
    CPNGButton button;
    // Only three states get pictures: normal is red, pressed green and hot blue. Focused, default
    // and disabled must therefore come out red.
    const CPNGButton::ImageList pictures = {{CPNGButton::kNormal, IDB_TEST_NORMAL},
                                            {CPNGButton::kPressed, IDB_TEST_PRESSED},
                                            {CPNGButton::kHot, IDB_TEST_HOT}};
    ASSERT_TRUE(button.Create("Print", WS_CHILD | WS_VISIBLE, RECT{10, 10, 20, 20}, &host, 7, pictures));
    CRect rect;
    button.GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates; the place given to Create is in the host's.
    host.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(10, 10, 50, 30));  // the normal picture's 40 x 20, in place
    EXPECT_EQ(button.GetImageSize(), CSize(40, 20));

    // With disabled and hot together, disabled is chosen first and has no picture, so the face
    // falls back to the normal red and not to the hot blue.
    const struct {
        UINT itemState;
        QColor face;
    } faces[] = {
        {CDIS_HOT, QColor(0, 0, 220)},
        {CDIS_SELECTED | CDIS_HOT, QColor(0, 160, 0)},
        {CDIS_FOCUS, QColor(200, 0, 0)},
        {CDIS_DEFAULT, QColor(200, 0, 0)},
        {CDIS_DISABLED | CDIS_HOT, QColor(200, 0, 0)},
        {0, QColor(200, 0, 0)},
    };
    for (const auto& f : faces) {
        LRESULT answer = 0;
        // The smaller pressed and larger hot pictures are stretched over the whole face.
        EXPECT_EQ(FaceFor(button, f.itemState, &answer), f.face) << f.itemState;
        EXPECT_EQ(answer, LRESULT(CDRF_SKIPDEFAULT));
    }

    // Only the normal picture resizes the button.
    EXPECT_TRUE(button.LoadStateImage(CPNGButton::kHot, IDB_TEST_WIDE));
    button.GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 40);
    // The wide picture is 64 x 16, so from the unchanged corner 10,10 the button now reaches to
    // 74,26.
    EXPECT_TRUE(button.LoadStateImage(CPNGButton::kNormal, IDB_TEST_WIDE));
    button.GetWindowRect(&rect);
    host.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(10, 10, 74, 26));
}

TEST_F(PNGButtons, AMissingPictureStopsTheLoadingAfterTheNormalOne) {
    CPNGButton button;
    ASSERT_TRUE(button.Create("Print", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 30}, &host, 7));
    // Pictures load in the order of the list and the first failure ends it: normal is loaded,
    // pressed fails, and hot is not reached although its picture exists.
    const CPNGButton::ImageList pictures = {{CPNGButton::kNormal, IDB_TEST_NORMAL},
                                            {CPNGButton::kPressed, IDB_TEST_MISSING},
                                            {CPNGButton::kHot, IDB_TEST_HOT}};
    EXPECT_FALSE(button.SetImages(pictures));
    EXPECT_EQ(button.GetImageSize(), CSize(40, 20));
    EXPECT_TRUE(button.HasImage(CPNGButton::kPressed));  // kept, without a picture
    EXPECT_FALSE(button.HasImage(CPNGButton::kHot));
    LRESULT answer = 0;
    EXPECT_EQ(FaceFor(button, CDIS_SELECTED, &answer), QColor(1, 2, 3));  // paints nothing over its face
    EXPECT_EQ(answer, LRESULT(CDRF_SKIPDEFAULT));
    // Hot has no entry at all, so it falls back to the normal red, unlike pressed, whose empty
    // entry is used as it is.
    EXPECT_EQ(FaceFor(button, CDIS_HOT), QColor(200, 0, 0));
}

TEST_F(PNGButtons, WithoutPicturesTheStandardFaceIsDrawn) {
    CPNGButton button;
    ASSERT_TRUE(button.Create("Print", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 30}, &host, 7, {}));
    // Starts at 1 because CDRF_DODEFAULT is 0: the check below then shows that the answer was
    // really written.
    LRESULT answer = 1;
    EXPECT_EQ(FaceFor(button, 0, &answer), QColor(1, 2, 3));
    EXPECT_EQ(answer, LRESULT(CDRF_DODEFAULT));
    EXPECT_EQ(button.GetImageSize(), CSize(0, 0));
    // The button paints itself through its own custom drawing, as its parent sees it.
    const QImage shot = dialogs_test::Shot(&button);
    EXPECT_FALSE(shot.isNull());
}

TEST_F(PNGButtons, TheButtonShowsItsPictureOnScreen) {
    CPNGButton button;
    ASSERT_TRUE(button.Create("Print", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &host, 7,
                              {{CPNGButton::kNormal, IDB_TEST_NORMAL}}));
    const QImage shot = dialogs_test::Shot(&button);
    // Created as 10 x 10, the button has the 40 x 20 of its normal picture by the time it is
    // drawn.
    ASSERT_EQ(shot.size(), QSize(40, 20));
    EXPECT_EQ(shot.pixelColor(20, 10), QColor(200, 0, 0));
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(200, 0, 0));
}

}  // namespace
