/*
 * Checks how info palettes keep a stored position on the screen, snap to each other and to the
 * main area, and react to being closed. The span tests call static arithmetic without a window;
 * the others open palettes through the fixture and send them mouse and system messages. Each
 * palette works with a text buffer owned by the test, which can be filled before opening to stand
 * for a saved state and read later to see what was written back. Positions are compared in screen
 * coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/RecordingStatus.h"
#include "tests/viewer/window/PaletteFixture.h"
#include "viewer/window/IPClientCursInfo.h"

namespace viewer_test {

// The entry routes WM_SYSCOMMAND to OnSysCommand; without it m_commands would stay empty. The
// class is declared in a header, so the map is defined once, here.
BEGIN_MESSAGE_MAP(PaletteMainWnd, CWnd)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

namespace {

// A span that is moved comes out one longer than its difference: -50 to 30 is 80 long and becomes
// 0 to 81, and 1200 to 1300 on a 1280 screen becomes 1280 - 100 - 1 = 1179 to 1280. A span of the
// wrong length keeps its start, so 100 to 1100 ends at 100 + 700 = 800.
TEST(InfoPaletteSpan, StoredSpansAreKeptOnTheScreen) {
    struct Case {
        int start, end, screen;
        int wantStart, wantEnd;
        bool changed;
    } cases[] = {
        {-50, 30, 1280, 0, 81, true},          // off the left edge
        {100, 200, 1024, 100, 200, false},     // inside
        {100, 1100, 1280, 100, 800, true},     // longer than 700
        {100, 105, 1280, 100, 115, true},      // shorter than 15
        {1200, 1300, 1280, 1179, 1280, true},  // past the right edge
    };
    for (const Case& c : cases) {
        // CorrectSpan changes both ends in place, so each case passes copies and keeps its input
        // for the failure text.
        int start = c.start, end = c.end;
        EXPECT_EQ(CInfoPaletteWnd::CorrectSpan(start, end, c.screen), c.changed) << c.start << "," << c.end;
        EXPECT_EQ(start, c.wantStart) << c.start << "," << c.end;
        EXPECT_EQ(end, c.wantEnd) << c.start << "," << c.end;
    }
}

// The shared length is the smaller end minus the larger start: 0 to 100 against 91 to 200 gives
// 100 - 91 = 9, one short of counting.
TEST(InfoPaletteSpan, OverlapsOfNinePixelsOrLessDoNotCount) {
    struct Case {
        int s, t, d, e;
        bool overlap;
    } cases[] = {
        {0, 100, 91, 200, false},   // 9 shared
        {0, 100, 90, 200, true},    // 10 shared
        {0, 100, 100, 200, false},  // touching
        {0, 100, 20, 80, true},     // the frame holds the target
        {20, 80, 0, 100, true},     // the target holds the frame
        {0, 100, 200, 300, false},  // apart
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInfoPaletteWnd::SpansOverlap(c.s, c.t, c.d, c.e), c.overlap) << c.s << "," << c.t << " " << c.d;
}

class InfoPaletteWndTest : public PaletteFixture {
  protected:
    // A caption drag: pressed at from, released at to (screen points), moving there first.
    static void Drag(CInfoPaletteWnd* p, CPoint from, CPoint to) {
        // The non-client press carries screen coordinates, while the move and the release carry
        // client ones, hence the conversion in between.
        p->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(from.x, from.y));
        CPoint at = to;
        p->ScreenToClient(&at);
        p->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        p->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    void Close(CInfoPaletteWnd* p, LPARAM point) {
        // A closed palette deletes itself, so it leaves the list first; otherwise TearDown would
        // call through a dangling pointer. The palette must have come from Open, since erasing the
        // end iterator is undefined.
        m_palettes.erase(std::find(m_palettes.begin(), m_palettes.end(), p));
        p->SendMessage(WM_SYSCOMMAND, SC_CLOSE, point);
    }
    static void MoveTo(CWnd* p, int x, int y) {
        CRect r = WindowRect(p);
        p->MoveWindow(x, y, r.Width(), r.Height());
    }

    // Palettes write to these buffers while they are open, so they are fixture members that
    // outlive TearDown, not locals of a test.
    char m_stateC[CInfoPaletteWnd::kStateTextSize] = "";
    char m_stateR[CInfoPaletteWnd::kStateTextSize] = "";
};

TEST_F(InfoPaletteWndTest, AnEmptyStateOpensAtTheMainClientOrigin) {
    CInfoPaletteWnd* p = Open<IPClientCursInfo>('R', m_stateR);
    CPoint origin(0, 0);
    m_main.ClientToScreen(&origin);
    EXPECT_EQ(WindowRect(p).TopLeft(), origin);
    EXPECT_EQ(p->GetWindowText(), "Measure");
}

TEST_F(InfoPaletteWndTest, AStoredStateOffTheScreenDropsItsSideAttachments) {
    // The fields are the shown flag, the palette's letter, left, top, right, bottom and four
    // attachments, where M is the main window. Only the horizontal span needs correcting, so only
    // the left and right attachments are lost.
    std::strcpy(m_stateR, "1,R,-50,100,30,200,M,M,M,M");
    CInfoPaletteWnd* p = Open<IPClientCursInfo>('R', m_stateR);
    EXPECT_EQ(WindowRect(p).left, 0);
    EXPECT_EQ(WindowRect(p).top, 100);
    p->ResolveAttachments();
    EXPECT_EQ(p->GetAttachment(CInfoPaletteWnd::kLeft), nullptr);
    EXPECT_EQ(p->GetAttachment(CInfoPaletteWnd::kRight), nullptr);
    EXPECT_EQ(p->GetAttachment(CInfoPaletteWnd::kTop), &m_main);
    EXPECT_EQ(p->GetAttachment(CInfoPaletteWnd::kBottom), &m_main);
}

TEST_F(InfoPaletteWndTest, ADraggedPaletteSnapsBelowAnotherFollowsItAndForgetsItWhenItIsDragged) {
    CInfoPaletteWnd* c = Open<IPClientCursInfo>('C', m_stateC);
    CInfoPaletteWnd* r = Open<IPClientCursInfo>('R', m_stateR);
    MoveTo(c, 300, 200);
    MoveTo(r, 500, 400);
    const CRect cr = WindowRect(c);
    // The same left edge as C, the top edge 7 pixels below C's bottom.
    const CPoint grip(WindowRect(r).left + 20, WindowRect(r).top + 5);
    // The grip keeps its offset of (20, 5) inside the window, so this point would put R's top at
    // C's bottom + 7; snapping pulls it to + 1.
    Drag(r, grip, CPoint(cr.left + 20, cr.bottom + 7 + 5));
    EXPECT_EQ(WindowRect(r).top, cr.bottom + 1);
    EXPECT_EQ(WindowRect(r).left, cr.left);
    EXPECT_EQ(r->GetAttachment(CInfoPaletteWnd::kTop), c);
    EXPECT_EQ(r->GetAttachment(CInfoPaletteWnd::kLeft), nullptr);
    CRect rr = WindowRect(r);
    // In the attachment fields 0 means none; the second one is the top edge, here naming C.
    EXPECT_EQ(std::string(m_stateR), "1,R," + std::to_string(rr.left) + "," + std::to_string(rr.top) + "," +
                                         std::to_string(rr.right) + "," + std::to_string(rr.bottom) + ",0,C,0,0");

    // C grows: R follows.
    c->SetClientSize(100, 60);
    EXPECT_EQ(WindowRect(r).top, WindowRect(c).bottom + 1);
    // C is dragged: R lets go.
    const CPoint cGrip(WindowRect(c).left + 20, WindowRect(c).top + 5);
    // The drag is written out instead of using Drag because the attachment must already be gone
    // after the move, before the button is released.
    c->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cGrip.x, cGrip.y));
    CPoint away(cGrip.x, cGrip.y - 100);
    c->ScreenToClient(&away);
    c->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(away.x, away.y));
    EXPECT_EQ(r->GetAttachment(CInfoPaletteWnd::kTop), nullptr);
    c->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
}

TEST_F(InfoPaletteWndTest, AnEdgeNearTheMainAreaGoesOnePixelInside) {
    CInfoPaletteWnd* r = Open<IPClientCursInfo>('R', m_stateR);
    MoveTo(r, 300, 300);
    CRect area;
    m_main.GetClientRect(area);
    m_main.ClientToScreen(area);
    const CPoint grip(WindowRect(r).left + 20, WindowRect(r).top + 5);
    // Without snapping the left edge would land at area.left + 6; it must end at + 1 instead.
    Drag(r, grip, CPoint(area.left + 6 + 20, 300 + 5));
    EXPECT_EQ(WindowRect(r).left, area.left + 1);
    EXPECT_EQ(r->GetAttachment(CInfoPaletteWnd::kLeft), &m_main);
}

TEST_F(InfoPaletteWndTest, APaletteOverlappingByNinePixelsDoesNotSnap) {
    CInfoPaletteWnd* c = Open<IPClientCursInfo>('C', m_stateC);
    CInfoPaletteWnd* r = Open<IPClientCursInfo>('R', m_stateR);
    MoveTo(c, 300, 200);
    MoveTo(r, 500, 400);
    const CRect cr = WindowRect(c), rr = WindowRect(r);
    // R's right edge 9 pixels over C's left edge, its top 5 below C's bottom.
    const CPoint grip(rr.left + 20, rr.top + 5);
    // R's right edge becomes cr.left + 9. The vertical gap of 5 is closer than the 7 that snaps in
    // the test above, so the short overlap alone must prevent it.
    const int left = cr.left - rr.Width() + 9;
    Drag(r, grip, CPoint(left + 20, cr.bottom + 5 + 5));
    EXPECT_EQ(WindowRect(r).top, cr.bottom + 5);
    EXPECT_EQ(r->GetAttachment(CInfoPaletteWnd::kTop), nullptr);
}

TEST_F(InfoPaletteWndTest, AMouseCloseWritesHiddenAndTellsTheBus) {
    RecordingStatus listener(&m_manager);
    m_manager.AddStatus(&listener);
    CInfoPaletteWnd* r = Open<IPClientCursInfo>('R', m_stateR);
    CRect rr = WindowRect(r);
    // A point in lParam marks a mouse close. The palette is gone afterwards, so only the buffer
    // and the listener are examined.
    Close(r, MAKELPARAM(rr.right - 5, rr.top + 5));
    EXPECT_EQ(m_stateR[0], '0');
    EXPECT_EQ(m_stateR[2], 'R');
    const auto calls = listener.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OnPaletteClosed 1"), calls.end());
    EXPECT_TRUE(m_main.m_commands.empty());
}

TEST_F(InfoPaletteWndTest, AKeyboardCloseReachesTheMainWindow) {
    CInfoPaletteWnd* r = Open<IPClientCursInfo>('R', m_stateR);
    // An lParam of 0 stands for the keyboard. The palette survives this, so it is sent directly
    // and stays listed for TearDown.
    r->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(tess_test::RunEventsUntil([&] { return !m_main.m_commands.empty(); }));
    EXPECT_EQ(m_main.m_commands, std::vector<UINT>{SC_CLOSE});
    EXPECT_TRUE(r->GetSafeHwnd());
    EXPECT_NE(m_stateR[0], '0');
}

TEST_F(InfoPaletteWndTest, RestoredPalettesAttachToEachOtherByLetter) {
    CInfoPaletteWnd* c = Open<IPClientCursInfo>('C', m_stateC);
    MoveTo(c, 300, 200);
    const CRect cr = WindowRect(c);
    std::string stored = "1,R," + std::to_string(cr.left) + ",400," + std::to_string(cr.right) + ",480,0,C,0,0";
    // The buffer must be filled before Open, which restores the position from it.
    std::strcpy(m_stateR, stored.c_str());
    CInfoPaletteWnd* r = Open<IPClientCursInfo>('R', m_stateR);
    // C is already open, so its letter can be matched; R's top then moves from the stored 400 to
    // just below C.
    r->ResolveAttachments();
    EXPECT_EQ(r->GetAttachment(CInfoPaletteWnd::kTop), c);
    EXPECT_EQ(WindowRect(r).top, cr.bottom + 1);
}

}  // namespace
}  // namespace viewer_test
