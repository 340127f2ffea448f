// The image pane headless: tiles asked for and shown (pixels read from the window's backing
// store), the scroll arithmetic, channel commands, zoom limits, the measuring band, the
// temporary hand, inverted drawing that leaves no trace, and closing while a render runs.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "core/ui/PUnit.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/Cursors.h"
#include "platform/mfc/MessageBeep.h"
#include "platform/mfc/SystemMetrics.h"
#include "platform/mfc/VirtualKeys.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/mfc/WindowSurface.h"
#include "platform/win32/win32_messages.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/XDisplay.h"
#include "tests/viewer/window/PatternSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CZoomer.h"
#include "viewer/window/ZCropRect.h"
#include "viewer/window/ZoomerMessages.h"

namespace {

using viewer_test::PatternSource;
using viewer_test::PatternTile;

// Opaque grey around the image. Pixels read from a snapshot get 0xFF000000 ORed in before the
// comparison, so the snapshot's alpha byte does not matter.
constexpr QRgb kGrey = 0xFF707070;

// Matches a recorded call as a whole line, name and arguments together; the tests that know just
// the start of a line use rfind(prefix, 0) instead.
bool Has(const std::vector<std::string>& calls, const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class Pane : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        // The static's initialiser runs once per process, so the resources are registered for the
        // first test and not again for the later ones.
        static const bool registered = (tess_mfc::RegisterResources(&TessalineResources()), true);
        (void)registered;
        manager.AddStatus(&source);
        // The recorder sits on the same manager as the pane, so what the pane broadcasts can be
        // read back from bus.Calls().
        manager.AddStatus(&bus);
        manager.AddStatus(&pane);
        manager.AddRequestor(&pane);
        ASSERT_TRUE(pane.Create(nullptr, CRect(0, 0, 400, 400), 0, WS_VISIBLE, 0));
        pane.SetSource(&source);
        // Throws away beeps left from before the test, so that a later TakeBeeps reports those of
        // the test itself.
        tess_mfc::TakeBeeps();
    }
    void TearDown() override {
        // The hold functions read this flag. It is raised before CloseImage so that a render still
        // held can run on, also when a failed ASSERT left the test before its own release.
        released = true;
        pane.CloseImage();
    }

    bool Open(int width, int height) {
        // The size goes into the source before the pane opens the image, because the opening zoom
        // and view depend on it: 100 x 50 opens at 1, centred.
        source.width = width;
        source.height = height;
        ErrStack errors;
        return pane.OpenImage(&errors, "/tmp/a.qpm");
    }
    // Until nothing is pending and the shown tile is at zoom (any zoom for 0).
    bool Settle(double zoom = 0, bool full = false) {
        // Pumps events until the pane is at rest. No request pending is not enough: a tile message
        // may still be queued and would change the shown tile after the check, so the queue is
        // peeked too, with PM_NOREMOVE to leave the message for the pane. Zooms are compared
        // exactly, which suits values such as 0.25, 1 and 2; for a fit such as 4/3 the callers
        // pass 0.
        const bool done = tess_test::RunEventsUntil(
            [&] {
                ZSubImage* t = pane.GetShownTile();
                MSG queued;
                return t && !pane.HasPendingRequest() && (zoom == 0 || t->m_dZoom == zoom) && (!full || !t->m_bQuick) &&
                       !PeekMessageA(&queued, pane.GetSafeHwnd(), WM_ZOOMER_SUBIMAGE, WM_ZOOMER_SUBIMAGE, PM_NOREMOVE);
            },
            10000);
        // Paints what the last tile invalidated, so that the state read next belongs to a painted
        // pane.
        pane.UpdateWindow();
        if (!done) {
            // On a timeout the failure carries the request's and the shown tile's state; -1 stands
            // for no tile shown. The false result lets the caller's ASSERT_TRUE end the test.
            const CZoomer::Reference r = pane.GetReference();
            ADD_FAILURE() << "still waiting: pending " << pane.HasPendingRequest() << " zoom " << r.zoom << " quick "
                          << r.quick << " renders " << source.Renders().size() << " shown "
                          << (pane.GetShownTile() ? pane.GetShownTile()->m_dZoom : -1.0);
        }
        return done;
    }
    // Shows rect at zoom and waits for its tile.
    bool ShowAt(const RECT& rect, double zoom) {
        // Edges are inclusive image pixels, as in {0, 0, 99, 49} for an image of 100 x 50.
        pane.SetView(rect, zoom);
        return Settle(zoom);
    }
    QImage Pixels() {
        // The backing store may not exist yet just after the window is created, so this waits for
        // one, then forces the pending paint before taking the picture.
        tess_test::RunEventsUntil([&] { return !tess_mfc::WindowPixels(&pane).isNull(); }, 10000);
        pane.UpdateWindow();
        return tess_mfc::WindowPixels(&pane);
    }

    // Declared before source, whose hold function reads it, and therefore destroyed after it. In
    // the same way the manager outlives the source, the recorder and the pane registered with it.
    std::atomic<bool> released{true};
    ZoomerStatusMgr manager;
    PatternSource source;
    viewer_test::RecordingStatus bus;
    CZoomer pane;
};

TEST_F(Pane, ASmallImageOpensAtOneCentredOnGreyQuickFirstThenFull) {
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(Settle(1.0, true));
    // The order of the renders is the point here: the quick one is asked for first, the full one
    // second, with one mask bit set per channel.
    const std::vector<ZSubImageInfo> renders = source.Renders();
    ASSERT_GE(renders.size(), 2u);
    EXPECT_TRUE(renders[0].m_bQuick);
    EXPECT_EQ(renders[0].m_dZoom, 1.0);
    EXPECT_EQ(renders[0].m_nChannelMask, 0xFFFFFFFFu);
    EXPECT_FALSE(renders[1].m_bQuick);

    // Centred: (400 - 100) / 2 = 150 across, (400 - 50) / 2 = 175 down.
    const QImage shot = Pixels();
    struct Probe {
        int x, y;
        QRgb rgb;
    };
    // The pattern stores the column in red and the row in green, with a fixed blue for a
    // full-quality tile. Window pixel (249, 224) is thus image pixel (99, 49), the last one; the
    // grey probes lie one pixel outside each of the four sides and in two corners of the window.
    const Probe probes[] = {{150, 175, qRgb(0, 0, PatternTile::kFullBlue)},
                            {249, 224, qRgb(99, 49, PatternTile::kFullBlue)},
                            {200, 200, qRgb(50, 25, PatternTile::kFullBlue)},
                            {149, 200, kGrey},
                            {250, 200, kGrey},
                            {200, 174, kGrey},
                            {200, 225, kGrey},
                            {0, 0, kGrey},
                            {399, 399, kGrey}};
    for (const Probe& p : probes) EXPECT_EQ(shot.pixel(p.x, p.y) | 0xFF000000, p.rgb) << p.x << "," << p.y;
    EXPECT_TRUE(pane.IsOnImage(CPoint(150, 175)));
    EXPECT_FALSE(pane.IsOnImage(CPoint(149, 175)));
    // 160 - 150 = 10 across and 180 - 175 = 5 down at zoom 1.
    EXPECT_EQ(pane.ClientToImage(CPoint(160, 180)), CPoint(10, 5));
}

TEST_F(Pane, WithoutAnImageThePanePaintsGreyAndAnnouncesNothingShown) {
    // Cleared after SetUp, so the two announcements must come from the paint forced below.
    bus.ClearCalls();
    pane.Invalidate(FALSE);
    const QImage shot = Pixels();
    EXPECT_EQ(shot.pixel(200, 200) | 0xFF000000, kGrey);
    EXPECT_TRUE(Has(bus.Calls(), "OnZoom 0"));
    EXPECT_TRUE(Has(bus.Calls(), "OnViewRect 0 0 0 0"));
}

TEST_F(Pane, ScrollingMovesByScreenLinesAndPagesAndStaysInTheImage) {
    ASSERT_TRUE(Open(4000, 4000));
    ASSERT_TRUE(Settle());
    struct Case {
        double zoom;
        int top;
        UINT code;
        int expectedTop;  // -1: the view ends at the image's bottom
    };
    const Case cases[] = {
        {0.25, 11, SB_LINEUP, 7},  // the last row whose scaled position is one line higher
        {2.0, 11, SB_LINEUP, 10},  // above 1:1 a line is a row
        {0.25, 11, SB_LINEDOWN, 12},   {0.25, 0, SB_LINEUP, 0},  // at the top nothing moves
        {0.25, 11, SB_PAGEUP, 0},                                // at most the remaining range
        {0.25, 3000, SB_PAGEDOWN, -1},
    };
    for (const Case& c : cases) {
        // Rows that fill 400 screen lines: 1600 at 0.25, 200 at 2. The rectangle's bottom is
        // inclusive, hence the - 1 below.
        const int rows = int(400 / c.zoom);
        ASSERT_TRUE(ShowAt({0, c.top, rows - 1, c.top + rows - 1}, c.zoom));
        const CRect before = pane.GetView();
        ASSERT_EQ(before.top, c.top);
        // SendMessage returns after the pane has handled the scroll, so the new view can be read
        // at once without waiting for its tile.
        pane.SendMessage(WM_VSCROLL, c.code);
        const CRect after = pane.GetView();
        if (c.expectedTop >= 0) EXPECT_EQ(after.top, c.expectedTop) << c.zoom << " " << c.top << " " << c.code;
        else EXPECT_EQ(after.bottom, 3999) << c.zoom << " " << c.top << " " << c.code;
        // A scroll moves the view and must not resize it, also where it is stopped by the image's
        // edge.
        EXPECT_EQ(after.Height(), before.Height());
    }
}

TEST_F(Pane, AReadyTileOfAReplacedRequestPostsNothing) {
    // Set before Open, so that the first render finds the hold in place and its request is
    // certainly still pending below.
    released = false;
    source.hold = [this] { return released.load(); };
    ASSERT_TRUE(Open(400, 400));
    ASSERT_TRUE(pane.HasPendingRequest());
    const CZoomer::Reference first = pane.GetReference();
    // Takes the place of the pending request with another rectangle and zoom.
    pane.RequestSubImage(first.image, {0, 0, 99, 99}, 0.5, first.mask, true, false);
    // The key of the first request, as a late render would deliver it. It no longer matches what
    // the pane waits for, so the pane must neither post it nor take the pending request for
    // answered.
    ZSubImageInfo replaced(first.image, first.rect, first.zoom, first.mask, first.quick);
    pane.OnSubImageReady(&replaced, &pane);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, pane.GetSafeHwnd(), WM_ZOOMER_SUBIMAGE, WM_ZOOMER_SUBIMAGE, PM_NOREMOVE));
    EXPECT_TRUE(pane.HasPendingRequest());
    released = true;
    ASSERT_TRUE(Settle(0.5));
    // The tile of the replacing request, its surroundings asked for at full quality next.
    EXPECT_EQ(pane.GetShownTile()->m_rRect.left, 0);
    EXPECT_EQ(pane.GetShownTile()->m_rRect.top, 0);
}

TEST_F(Pane, APostedTileTheCacheLetGoIsAskedForAgain) {
    ASSERT_TRUE(Open(400, 400));
    // The full tile has to be there first; otherwise the follow-up render after the quick one
    // would upset the count taken below.
    ASSERT_TRUE(Settle(0, true));
    const CZoomer::Reference shown = pane.GetReference();
    const size_t renders = source.Renders().size();
    // Asked for at full quality straight away, so this request accounts for one render and not for
    // a quick and a full one.
    pane.RequestSubImage(shown.image, {0, 0, 99, 99}, 2.0, shown.mask, false, false);
    // Waits without pumping events. The tile's message therefore stays in the queue while the
    // cache is emptied, which is the order the test needs.
    source.WaitForThreads(&pane);  // its tile stored and its message queued
    // Renders of replaced requests filled the cache behind it: every tile nobody holds goes.
    while (source.GetCache().EvictOldest()) {}
    ASSERT_TRUE(Settle(2.0));
    EXPECT_EQ(pane.GetShownTile()->m_rRect.left, 0);
    // One render whose tile was evicted before its message was handled, and one more when the
    // message found nothing in the cache.
    EXPECT_EQ(source.Renders().size(), renders + 2);  // rendered again
    Pixels().save(QString::fromStdString(tess_test::ArtefactPath("pane-tile-asked-again")));
}

TEST_F(Pane, ChannelCommandsAndPaletteChangesFlipOneBit) {
    ASSERT_TRUE(Open(4000, 4000));
    ASSERT_TRUE(Settle());
    // Far from the image's borders, so that a widened request has room to grow on both sides.
    ASSERT_TRUE(ShowAt({1000, 1000, 1399, 1399}, 1.0));
    const CZoomer::Reference shown = pane.GetReference();
    bus.ClearCalls();

    // The command: the new flag without a value, then a widened request.
    pane.SendMessage(WM_COMMAND, ID_ZOOMER_CHANNEL_FIRST + 3);
    EXPECT_TRUE(Has(bus.Calls(), "OnChannelValue 3 -2147483648 0"));
    CZoomer::Reference now = pane.GetReference();
    EXPECT_EQ(now.mask, shown.mask & ~(1u << 3));
    EXPECT_TRUE(now.quick);
    const CRect widened = now.rect;
    EXPECT_TRUE(widened.left < shown.rect.left && widened.right > shown.rect.right);

    // The palette: not widened; a flag that matches asks for nothing.
    pane.OnChannelValue(3, 0, 1);
    now = pane.GetReference();
    EXPECT_EQ(now.mask, shown.mask);
    EXPECT_EQ(CRect(now.rect), widened);
    const CZoomer::Reference asked = pane.GetReference();
    // The flag now equals the mask's bit, so the pane's reference has to stay exactly as it was.
    pane.OnChannelValue(3, 0, 1);
    now = pane.GetReference();
    EXPECT_EQ(now.mask, asked.mask);
    EXPECT_EQ(CRect(now.rect), CRect(asked.rect));
}

TEST_F(Pane, ZoomInStopsAtSixteenAndZoomOutAtOnePixel) {
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(Settle());
    struct Case {
        double from, to;
        bool beep;
    };
    // Zooming in doubles up to the limit: 10 would give 20 and is cut to 16. From 16 nothing is
    // left to gain, and the beep tells so.
    const Case cases[] = {{1.0, 2.0, false}, {10.0, 16.0, false}, {16.0, 16.0, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ShowAt({0, 0, 19, 19}, c.from));
        // Beeps from getting to the starting zoom must not count for the step under test.
        tess_mfc::TakeBeeps();
        pane.ZoomIn(CPoint(100, 100));
        ASSERT_TRUE(Settle(c.to));
        EXPECT_EQ(pane.GetShownTile()->m_dZoom, c.to) << c.from;
        EXPECT_EQ(!tess_mfc::TakeBeeps().empty(), c.beep) << c.from;
    }
    // Halving ends with a beep where the 50 rows would take less than one screen pixel.
    ASSERT_TRUE(ShowAt({0, 0, 99, 49}, 1.0));
    tess_mfc::TakeBeeps();
    bool beeped = false;
    // From 1 the zoom halves five times to 1/32, where 50 rows still take 1.56 screen pixels. The
    // sixth call would leave 0.78, so it beeps and keeps the zoom. The bound of 12 ends the loop
    // if no beep comes.
    for (int i = 0; i < 12 && !beeped; ++i) {
        const double zoom = pane.GetShownTile()->m_dZoom;
        pane.ZoomOut(CPoint(200, 200));
        beeped = !tess_mfc::TakeBeeps().empty();
        ASSERT_TRUE(Settle(beeped ? zoom : zoom / 2));
    }
    EXPECT_TRUE(beeped);
    EXPECT_GE(pane.GetShownTile()->m_dZoom * 50, 1.0);
}

// Fitted again after a zoom, the full-quality picture follows the quick one also when the pane
// paints before the quick one comes: the zoomed view's scroll bars go and resize the pane, and
// that resize is the fit's own. The image opens at 1 (no more than its size), so the fit's zoom
// of 4/3 is new to the cache.
TEST_F(Pane, AFitAfterAZoomGetsItsFullPictureThoughThePanePaintsFirst) {
    ASSERT_TRUE(Open(200, 300));
    ASSERT_TRUE(Settle(1.0, true));
    pane.ZoomIn(CPoint(200, 200));
    ASSERT_TRUE(Settle(2.0));
    CRect client;
    pane.GetClientRect(client);
    // At zoom 2 the image is 600 lines high in a window of 400. Without the bar the fit would
    // cause no resize, and the case would not be tested.
    ASSERT_LT(client.Width(), 400) << "zoomed in, the vertical bar should show";

    // Holds the quick render back until the pane has painted, which makes the order of paint and
    // tile certain.
    released = false;
    source.hold = [this] { return released.load(); };
    pane.FitInWindow();
    pane.Invalidate(FALSE);
    pane.UpdateWindow();
    released = true;
    ASSERT_TRUE(Settle(0, true)) << "the fit stayed with its quick picture";
    // The height decides: 400 / 300 is less than 400 / 200. 4/3 has no exact binary value, hence
    // the tolerance and the Settle without a zoom.
    EXPECT_NEAR(pane.GetShownTile()->m_dZoom, 400.0 / 300.0, 1e-9);
    pane.GetClientRect(client);
    EXPECT_EQ(client.Size(), CSize(400, 400)) << "the bars stayed";
    EXPECT_EQ(pane.GetView(), CRect(0, 0, 199, 299));
}

TEST_F(Pane, ZoomingInAtTheEdgeShiftsTheViewIntoTheImage) {
    ASSERT_TRUE(Open(4000, 4000));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ShowAt({3600, 3600, 3999, 3999}, 1.0));
    // The point is image pixel (3980, 3980). About 200 pixels fit at zoom 2, so a view centred
    // there would run some 80 pixels past the last column, 3999.
    pane.ZoomIn(CPoint(380, 380));
    ASSERT_TRUE(Settle(2.0));
    // Half the window's width in image pixels, moved left and up to end at the image's edge.
    const CRect view = pane.GetView();
    EXPECT_EQ(view.right, 3999);
    // The limits are loose because scroll bars and rounding take a few pixels from the view.
    EXPECT_GE(view.bottom, 3990);
    EXPECT_LE(view.bottom, 3999);
    EXPECT_GE(view.Width(), 180);
    EXPECT_EQ(pane.GetShownTile()->m_dZoom, 2.0);
}

TEST_F(Pane, AMeasuringBandSnapsToPixelEdgesAndAtMostThreeRectanglesExist) {
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(Settle());
    // Zoom 4: 400 x 200 scaled pixels, 100 pixels of grey above and below.
    ASSERT_TRUE(ShowAt({0, 0, 99, 49}, 4.0));
    pane.SetMode(ZoomerMode_Measure);
    const int drag = GetSystemMetrics(SM_CXDRAG);
    // From inside pixel (10, 10) to inside pixel (p, p), far enough to pass twice the drag distance.
    const int p = 10 + (2 * drag) / 4 + 2;
    // Takes points in scaled image pixels and adds the 100 lines of grey above the image to get
    // window coordinates.
    auto band = [&](CPoint from, CPoint to) {
        pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y + 100));
        pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y + 100));
        pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y + 100));
    };
    bus.ClearCalls();
    band({41, 42}, {p * 4 + 2, p * 4 + 2});
    // The start rounds down and the end rounds up to pixel edges, so the far corner is p + 1:
    // pixels 10 to 14 give 10 and 15, or 40 and 60 in scaled pixels at zoom 4.
    const std::string expected = "OnSelection 10 10 " + std::to_string(p + 1) + " " + std::to_string(p + 1);
    EXPECT_TRUE(Has(bus.Calls(), expected)) << expected;
    ASSERT_EQ(pane.GetCropCount(), 1);
    EXPECT_EQ(pane.GetCrop(0)->m_rScaled, CRect(40, 40, (p + 1) * 4, (p + 1) * 4));
    EXPECT_EQ(pane.GetSelectedCrop(), 0);

    // Shifted by 30 and 60 image pixels, so that each press lands beside the existing rectangles
    // and begins a new one instead of grabbing an old one.
    band({41 + 120, 42}, {p * 4 + 122, p * 4 + 2});
    band({41 + 240, 42}, {p * 4 + 242, p * 4 + 2});
    ASSERT_EQ(pane.GetCropCount(), 3);
    bus.ClearCalls();
    band({41, 150}, {p * 4 + 2, 190});
    EXPECT_EQ(pane.GetCropCount(), 3);
    // The press beside the rectangles only takes the selection away; no band is announced.
    for (const std::string& call : bus.Calls())
        EXPECT_EQ(call.rfind("OnSelection 10 37", 0), std::string::npos) << call;
}

TEST_F(Pane, ADragBeyondTheEdgeScrollsByItsDistanceAtMostSixAStep) {
    ASSERT_TRUE(Open(4000, 4000));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ShowAt({1000, 1000, 1399, 1399}, 1.0));
    CRect client;
    pane.GetClientRect(client);
    struct Case {
        int x;  // the pointer's column, the window's edges being 0 and client.right
        int step;
    };
    // The step grows with the distance past the edge: 16 pixels give 3, 100 would give more but
    // stop at 6. Its sign is the direction, and on the edge itself nothing moves.
    const Case cases[] = {{client.right + 16, 3}, {client.right + 100, 6}, {-8, -2}, {client.right, 0}};
    for (const Case& c : cases) {
        // The case before has moved the view, so each one starts again from the same place.
        ASSERT_TRUE(ShowAt({1000, 1000, 1399, 1399}, 1.0));
        const CRect before = pane.GetView();
        // A zoom band dragged out of the window starts the scrolling; the timer steps it.
        pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 200));
        // First to the window's border, which makes the press a band, then to the case's column. A
        // negative column is packed as a signed 16-bit word.
        pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x < 0 ? 0 : 399, 200));
        pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x, 200));
        CPoint screen(c.x, 200);
        pane.ClientToScreen(&screen);
        // WM_TIMER carries no position, so the real pointer is put where the last move said it
        // was. Sending the timer message by hand gives exactly one step.
        SetCursorPos(screen.x, screen.y);
        pane.SendMessage(WM_TIMER, CZoomer::kAutoScrollTimer);
        EXPECT_EQ(pane.GetView().left - before.left, c.step) << c.x;
        EXPECT_EQ(pane.GetView().top, before.top) << c.x;
        // The right button cancels the band, so that releasing the left one does not zoom and the
        // next case starts clean.
        pane.SendMessage(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(c.x, 200));
        pane.SendMessage(WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(c.x, 200));
        pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, 200));
    }
}

TEST_F(Pane, AUnitChosenOnTheBusStaysInTheStateBroadcast) {
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(Settle());
    // Called as the bus would call it, standing for a unit chosen in a palette.
    pane.OnUnits(PUnit_Millimeters);
    bus.ClearCalls();
    pane.BroadcastState();
    const std::vector<std::string> calls = bus.Calls();
    EXPECT_TRUE(Has(calls, "OnUnits 3"));
    bool resolution = false;
    // 2.83465 per millimetre is 72 / 25.4, the same density as 72 per inch. The prefix holds unit
    // and value for both directions; what follows it is left open.
    for (const std::string& call : calls)
        resolution = resolution || call.rfind("OnResolution 3 2.83465 3 2.83465", 0) == 0;
    EXPECT_TRUE(resolution);
}

TEST_F(Pane, InvertedDrawingLeavesTheBackingStoreAsItWas) {
    ASSERT_TRUE(Open(100, 50));
    // Waits for the full tile, since one arriving later would change the pixels and spoil the
    // comparisons with this picture.
    ASSERT_TRUE(Settle(1.0, true));
    const QImage before = Pixels();

    // A zoom band cancelled by the right button, its release opening no menu.
    pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(160, 180));
    pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(240, 222));
    // The band has to be visible first, or finding the picture unchanged after the cancel would
    // prove nothing.
    EXPECT_NE(Pixels(), before);
    pane.SendMessage(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(240, 222));
    EXPECT_EQ(Pixels(), before);
    tess_mfc::TakeBeeps();
    pane.SendMessage(WM_RBUTTONUP, MK_LBUTTON, MAKELPARAM(240, 222));
    pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(240, 222));
    // The left button's release after the cancel must not carry out the zoom of the dropped band.
    EXPECT_EQ(pane.GetReference().zoom, 1.0);

    // The zoom animation draws every frame twice.
    pane.AnimateFrame(CRect(150, 175, 250, 225), CRect(0, 0, 400, 400));
    EXPECT_EQ(Pixels(), before);
}

TEST_F(Pane, TheSpaceBarLendsTheHandAndTakesItBack) {
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(pane.GetModeType(), ZoomerMode_Zoom);
    bus.ClearCalls();
    pane.SendMessage(WM_KEYDOWN, VK_SPACE);
    // A repeat must not store the hand as the mode to go back to, or releasing the key would leave
    // the pane panning.
    pane.SendMessage(WM_KEYDOWN, VK_SPACE);  // the key's repeat goes to the hand
    EXPECT_EQ(pane.GetModeType(), ZoomerMode_Pan);
    pane.SendMessage(WM_KEYUP, VK_SPACE);
    EXPECT_EQ(pane.GetModeType(), ZoomerMode_Zoom);
    std::vector<std::string> modes;
    for (const std::string& call : bus.Calls())
        if (call.rfind("OnMode", 0) == 0) modes.push_back(call);
    // Exactly one change to the hand and one back; an announcement for the repeated key would show
    // up here as a third entry.
    EXPECT_EQ(modes, (std::vector<std::string>{"OnMode 3", "OnMode 6"}));
    // Letters pick tools.
    pane.SendMessage(WM_CHAR, 's');
    EXPECT_EQ(pane.GetModeType(), ZoomerMode_Measure);
}

TEST_F(Pane, ClosingDuringARenderWaitsForItAndClearsTheState) {
    released = false;
    source.hold = [this] { return released.load(); };
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(source.HasThreads(&pane));
    // Kept because GetImage returns null after the close. Below it is compared by address and not
    // read through.
    ZImageInfo* image = pane.GetImage();
    bus.ClearCalls();
    pane.CloseImage();
    EXPECT_FALSE(source.HasThreads(&pane));
    EXPECT_EQ(pane.GetImage(), nullptr);
    EXPECT_EQ(pane.GetShownTile(), nullptr);
    EXPECT_EQ(source.Closed(), std::vector<ZImageInfo*>{image});
    EXPECT_TRUE(Has(bus.Calls(), "OnZoom 0"));
    // The condition is never true, so events run for the full time: a tile message left over from
    // the render must not bring a tile back.
    tess_test::RunEventsUntil([] { return false; }, 100);
    EXPECT_EQ(pane.GetShownTile(), nullptr);
}

TEST_F(Pane, AWindowWithoutRoomFitsOnceItHasASize) {
    pane.MoveWindow(0, 0, 0, 0);
    ASSERT_TRUE(Open(100, 50));
    EXPECT_FALSE(pane.GetReference().valid);
    // Without a client area there is no aspect to adjust to, and the rectangle has no height
    // either; its width must come back unchanged.
    RECT r{0, 0, 10, 0};
    pane.AdjustAspect(r);
    EXPECT_EQ(r.right, 10);
    // The resize makes up for the fit that could not be done at opening.
    pane.MoveWindow(0, 0, 400, 400);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(pane.GetShownTile()->m_dZoom, 1.0);
}

TEST_F(Pane, TheShownTileStaysHeldWhenItComesBackFromTheCache) {
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(Settle(1.0, true));
    ZSubImage* shown = pane.GetShownTile();
    // Finding the shown tile and setting it again must leave the count equal. One hold too few
    // would let the cache evict a tile in use; one too many would keep it there after the pane let
    // go.
    const int holds = shown->GetHoldCount();
    ZSubImage* again = source.FindPostedSubImage(*shown);
    ASSERT_EQ(again, shown);
    pane.SetSubImage(again);
    EXPECT_EQ(shown->GetHoldCount(), holds);
    EXPECT_TRUE(shown->IsInUse());
}

// A record that says when it goes.
struct WatchedKey : ZSubImageInfo {
    explicit WatchedKey(bool* gone) : m_gone(gone) {}
    // Overrides the virtual destructor of ZSubImageInfo, so it also runs when the record is
    // deleted through a pointer to the base.
    ~WatchedKey() override { *m_gone = true; }
    bool* m_gone;
};

TEST_F(Pane, TileMessagesStillQueuedGoWithTheWindow) {
    bool gone = false;
    // The queued message owns the record through its LPARAM. No events run before the window goes,
    // so the record has to be deleted by the window's end and not by the message's handler.
    ASSERT_TRUE(pane.PostMessage(WM_ZOOMER_SUBIMAGE, 0, reinterpret_cast<LPARAM>(new WatchedKey(&gone))));
    pane.DestroyWindow();
    EXPECT_TRUE(gone);
}

TEST_F(Pane, TheContextMenuOffersTheToolsAndAtMostThirtyTwoChannels) {
    // More channels than the 32 bits of a mask; the menu is to stop at number 31, counted from 0.
    source.channels = 40;
    ASSERT_TRUE(Open(100, 50));
    ASSERT_TRUE(Settle());
    std::string seen;
    // Set up before the menu opens, because ShowContextMenu may not return until the menu is
    // closed. The menu's text is collected in seen.
    tess_test::ClickPopupItemWhenShown("Measure", &seen);
    pane.ShowContextMenu(CPoint(200, 200));
    tess_test::RunEventsUntil([&] { return pane.GetModeType() == ZoomerMode_Measure; }, 10000);
    EXPECT_EQ(pane.GetModeType(), ZoomerMode_Measure);
    EXPECT_NE(seen.find("Ink 31"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Ink 32"), std::string::npos) << seen;
    EXPECT_NE(seen.find("[x] Zoom"), std::string::npos) << seen;
}

TEST(ZCropRectGrips, MiddleGripsNeedRoomAndDragsKeepTheLeastSize) {
    struct Case {
        int width, height;
        bool middleX, middleY;
    };
    // Grips 0 to 3 are the corners and exist at each size tried. 4 and 6 need a width of 14, 5 and
    // 7 a height of 14; 13 is one short.
    const Case cases[] = {{13, 13, false, false}, {14, 13, true, false}, {13, 14, false, true}, {40, 40, true, true}};
    for (const Case& c : cases) {
        ZCropRect crop(CRect(0, 0, 10, 10), CRect(0, 0, 10, 10), CRect(10, 10, 10 + c.width, 10 + c.height));
        for (int g = 0; g < 4; ++g) EXPECT_TRUE(crop.HasGrip(g));
        EXPECT_EQ(crop.HasGrip(4), c.middleX);
        EXPECT_EQ(crop.HasGrip(6), c.middleX);
        EXPECT_EQ(crop.HasGrip(5), c.middleY);
        EXPECT_EQ(crop.HasGrip(7), c.middleY);
        EXPECT_EQ(crop.HitTest(CPoint(10, 10)), 0);
        // The right edge is exclusive: the point at left + width already lies outside the
        // rectangle and its grips.
        EXPECT_EQ(crop.HitTest(CPoint(10 + c.width, 10)), -1);
    }
    const CRect limits(0, 0, 99, 49);
    ZCropRect crop(CRect(20, 10, 40, 30), CRect(), CRect());
    // Grip 5 moves the right side. Dragged to 5, it stops 3 pixels right of the left side: 20 + 3
    // = 23.
    crop.BeginDrag(5, CPoint(40, 20), limits);
    crop.Drag(CPoint(5, 20));  // the right side far left of the left one
    EXPECT_EQ(crop.m_rImage, CRect(20, 10, 23, 30));
    // Moving keeps the size. The drag asks for 270 to the right, but the right side stops at the
    // limit of 99, so the left one ends at 96.
    crop.BeginDrag(ZCropRect::kInside, CPoint(30, 20), limits);
    crop.Drag(CPoint(300, 20));
    EXPECT_EQ(crop.m_rImage, CRect(96, 10, 99, 30));
}

}  // namespace
