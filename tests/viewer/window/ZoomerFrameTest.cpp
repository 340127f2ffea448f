// The viewer frame and its tool bar headless: titles with the zoom, the cascade of a second
// viewer and the maximised one, the progress box and the error box of a failed render, the
// origin box, closing while a render runs, a frame whose pane or ruler cannot be created, and
// the tool bar's pressed button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/ErrStack.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/WindowStyles.h"
#include "platform/win32/win32_messagebox.h"
#include "res/TessalineResources.h"
#include "res/resource.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/XDisplay.h"
#include "tests/viewer/window/PatternSource.h"
#include "tests/viewer/window/TestFrameHost.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerStatusMgr.h"
#include "viewer/window/CZSToolBar.h"
#include "viewer/window/CZoomerFrame.h"

namespace {

using viewer_test::PatternSource;

// Gives each test a main window, tool bar, pattern source and host of its own. Tests open viewers
// with NewFrame, wait for a tile with Shown, and read what host and boxes recorded.
class Viewer : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        static const bool registered = (tess_mfc::RegisterResources(&TessalineResources()), true);
        (void)registered;
        ASSERT_TRUE(main.LoadFrame(IDR_MAINFRAME));
        main.ShowWindow(SW_SHOW);
        main.MoveWindow(0, 0, 1000, 800);
        app.m_pMainWnd = &main;
        ASSERT_TRUE(toolBar.CreateEx(&main));
        ASSERT_TRUE(toolBar.LoadToolBar(IDR_ZOOMER_TOOLBAR));
        manager.AddStatus(&source);
        manager.AddStatus(&toolBar);
        CZoomerFrame::SetHost(&host);
        // Message boxes are recorded as caption, colon and text and answered with IDOK, so a test
        // does not stop for a user. The callback holds this, so TearDown has to put the previous
        // sink back before the fixture goes.
        previousSink = Win32SetMessageBoxSink([this](HWND, const char* text, const char* caption, unsigned) {
            boxes.push_back(std::string(caption) + ": " + text);
            return IDOK;
        });
    }
    void TearDown() override {
        // Set before the frames are destroyed, because a test that stopped early on an ASSERT may
        // have left it false with source.hold still reading it.
        released = true;
        for (auto& frame : frames)
            if (frame->GetSafeHwnd()) frame->DestroyWindow();
        frames.clear();
        CZoomerFrame::SetHost(nullptr);
        Win32SetMessageBoxSink(previousSink);
        main.DestroyWindow();
    }
    // Creates and activates a frame from the current host.placement, and returns null when
    // LoadFrame fails. The vector owns the frame in both cases; the returned pointer survives
    // later growth of the vector but not frames.clear().
    CZoomerFrame* NewFrame() {
        frames.push_back(std::make_unique<CZoomerFrame>(&source, &manager, &toolBar));
        CZoomerFrame* frame = frames.back().get();
        if (!frame->LoadFrame(IDR_ZOOMER, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, &main)) return nullptr;
        frame->ActivateFrame();
        return frame;
    }
    // Waits until the pane shows a tile at exactly this zoom with no request outstanding; without
    // the second condition a tile from an earlier request could pass.
    bool Shown(CZoomerFrame* frame, double zoom) {
        return tess_test::RunEventsUntil([&] {
            ZSubImage* t = frame->GetPane().GetShownTile();
            return t && t->m_dZoom == zoom && !frame->GetPane().HasPendingRequest();
        });
    }

    std::atomic<bool> released{true};
    CWinApp app{"ViewerTest"};
    CMDIFrameWnd main;
    ZoomerStatusMgr manager;
    PatternSource source;
    CZSToolBar toolBar{&manager};
    viewer_test::TestFrameHost host;
    // Declared after source, manager, toolBar and host, so it is destroyed before them: each frame
    // is constructed with pointers to the first three.
    std::vector<std::unique_ptr<CZoomerFrame>> frames;
    std::vector<std::string> boxes;
    MessageBoxSink previousSink;
};

TEST_F(Viewer, TheTitleIsTheFileNameWithTheZoom) {
    CZoomerFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    ErrStack errors;
    ASSERT_TRUE(frame->OpenFile(&errors, "/tmp/prints/a.qpm"));
    ASSERT_TRUE(Shown(frame, 1.0));
    EXPECT_EQ(frame->GetWindowText(), "a.qpm - 100%");
    // 0.0625 is 6.25 per cent, exactly halfway between two tenths, and has to round up to 6.3,
    // where glibc's printf with %.1f would give 6.2. A whole percentage drops its decimal, and a
    // zoom of 0 leaves the bare file name.
    const std::pair<double, const char*> cases[] = {{0.0625, "a.qpm - 6.3%"}, {0.5, "a.qpm - 50%"}, {0.0, "a.qpm"}};
    for (const auto& [zoom, title] : cases) {
        frame->OnZoom(zoom);
        EXPECT_EQ(frame->GetWindowText(), title) << zoom;
    }
    // The tool bar and the palettes showed with the active frame.
    ASSERT_FALSE(host.toolBar.empty());
    EXPECT_TRUE(host.toolBar.back());
    EXPECT_TRUE(host.palettes.back());
}

TEST_F(Viewer, ASecondViewerCascadesAndAMaximisedOneOpensMaximised) {
    struct Case {
        const char* placement;
        bool beside;     // another viewer is the active child
        bool besideLog;  // the log window's frame is
        QRect geometry;
        bool maximised;
    };
    // The text is a show command followed by left, top, right and bottom, so 10,20,410,420 is 400
    // by 400 at (10, 20). Beside another viewer the top left moves by 22 both ways while the far
    // corner stays: 32 to 410 and 42 to 420 leave 378 by 378. Beside the log frame nothing moves.
    // Command 3, SW_SHOWMAXIMIZED, asks for a maximised frame, whose geometry is not compared.
    const Case cases[] = {{"1,10,20,410,420", false, false, QRect(10, 20, 400, 400), false},
                          {"1,10,20,410,420", true, false, QRect(32, 42, 378, 378), false},
                          {"1,10,20,410,420", true, true, QRect(10, 20, 400, 400), false},
                          {"3,10,20,410,420", false, false, QRect(10, 20, 400, 400), true}};
    for (const Case& c : cases) {
        host.placement = c.placement;
        CZoomerFrame* other = c.beside ? NewFrame() : nullptr;
        host.logFrame = c.besideLog ? other : nullptr;
        host.placement = c.placement;  // the other frame's activation saved its own
        CZoomerFrame* frame = NewFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->MaximizesAtFirstPaint(), c.maximised) << c.placement;
        if (!c.maximised) {
            EXPECT_EQ(frame->GetWidget()->geometry(), c.geometry) << c.placement << " " << c.beside;
        } else {
            frame->Invalidate(FALSE);
            EXPECT_TRUE(tess_test::RunEventsUntil([&] { return frame->GetWidget()->isMaximized(); }, 10000));
        }
        // Each case starts without viewers; a frame left over would be the active child and shift
        // the next one by the cascade.
        for (auto& f : frames) f->DestroyWindow();
        frames.clear();
    }
}

// The point of a sub-window's title-bar button, as its style lays the title bar out.
QPoint TitleBarButton(QMdiSubWindow* sub, QStyle::SubControl button) {
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    // The style uses the window's flags and state to decide which title bar buttons exist and
    // where, so they are set before the button's rectangle is asked for.
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = static_cast<int>(sub->windowState());
    const int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(border, border, sub->width() - 2 * border, height);
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &option, button, sub).center();
}

// Minimising must not replace the remembered rectangle with that of the minimised bar: the text
// stays as it was, and a frame opened afterwards gets the normal position and size.
TEST_F(Viewer, AMinimisedViewerIsRememberedWithItsNormalPlacement) {
    host.placement = "1,10,20,410,420";
    CZoomerFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(frame->GetWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return sub->isVisible(); }));
    const QPoint minimise = TitleBarButton(sub, QStyle::SC_TitleBarMinButton);
    // The title bar finds its button under the pointer as it moves, and presses it.
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The button argument names what changed and the buttons argument what is held after the
        // event, so the move carries neither, the press both and the release the first alone.
        QMouseEvent event(type, minimise, sub->mapToGlobal(minimise),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(sub, &event);
    }
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return sub->isMinimized(); }));
    EXPECT_EQ(host.placement, "1,10,20,410,420");
    frame->DestroyWindow();
    frames.clear();
    CZoomerFrame* next = NewFrame();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetWidget()->geometry(), QRect(10, 20, 400, 400));
    QImage shot = main.GetWidget()->grab().toImage();
    shot.save(QString::fromStdString(tess_test::ArtefactPath("viewer-after-minimised")));
}

TEST_F(Viewer, APlacementTooSmallOrOffTheClientAreaIsIgnored) {
    const QRect area = QRect(QPoint(0, 0), main.GetWidget()->size());
    // In turn an empty rectangle, one 50 wide by 400 high, one right of and below the 1000 by 800
    // main window, and one that ends 500 pixels left of its left edge.
    for (const char* placement : {"1,22,22,22,22", "1,10,20,60,420", "1,5000,4000,5400,4400", "1,-900,10,-500,410"}) {
        host.placement = placement;
        CZoomerFrame* frame = NewFrame();
        ASSERT_NE(frame, nullptr);
        // Where a new window opens: large enough to use, within the main window.
        const QRect got = frame->GetWidget()->geometry();
        EXPECT_GE(std::min(got.width(), got.height()), 200) << placement;
        EXPECT_TRUE(area.contains(got.topLeft())) << placement;
        frame->DestroyWindow();
        frames.clear();
    }
}

TEST_F(Viewer, AFrameWhosePaneOrRulerCannotBeCreatedIsNotCreated) {
    struct Case {
        const char* part;
        std::function<BOOL(CZoomerFrame&)> block;  // makes that window's creation fail
        const char* box;
    };
    // Each block creates the part early as a child of the main window, so when LoadFrame reaches
    // that part its own creation fails. Both rulers lead to the same text.
    const Case cases[] = {
        {"pane", [&](CZoomerFrame& f) { return f.GetPane().Create(&main, CRect(0, 0, 10, 10), 0, WS_CHILD, 0); },
         "Error creating CZoomer window."},
        {"horizontal ruler",
         [&](CZoomerFrame& f) { return f.GetHorizontalRuler().Create(WS_CHILD, CRect(0, 0, 10, 10), &main); },
         "Error creating Ruler windows."},
        {"vertical ruler",
         [&](CZoomerFrame& f) { return f.GetVerticalRuler().Create(WS_CHILD, CRect(0, 0, 10, 10), &main); },
         "Error creating Ruler windows."},
    };
    for (const Case& c : cases) {
        boxes.clear();
        CZoomerFrame frame(&source, &manager, &toolBar);
        ASSERT_TRUE(c.block(frame)) << c.part;  // already there: a second creation fails
        EXPECT_FALSE(frame.LoadFrame(IDR_ZOOMER, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, &main)) << c.part;
        EXPECT_EQ(frame.GetSafeHwnd(), nullptr) << c.part;
        ASSERT_EQ(boxes.size(), 1u) << c.part;
        EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
        ErrStack errors;
        EXPECT_FALSE(frame.OpenFile(&errors, "/tmp/prints/a.qpm")) << c.part;
    }
}

TEST_F(Viewer, AFailedRenderClosesTheProgressBoxAndNamesTheFile) {
    source.failWith = "disk on fire";
    CZoomerFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    ErrStack errors;
    // Opening succeeds although the render will fail: the error arises later and reaches the user
    // as a box while events run.
    ASSERT_TRUE(frame->OpenFile(&errors, "/tmp/prints/b.qpm"));
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0],
              "Viewer Error: An error occurred while generating sub-image for /tmp/prints/b.qpm.:\n   disk on fire");
    EXPECT_EQ(frame->GetPane().GetProgressDialog(), nullptr);
    EXPECT_FALSE(frame->GetPane().HasPendingRequest());
}

TEST_F(Viewer, ARenderUnderWayShowsItsProgressAndClosingWaitsForIt) {
    released = false;
    // released stays false until TearDown, so DestroyWindow has to finish with the render without
    // help from the test.
    source.hold = [this] { return released.load(); };
    CZoomerFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    ErrStack errors;
    ASSERT_TRUE(frame->OpenFile(&errors, "/tmp/prints/c.qpm"));
    // Taken while the frame is open and later compared as an address, not dereferenced, since the
    // source has closed the image by then.
    ZImageInfo* image = frame->GetPane().GetImage();
    frame->DestroyWindow();
    // No events run between DestroyWindow and these checks, so the thread must have ended and the
    // image been closed, exactly once, before it returned.
    EXPECT_FALSE(source.HasThreads(nullptr));
    EXPECT_EQ(source.Closed(), std::vector<ZImageInfo*>{image});
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Viewer, TheOriginBoxStartsTheOriginToolAndTheDragPlacesTheOrigin) {
    CZoomerFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    ErrStack errors;
    ASSERT_TRUE(frame->OpenFile(&errors, "/tmp/prints/d.qpm"));
    ASSERT_TRUE(Shown(frame, 1.0));
    CZoomer& pane = frame->GetPane();
    ASSERT_EQ(pane.GetModeType(), ZoomerMode_Zoom);
    frame->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(pane.GetModeType(), ZoomerMode_SetOrigin);
    // Dragged beyond the pane's edge the origin goes to the image's first pixel; on the image
    // to the pixel under the pointer.
    pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, -5));
    // MAKELPARAM keeps 16 bits of each coordinate, so -5 travels as 65531 and has to be read back
    // as signed; unsigned, it would lie past the opposite edge.
    EXPECT_EQ(pane.GetOrigin(), CPoint(0, 0));
    const CPoint target = pane.ImageToClient(CPoint(30, 20));
    pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target.x, target.y));
    EXPECT_EQ(pane.GetOrigin(), CPoint(30, 20));
    pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(target.x, target.y));
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return pane.GetModeType() == ZoomerMode_Zoom; }, 10000));
}

TEST_F(Viewer, TheToolBarPressesTheButtonOfTheAnnouncedTool) {
    struct Step {
        ZoomerModeType mode;
        UINT pressed;  // 0: none
    };
    // Dragging and SetOrigin have no button of their own, so the one pressed before must come up.
    // Measure appears on both sides of Dragging to show that it is pressed again afterwards.
    const Step steps[] = {{ZoomerMode_Pan, ID_ZOOMER_PAN},         {ZoomerMode_Zoom, ID_ZOOMER_ZOOM},
                          {ZoomerMode_Measure, ID_ZOOMER_MEASURE}, {ZoomerMode_Dragging, 0},
                          {ZoomerMode_Measure, ID_ZOOMER_MEASURE}, {ZoomerMode_SetOrigin, 0}};
    const UINT buttons[] = {ID_ZOOMER_MEASURE, ID_ZOOMER_PAN, ID_ZOOMER_ZOOM, ID_ZOOMER_DROPPER};
    for (const Step& s : steps) {
        toolBar.OnMode(s.mode);
        for (UINT id : buttons)
            EXPECT_EQ(bool(toolBar.GetToolBarCtrl().IsButtonPressed(int(id))), id == s.pressed) << s.mode << " " << id;
    }
    // Activation carries the tool bar's tool into the pane.
    CZoomerFrame* frame = NewFrame();
    ASSERT_NE(frame, nullptr);
    ErrStack errors;
    ASSERT_TRUE(frame->OpenFile(&errors, "/tmp/prints/e.qpm"));
    EXPECT_EQ(toolBar.GetCurrentMode(), ZoomerMode_Zoom);  // opening chose the zoom tool
    // The tool changes while the frame is inactive and its pane was last in zoom mode, so Pan at
    // the end shows that activation adopts the tool bar's current tool.
    frame->Activate(false);
    toolBar.OnMode(ZoomerMode_Pan);
    frame->Activate(true);
    EXPECT_EQ(frame->GetPane().GetModeType(), ZoomerMode_Pan);
}

}  // namespace
