/*
 * Checks on real Qt widgets that a CWnd's placement, position and stacking calls do what their
 * Win32 namesakes do. Each test builds a shown top-level window, drives it or its children with
 * WINDOWPLACEMENT or SetWindowPos, then reads the outcome back through CWnd and from the QWidget
 * itself, so the two views have to agree. The fixture starts the Qt application before a widget is
 * made, and each test finishes by destroying its top-level window.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <memory>

#include "platform/mfc/CWnd.h"
#include "tests/support/QtTestApp.h"

namespace {

// Takes edges, not a size: R(10, 20, 110, 70) is 100 x 50 at (10, 20).
RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class Placements : public testing::Test {
  protected:
    void SetUp() override { tess_test::EnsureQtApp(); }
    // A window of its own, shown at (200, 100), 400 x 300.
    std::unique_ptr<CWnd> TopLevel() {
        auto wnd = std::make_unique<CWnd>();
        // No parent and id 0 make it a top-level window; the widget has to be attached before it
        // can be moved or shown.
        EXPECT_TRUE(wnd->AttachWidget(new QWidget, nullptr, 0));
        wnd->MoveWindow(200, 100, 400, 300);
        wnd->ShowWindow(SW_SHOW);
        return wnd;
    }
};

// What a window's placement says is what it gives back, in each state, and the normal
// rectangle is where it goes when restored.
TEST_F(Placements, APlacementSetIsThePlacementReadInEveryState) {
    // The normal state comes again at the end, so it is also tried on a window that has been
    // maximized and minimized before.
    const UINT states[] = {SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED, SW_SHOWNORMAL};
    auto wnd = TopLevel();
    RECT normal = R(120, 80, 520, 380);
    for (UINT state : states) {
        SCOPED_TRACE(state);
        // Zeroed, so the length checked below can only come from GetWindowPlacement.
        WINDOWPLACEMENT set{};
        ASSERT_TRUE(wnd->GetWindowPlacement(&set));
        EXPECT_EQ(set.length, sizeof(WINDOWPLACEMENT));
        set.showCmd = state;
        set.rcNormalPosition = normal;
        ASSERT_TRUE(wnd->SetWindowPlacement(&set));
        WINDOWPLACEMENT got{};
        ASSERT_TRUE(wnd->GetWindowPlacement(&got));
        EXPECT_EQ(got.showCmd, state);
        EXPECT_TRUE(Same(got.rcNormalPosition, normal));
        EXPECT_EQ(wnd->IsIconic(), state == SW_SHOWMINIMIZED);
        // Restoring must land on the normal rectangle from whichever state was set, and it leaves
        // the window normal for the next round.
        wnd->ShowWindow(SW_RESTORE);
        const RECT& n = normal;
        // QRect wants a size where RECT has edges: (120, 80, 520, 380) in the first round becomes
        // 400 x 300 at (120, 80).
        EXPECT_EQ(wnd->GetWidget()->geometry(), QRect(n.left, n.top, n.right - n.left, n.bottom - n.top));
        // Place and size both change each round, so a rectangle left over from the round before
        // cannot pass: the second is (130, 85, 550, 400), which is 420 x 315.
        normal = R(normal.left + 10, normal.top + 5, normal.right + 30, normal.bottom + 20);
    }
    // Maximized by the program, it keeps the normal rectangle it had.
    WINDOWPLACEMENT before{};
    wnd->GetWindowPlacement(&before);
    wnd->ShowWindow(SW_SHOWMAXIMIZED);
    WINDOWPLACEMENT maximized{};
    wnd->GetWindowPlacement(&maximized);
    EXPECT_EQ(maximized.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(Same(maximized.rcNormalPosition, before.rcNormalPosition));
    wnd->DestroyWindow();
}

TEST_F(Placements, AChildIsPlacedInItsParentAndAWindowOffEveryScreenComesBack) {
    auto parent = TopLevel();
    CWnd child;
    // The Qt parent and the CWnd parent are given separately and have to be the same window.
    ASSERT_TRUE(child.AttachWidget(new QWidget(parent->GetWidget()), parent.get(), 7));
    WINDOWPLACEMENT p{};
    // Filled from the child first, so the fields not set below hold its real values.
    child.GetWindowPlacement(&p);
    p.showCmd = SW_SHOWNORMAL;
    p.rcNormalPosition = R(10, 20, 110, 70);
    ASSERT_TRUE(child.SetWindowPlacement(&p));
    EXPECT_EQ(child.GetWidget()->geometry(), QRect(10, 20, 100, 50));
    // Client points of the child reach the screen through the parent's place (its client area,
    // inside the frame that MoveWindow placed at 200, 100).
    const QPoint client = parent->GetWidget()->geometry().topLeft();
    EXPECT_EQ(parent->GetWidget()->frameGeometry().topLeft(), QPoint(200, 100));
    CPoint at(5, 5);
    child.ClientToScreen(&at);
    // The child's place and the point add up: with no frame around the parent the client area
    // starts at (200, 100) and the result is (215, 125).
    EXPECT_EQ(at, CPoint(client.x() + 10 + 5, client.y() + 20 + 5));

    QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A 400 x 300 rectangle far off every screen. Only its place is corrected, to the top left of
    // the available area, which need not be (0, 0) when a panel takes room there; the size stays.
    p.rcNormalPosition = R(-50000, -50000, -49600, -49700);
    ASSERT_TRUE(parent->SetWindowPlacement(&p));
    WINDOWPLACEMENT back{};
    parent->GetWindowPlacement(&back);
    EXPECT_TRUE(Same(back.rcNormalPosition, R(screen.left(), screen.top(), screen.left() + 400, screen.top() + 300)));
    EXPECT_FALSE(parent->SetWindowPlacement(nullptr));
    parent->DestroyWindow();
}

// SetWindowPos changes only what its flags leave to it; the z order follows the window given.
TEST_F(Placements, SetWindowPosMovesSizesAndStacksAsItsFlagsSay) {
    auto parent = TopLevel();
    CWnd a, b, c;
    for (CWnd* w : {&a, &b, &c}) {
        ASSERT_TRUE(w->AttachWidget(new QWidget(parent->GetWidget()), parent.get(), 1));
        w->MoveWindow(0, 0, 10, 10);
    }
    // The cases run in order on one window, and each starts from what the one before it left.
    struct Case {
        UINT flags;
        QRect expected;
    } cases[] = {
        {SWP_NOZORDER, QRect(10, 20, 30, 40)},
        {SWP_NOZORDER | SWP_NOMOVE, QRect(10, 20, 60, 70)},
        {SWP_NOZORDER | SWP_NOSIZE, QRect(70, 80, 60, 70)},
        {SWP_NOZORDER | SWP_NOSIZE | SWP_NOMOVE, QRect(70, 80, 60, 70)},
    };
    int x = 10, y = 20, cx = 30, cy = 40;
    for (const Case& k : cases) {
        ASSERT_TRUE(a.SetWindowPos(nullptr, x, y, cx, cy, k.flags));
        EXPECT_EQ(a.GetWidget()->geometry(), k.expected) << k.flags;
        // The values go up whether or not the flags use them, so an ignored one would show: the
        // second round passes (40, 50, 60, 70), but SWP_NOMOVE keeps (10, 20) and only the size
        // becomes 60 x 70.
        x += 30, y += 30, cx += 30, cy += 30;
    }
    auto order = [&] {
        std::string out;
        for (QObject* o : parent->GetWidget()->children())
            out += o == a.GetWidget() ? "a" : o == b.GetWidget() ? "b" : o == c.GetWidget() ? "c" : "";
        return out;
    };
    ASSERT_EQ(order(), "abc");  // a child's place in this list is its place from the bottom
    // With both flags the zeros passed for place and size are ignored, and only the stacking
    // changes.
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
    c.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, keep);
    EXPECT_EQ(order(), "cab");
    c.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, keep);
    EXPECT_EQ(order(), "abc");
    c.SetWindowPos(&a, 0, 0, 0, 0, keep);  // after a: just below it
    EXPECT_EQ(order(), "cab");
    // SWP_NOZORDER wins over the window given: c stays at the bottom although wndTop is passed.
    c.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, keep | SWP_NOZORDER);
    EXPECT_EQ(order(), "cab");
    b.SetWindowPos(nullptr, 0, 0, 0, 0, keep | SWP_NOZORDER | SWP_HIDEWINDOW);
    EXPECT_FALSE(b.IsWindowVisible());
    b.SetWindowPos(nullptr, 0, 0, 0, 0, keep | SWP_NOZORDER | SWP_SHOWWINDOW);
    EXPECT_TRUE(b.IsWindowVisible());
    parent->DestroyWindow();
}

}  // namespace
