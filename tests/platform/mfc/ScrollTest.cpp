// Scrolling: a window's own scroll bars keep what the window sets and report the user's clicks,
// taking their room from the client area; a scroll view scrolls its drawing over a total size.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/CScrollView.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/SystemMetrics.h"
#include "tests/support/QtTestApp.h"

namespace {

// Writes down its scroll messages and sizes; a line down moves its bar by one.
class ScrollWnd : public CWnd {
  public:
    std::vector<std::string> seen;

  protected:
    void OnVScroll(UINT code, UINT pos, CWnd* bar) {
        seen.push_back("v " + std::to_string(code) + " " + std::to_string(pos) + (bar ? " control" : ""));
        if (code == SB_LINEDOWN) SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + 1);
    }
    void OnSize(UINT, int cx, int cy) { seen.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScrollWnd, CWnd)
ON_WM_VSCROLL()
ON_WM_SIZE()
END_MESSAGE_MAP()

QScrollBar* BarOf(CWnd& wnd, Qt::Orientation orientation) {
    for (auto* bar : wnd.GetWidget()->findChildren<QScrollBar*>())
        if (bar->orientation() == orientation) return bar;
    return nullptr;
}

class Scrolling : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        ASSERT_TRUE(wnd.AttachWidget(new QWidget, nullptr, 0));
        wnd.GetWidget()->resize(200, 100);
        wnd.GetWidget()->show();
        wnd.seen.clear();
        extent = GetSystemMetrics(SM_CXVSCROLL);
    }
    ScrollWnd wnd;
    int extent = 0;
};

TEST_F(Scrolling, ABarKeepsItsRangePageAndPositionAndTakesRoomFromTheClientArea) {
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    ASSERT_TRUE(wnd.SetScrollInfo(SB_VERT, &info));
    SCROLLINFO back{sizeof back, 0, -1, -1, 0, -1, -1};
    ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &back));
    EXPECT_EQ(back.nMin, 0);
    EXPECT_EQ(back.nMax, 99);
    EXPECT_EQ(back.nPage, 10u);
    EXPECT_EQ(back.nPos, 90);  // the last page starts at 90
    EXPECT_EQ(wnd.GetScrollLimit(SB_VERT), 90);
    CRect client;
    wnd.GetClientRect(client);
    EXPECT_EQ(client, CRect(0, 0, 200 - extent, 100));
    EXPECT_EQ(wnd.seen, std::vector<std::string>{"size " + std::to_string(200 - extent) + "x100"});
    QScrollBar* bar = BarOf(wnd, Qt::Vertical);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(200 - extent, 0, extent, 100));

    // A range that fits takes the bar away, or greys it when the window asks it to stay.
    SCROLLINFO fits{sizeof fits, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    wnd.SetScrollInfo(SB_VERT, &fits);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 0);
    wnd.GetClientRect(client);
    EXPECT_EQ(client.Width(), 200);
    fits.fMask |= SIF_DISABLENOSCROLL;
    wnd.SetScrollInfo(SB_VERT, &fits);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isEnabled());
}

// The system's bar does not move by itself: the window hears the click and moves it.
TEST_F(Scrolling, TheUsersClicksAndDragsReachTheWindowWhichMovesTheBar) {
    wnd.SetScrollRange(SB_VERT, 0, 99);
    wnd.SetScrollPos(SB_VERT, 10);
    wnd.seen.clear();
    QScrollBar* bar = BarOf(wnd, Qt::Vertical);
    ASSERT_NE(bar, nullptr);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 11);  // the line down moved it, the page down did not
    EXPECT_EQ(bar->value(), 11);
    bar->setSliderDown(true);
    bar->setSliderPosition(40);
    SCROLLINFO track{sizeof track, 0, 0, 0, 0, 0, 0};
    wnd.GetScrollInfo(SB_VERT, &track, SIF_TRACKPOS | SIF_POS);
    EXPECT_EQ(track.nTrackPos, 40);
    EXPECT_EQ(track.nPos, 11);
    bar->setSliderDown(false);
    std::vector<std::string> expected = {"v 1 0",  "v 8 0",  "v 3 0", "v 8 0",  // line down, page down, each ended
                                         "v 5 40", "v 4 40", "v 8 0"};          // track, thumb position, end
    EXPECT_EQ(wnd.seen, expected);
    EXPECT_EQ(bar->value(), 11);  // the window did not take the drag
}

TEST_F(Scrolling, ScrollingTheWindowMovesItsChildrenButNotItsBars) {
    CWnd child;
    ASSERT_TRUE(child.AttachWidget(new QWidget(wnd.GetWidget()), &wnd, 5));
    child.GetWidget()->setGeometry(30, 40, 20, 20);
    wnd.SetScrollRange(SB_VERT, 0, 500);
    QRect barBefore = BarOf(wnd, Qt::Vertical)->geometry();
    wnd.ScrollWindow(-5, -12);
    EXPECT_EQ(child.GetWidget()->pos(), QPoint(25, 28));
    EXPECT_EQ(BarOf(wnd, Qt::Vertical)->geometry(), barBefore);
    CRect only(0, 0, 10, 10);
    wnd.ScrollWindow(0, 5, &only);  // a rectangle: the children stay
    EXPECT_EQ(child.GetWidget()->pos(), QPoint(25, 28));
}

// Draws a red pixel at (310, 210) of its 1000 x 800 view.
class MarkView : public CScrollView {
  public:
    void OnDraw(CDC* dc) override {
        QPainter* painter = dc->GetPainter();
        painter->fillRect(QRect(-100000, -100000, 200000, 200000), Qt::white);
        painter->fillRect(QRect(310, 210, 1, 1), Qt::red);
    }
};

class ScrollViews : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        ASSERT_TRUE(host.AttachWidget(new QWidget, nullptr, 0));
        host.GetWidget()->resize(200, 100);
        host.GetWidget()->show();
        view = new MarkView;  // deletes itself with its window
        ASSERT_TRUE(view->Create(&host, 1, nullptr));
        ASSERT_TRUE(tess_test::RunEventsUntil([&] { return view->GetWidget()->width() == 200; }));
        view->SetScrollSizes(MM_TEXT, CSize(1000, 800));
        extent = GetSystemMetrics(SM_CXVSCROLL);
    }
    void TearDown() override { view->DestroyWindow(); }
    CWnd host;
    MarkView* view = nullptr;
    int extent = 0;
};

TEST_F(ScrollViews, BarsCoverTheTotalSizeAndPositionsStayWithinIt) {
    EXPECT_EQ(view->GetScrollLimit(SB_HORZ), 1000 - (200 - extent));
    EXPECT_EQ(view->GetScrollLimit(SB_VERT), 800 - (100 - extent));
    view->ScrollToPosition(CPoint(300, 200));
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(300, 200));
    view->ScrollToPosition(CPoint(5000, -5));
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(view->GetScrollLimit(SB_HORZ), 0));
    // A page down from the bar moves a tenth of the total; at the top a line up cannot move.
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 80);
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_FALSE(view->OnScroll(MAKEWORD(0xFF, SB_LINEUP), 0, FALSE));
    EXPECT_TRUE(view->OnScroll(MAKEWORD(0xFF, SB_LINEDOWN), 0, FALSE));
    EXPECT_EQ(view->GetDeviceScrollPosition().y, 0);  // asked only
    // A total that fits takes the bars away and the position back to the start.
    view->ScrollToPosition(CPoint(100, 100));
    view->SetScrollSizes(MM_TEXT, CSize(150, 60));
    EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(0, 0));
    CRect client;
    view->GetClientRect(client);
    EXPECT_EQ(client, CRect(0, 0, 200, 100));
}

TEST_F(ScrollViews, TheDrawingMovesWithTheScrollPosition) {
    view->ScrollToPosition(CPoint(300, 200));
    QImage shot = view->GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(11, 10), QColor(Qt::white));
}

}  // namespace
