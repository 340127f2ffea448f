// The tool bar without a close box: floating, its background colour, and its buttons painted
// from the pictures of a PNG image list (the hot one under the mouse).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CMenu.h"
#include "res/resource.h"
#include "tests/dialogs/DialogsTestSupport.h"
#include "tests/support/QtTestApp.h"
#include "widgets/CNoXToolbar.h"
#include "widgets/PNGImageList.h"

namespace {

// Each test gets a shown frame of 600 x 400 with a tool bar that has no buttons yet; the tests
// load or insert them. The frame is destroyed before the base fixture takes down what it set up.
class NoXToolbar : public dialogs_test::DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
        frame.MoveWindow(0, 0, 600, 400);
        frame.ShowWindow(SW_SHOW);
        ASSERT_TRUE(bar.CreateEx(&frame));
    }
    void TearDown() override {
        frame.DestroyWindow();
        DialogTest::TearDown();
    }
    // Finds the Qt button for a tool bar index through the action at that place. The index must be
    // in range, as at() requires; a widget that is no QToolButton gives null.
    QToolButton* Button(int index) {
        return qobject_cast<QToolButton*>(bar.GetQToolBar()->widgetForAction(bar.GetQToolBar()->actions().at(index)));
    }

    CFrameWnd frame;
    CNoXToolbar bar;
};

// Makes a picture of one colour, 15 pixels high like the images of the lists below. The width is
// the caller's, so that a case can offer one that the list refuses.
std::shared_ptr<QImage> Picture(int width, QColor colour) {
    auto picture = std::make_shared<QImage>(width, 15, QImage::Format_ARGB32);
    picture->fill(colour);
    return picture;
}

TEST_F(NoXToolbar, DraggedOffTheFrameItFloatsWithoutCloseBoxOrSystemMenu) {
    ASSERT_TRUE(bar.LoadToolBar(IDR_ZOOMER_TOOLBAR));
    frame.EnableDocking(CBRS_ALIGN_ANY);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    QToolBar* q = bar.GetQToolBar();
    ASSERT_FALSE(bar.IsFloating());
    // The user's drag: pressed on the handle, moved well below the bar, let go.
    const QPoint handle(6, q->height() / 2);
    // Sends a left-button event at a place in the bar's own coordinates; it has been handled when
    // the call returns. The buttons are those held after the event, which is why the release
    // passes none.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, q->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(q, &e);
    };
    send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    send(QEvent::MouseMove, handle + QPoint(30, 30), Qt::LeftButton);
    send(QEvent::MouseMove, handle + QPoint(300, 300), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, handle + QPoint(300, 300), Qt::NoButton);
    ASSERT_TRUE(bar.IsFloating());
    EXPECT_TRUE(q->isVisible());
    EXPECT_FALSE(bar.GetStyle() & WS_SYSMENU);
    CMenu* menu = bar.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // GetMenuState answers 0xFFFFFFFF for an item that does not exist, so the close command must
    // be gone from the menu, not just greyed.
    EXPECT_EQ(menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
    // Without CustomizeWindowHint Qt may add its default title bar buttons, so this flag has to be
    // there as well as the close hint being absent.
    EXPECT_TRUE(q->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(q->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(NoXToolbar, FromItsResourceItPaintsAsAPlainToolBarAndABackgroundColourFillsIt) {
    CToolBar plain;
    ASSERT_TRUE(plain.CreateEx(&frame));
    ASSERT_TRUE(plain.LoadToolBar(IDR_ZOOMER_TOOLBAR));
    ASSERT_TRUE(bar.LoadToolBar(IDR_ZOOMER_TOOLBAR));
    // A plain tool bar with the same resource is the measure: as long as no background colour is
    // set, each button must match it pixel for pixel.
    for (int i = 0; i < bar.GetToolBarCtrl().GetButtonCount(); ++i) {
        QWidget* other = plain.GetQToolBar()->widgetForAction(plain.GetQToolBar()->actions().at(i));
        EXPECT_EQ(Button(i)->grab().toImage(), other->grab().toImage()) << i;
    }
    bar.SetBackgroundColor(10, 120, 200);
    EXPECT_TRUE(bar.HasBackground());
    const QImage shot = bar.GetQToolBar()->grab().toImage();
    // Behind the buttons, from top to bottom (the style shades a bar a little).
    for (int y : {2, shot.height() / 2, shot.height() - 3}) {
        const QColor c = shot.pixelColor(shot.width() - 3, y);
        // The differences of the three channels are added up; 12 allows, for example, 4 in each
        // for the shading.
        EXPECT_LE(std::abs(c.red() - 10) + std::abs(c.green() - 120) + std::abs(c.blue() - 200), 12) << y;
    }
}

TEST(PNGImageListTest, APictureOneImageWideBecomesAnImageOverBlackWithBlackMasked) {
    // This test has no fixture, so it asks for the Qt application itself.
    tess_test::EnsureQtApp();
    PNGImageList list;
    ASSERT_TRUE(list.Create(16, 15, ILC_COLOR32 | ILC_MASK, 0, 4));
    // Red with alpha 128 over black gives 255 * 128 / 255 = 128, the red expected below. The one
    // black pixel at 2,3 is there for the mask.
    auto picture = Picture(16, QColor(255, 0, 0, 128));
    picture->setPixelColor(2, 3, Qt::black);
    struct Case {
        std::shared_ptr<QImage> picture;
        int index;
    };
    // The cases share one list and run in order. A picture two images wide, an empty one and a
    // null pointer are refused and use up no index, so the blue one gets 1 and the count ends at
    // 2.
    const Case cases[] = {{picture, 0},
                          {Picture(32, Qt::green), -1},
                          {std::make_shared<QImage>(), -1},
                          {nullptr, -1},
                          {Picture(16, Qt::blue), 1}};
    for (const Case& c : cases) EXPECT_EQ(list.Add(c.picture), c.index) << (c.picture ? c.picture->width() : -1);
    EXPECT_EQ(list.GetImageCount(), 2);
    // Compared by address: the list hands back the very picture that was added, with its
    // transparency, beside the blended image it made of it.
    EXPECT_EQ(list.GetBitmap(0), picture.get());
    EXPECT_EQ(list.GetBitmap(2), nullptr);
    EXPECT_EQ(list.GetBitmap(-1), nullptr);
    const QImage image = tess_mfc::ImageListImage(list, 0);
    EXPECT_EQ(qAlpha(image.pixel(2, 3)), 0);  // black: masked
    const QColor over = image.pixelColor(8, 8);
    EXPECT_EQ(over.alpha(), 255);
    EXPECT_NEAR(over.red(), 128, 2);
    EXPECT_EQ(over.green(), 0);
}

TEST_F(NoXToolbar, WithPNGListsEachButtonShowsThePictureOfItsDataScaledTheHotOneFromTheHotList) {
    PNGImageList normal, hot;
    CImageList plainHot;
    // The casts give the braces a single element type, without which the loop's list could not be
    // deduced.
    for (CImageList* l : {static_cast<CImageList*>(&normal), static_cast<CImageList*>(&hot), &plainHot})
        ASSERT_TRUE(l->Create(16, 15, ILC_COLOR32 | ILC_MASK, 0, 4));
    ASSERT_EQ(normal.Add(Picture(16, Qt::red)), 0);
    ASSERT_EQ(normal.Add(Picture(16, Qt::green)), 1);
    ASSERT_EQ(hot.Add(Picture(16, Qt::blue)), 0);
    ASSERT_EQ(hot.Add(Picture(16, Qt::yellow)), 1);
    const DWORD_PTR data[] = {0, 1, 7};  // 7: no such picture
    for (int i = 0; i < 3; ++i) {
        // The data field is what picks the picture: 0 and 1 are in the lists, while 7 lies past
        // their two pictures.
        TBBUTTON b{i, 500 + i, TBSTATE_ENABLED, BTNS_BUTTON, {}, data[i], -1};
        ASSERT_TRUE(bar.GetToolBarCtrl().InsertButton(i, &b));
    }
    bar.GetToolBarCtrl().SetImageList(&normal);
    // The call returns the list it replaces, null here as no hot list was set before.
    EXPECT_EQ(bar.GetToolBarCtrl().SetHotImageList(&hot), nullptr);
    // Button 2 has no picture, so its own background colour is what its cases must show.
    const QColor face = Button(2)->palette().color(Button(2)->backgroundRole());

    struct Case {
        int button;
        bool underMouse;
        CImageList* hotList;
        QColor shown;  // at the middle and at a corner of the button
    };
    const Case cases[] = {
        {0, false, &hot, Qt::red},     {1, false, &hot, Qt::green}, {0, true, &hot, Qt::blue},
        {1, true, &hot, Qt::yellow},   {2, false, &hot, face},      {2, true, &hot, face},
        {0, true, &plainHot, Qt::red},  // a hot list without pictures: the normal one
    };
    for (const Case& c : cases) {
        bar.GetToolBarCtrl().SetHotImageList(c.hotList);
        QToolButton* button = Button(c.button);
        // Qt's mark for a widget under the pointer is set by hand, so the test depends on no real
        // pointer.
        button->setAttribute(Qt::WA_UnderMouse, c.underMouse);
        // The button has to be wider than the 16 pixels of a picture, or the corner check below
        // would not prove that the picture was scaled.
        ASSERT_GT(button->width(), 16);
        const QImage shot = button->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), c.shown) << c.button << c.underMouse;
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), c.shown) << c.button << c.underMouse;
    }
}

}  // namespace
