// The viewer as the operator works it, on the ripped file of a page whose halves are two inks
// (cyan above, magenta below) and whose sides differ (1 by 2 inches): it opens fitted, the
// letters switch the tools, the zoom tool's clicks zoom in, out, to 1:1 and back to the fit,
// the wheel does nothing, the hand drags the view and the space bar lends it for a while, the
// palettes show the inks and the place under the pointer, the measuring tool's rectangle its
// size, the origin box moves the zero point; the window is minimised and restored, closed and
// opened again where it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>
#include <QWidget>
#include <cmath>
#include <fstream>
#include <typeinfo>

#include "app/CMainFrame.h"
#include "app/CQueueDoc.h"
#include "app/queue/HFJob.h"
#include "app/queue/HotFolderMgr.h"
#include "jobs/Plugin.h"
#include "platform/mfc/ToolWindow.h"
#include "res/resource.h"
#include "tests/scenarios/Desktop.h"
#include "tests/scenarios/Operator.h"
#include "tests/scenarios/Program.h"
#include "tests/scenarios/Road.h"
#include "tests/scenarios/Sight.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZSubImage.h"
#include "viewer/window/CZoomerFrame.h"
#include "viewer/window/IPClientChanInfo.h"
#include "viewer/window/IPClientCursInfo.h"

namespace scenario {
namespace {

// One inch wide, two high: cyan above, magenta below.
std::string WritePlates(const Program& program) {
    const std::string path = program.Folder() + "/in/plates.ps";
    std::filesystem::create_directories(program.Folder() + "/in");
    std::ofstream(path) << "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 72 144\n"
                           "<< /PageSize [72 144] >> setpagedevice\n"
                           "1 0 0 0 setcmykcolor 0 72 72 72 rectfill\n"
                           "0 1 0 0 setcmykcolor 0 0 72 72 rectfill\nshowpage\n";
    return path;
}

// The zoom that the viewer's title shows ("plates.qpm - 25%"), in per cent; -1 without one.
double TitleZoom(CZoomerFrame* viewer) {
    const std::string title = viewer->GetWidget()->windowTitle().toStdString();
    const size_t dash = title.rfind(" - ");
    return dash == std::string::npos ? -1 : std::atof(title.c_str() + dash + 3);
}

// The active child when it is a viewer, else the last viewer opened, or null.
CZoomerFrame* ActiveViewer(Program& program) {
    if (auto* active = dynamic_cast<CZoomerFrame*>(program.Frame()->MDIGetActive())) return active;
    CZoomerFrame* last = nullptr;
    for (QMdiSubWindow* sub : program.Frame()->GetMdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto* viewer = dynamic_cast<CZoomerFrame*>(CWnd::FromWidget(sub->widget())); viewer && sub->isVisible())
            last = viewer;
    return last;
}

QWidget* Pane(CZoomerFrame* viewer) { return viewer->GetPane().GetWidget(); }

// The client point of an image pixel, for the pointer.
QPoint At(CZoomerFrame* viewer, int x, int y) {
    const CPoint p = viewer->GetPane().ImageToClient(CPoint(x, y));
    return QPoint(p.x, p.y);
}

// The viewer's child window in the main window's client area.
QMdiSubWindow* ChildWindow(CZoomerFrame* viewer) {
    QWidget* sub = viewer->GetWidget();
    while (sub && !qobject_cast<QMdiSubWindow*>(sub)) sub = sub->parentWidget();
    if (!sub) ADD_FAILURE() << "the viewer is no child window";
    return qobject_cast<QMdiSubWindow*>(sub);
}

// A point on the title bar, right of the palettes that the main window puts at the left.
QPoint OnTitle(QMdiSubWindow* sub) {
    return QPoint(sub->width() * 2 / 3, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) / 2);
}

// A click on the viewer's title bar brings it forward with the keyboard's focus.
void ClickTitle(CZoomerFrame* viewer) {
    if (QMdiSubWindow* sub = ChildWindow(viewer)) Click(sub, OnTitle(sub));
}

// The button of the title bar (minimise, restore, close) where the child window draws it: its
// title bar lies inside a frame border (4 pixels in the styles that draw one) and is as high as
// the style's title bar, minimised or not (the buttons' spacing follows that height).
bool ClickTitleButton(QMdiSubWindow* sub, QStyle::SubControl button) {
    for (const int border : {4, 0}) {
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = sub->windowFlags();
        option.titleBarState = int(sub->windowState());
        const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
        option.rect = QRect(border, border, sub->width() - 2 * border, height);
        const QRect place = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, button, sub);
        if (place.isEmpty() || place.right() > sub->width() || place.bottom() > sub->height()) continue;
        return Click(sub, place.center());
    }
    ADD_FAILURE() << "no such button on the title bar of " << Describe(sub);
    return false;
}

// The tool bar's button of a command.
QWidget* ToolButton(CToolBar& bar, UINT command) {
    QToolBar* widget = bar.GetQToolBar();
    const int index = bar.CommandToIndex(command);
    if (!widget || index < 0 || index >= widget->actions().size()) return nullptr;
    return widget->widgetForAction(widget->actions()[index]);
}

bool ShowsTile(CZoomerFrame* viewer) { return viewer->GetPane().GetShownTile() != nullptr; }

// The channel of that name in the channel palette: its value as a share of its range, or -1.
double InkShare(CInfoPaletteWnd* palette, const std::string& ink) {
    auto* channels = palette ? dynamic_cast<IPClientChanInfo*>(palette->GetClient()) : nullptr;
    if (!channels) return -1;
    for (const auto& channel : channels->GetChannels())
        if (channel.m_sName == ink && channel.m_nValue != kZoomerNoPosition)
            return double(channel.m_nValue - channel.m_nMin) / double(channel.m_nMax - channel.m_nMin);
    return -1;
}

// A line of the cursor palette ("X:" and its value).
std::string CursorRow(CInfoPaletteWnd* palette, const std::string& label) {
    auto* cursor = palette ? dynamic_cast<IPClientCursInfo*>(palette->GetClient()) : nullptr;
    if (!cursor) return "(no cursor palette)";
    CSize size;
    for (const auto& row : cursor->Rows(&size))
        if (row.label == label) return row.value;
    return "(no row " + label + ")";
}

// The pointer rests over the pane at local; a window over that place fails.
void Hover(QWidget* pane, QPoint local) {
    const QPoint global = pane->mapToGlobal(local);
    QWidget* under = QApplication::widgetAt(global);
    if (under != pane && !pane->isAncestorOf(under)) ADD_FAILURE() << "over the image lies " << Describe(under);
    QTest::mouseMove(pane, local);
    WaitFor([&] { return QCursor::pos() == global; }, 2000);
    Settle(100);
}

// Waits until the window's place and size have stayed for a while (a tiling goes on as the
// main window lays out its bars).
void Steady(QWidget* window) {
    WaitFor(
        [&] {
            const QRect before = window->geometry();
            Settle(500);
            return window->geometry() == before;
        },
        20000);
}

// The zoom once the viewer has settled on it (its tile shown, none asked for, its title steady).
double SettledZoom(CZoomerFrame* viewer) {
    double zoom = -1;
    WaitFor(
        [&] {
            const double before = TitleZoom(viewer);
            Settle(300);
            zoom = TitleZoom(viewer);
            return ShowsTile(viewer) && !viewer->GetPane().HasPendingRequest() && zoom == before && zoom > 0;
        },
        20000);
    return zoom;
}

// A click with the modifiers held, as the keys are held while clicking.
void ClickWith(QWidget* pane, QPoint local, Qt::KeyboardModifiers modifiers) {
    Click(pane, local, Qt::LeftButton, modifiers);
    Settle(400);  // the zoom's frame animation
}

class Viewer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(OnScreen()) << "needs Xvfb";
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(QueueFile(program, WritePlates(program)));
        ASSERT_TRUE(WaitForIdleQueue(program));
        HotFolderMgr* manager = Manager(program);
        ASSERT_TRUE(manager && manager->GetCompleted()) << "the job was rejected";
        ripped = manager->GetCompleted()->GetPlugin()->GetOutputFiles()->GetPath();
        viewer = Open();
        ASSERT_NE(viewer, nullptr);
    }

    const std::string& Ripped() const { return ripped; }

    // The ripped file opened with Ctrl+O and the file chooser, and its first tile shown.
    CZoomerFrame* Open() {
        program.Script().AnswerChooser({Ripped()});
        Click(program.Window(), QPoint(program.Window()->width() / 2, program.Window()->height() - 40));
        Key(Qt::Key_O, Qt::ControlModifier);
        return Opened();
    }

    // The viewer that a command opened, once its first tile shows.
    CZoomerFrame* Opened() {
        WaitFor([&] { return ActiveViewer(program) != nullptr; }, 10000);
        CZoomerFrame* opened = ActiveViewer(program);
        if (!opened) {
            program.ExpectNoBoxes("opening the viewer");
            ADD_FAILURE() << "no viewer opened";
            return nullptr;
        }
        EXPECT_TRUE(WaitFor([&] { return ShowsTile(opened) && TitleZoom(opened) > 0; }, 30000));
        Settle(200);
        return opened;
    }

    ZImageInfo* Image() { return viewer->GetPane().GetImage(); }
    int Width() { return Image()->GetWidth(); }
    int Height() { return Image()->GetHeight(); }

    Program program;
    std::string ripped;
    CZoomerFrame* viewer = nullptr;
};

TEST_F(Viewer, ZoomPanToolsPalettesMinimiseAndReopenWorkByPointerAndKeys) {
    EXPECT_EQ(viewer->GetFileName().rfind("plates", 0), 0u) << viewer->GetFileName();
    Shoot(program.Window(), "viewer-opened");
    // The queue's window and the viewer side by side, the viewer fitted again to its new size.
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Tile"}));
    Steady(Pane(viewer));
    ClickTitle(viewer);
    Key(Qt::Key_Z);
    ClickWith(Pane(viewer), At(viewer, Width() / 2, Height() / 2), Qt::ControlModifier);
    QWidget* pane = Pane(viewer);
    // Fitted: the whole page shows, its long side (the height) fills the pane.
    const double fit = SettledZoom(viewer);
    ASSERT_GT(Height(), Width()) << "the page's sides";
    EXPECT_NEAR(fit, 100.0 * std::min(double(pane->width()) / Width(), double(pane->height()) / Height()), 3)
        << "the fit for a pane of " << pane->width() << "x" << pane->height();
    const CRect view = viewer->GetPane().GetView();
    EXPECT_EQ(view.Width() + 1, Width());
    EXPECT_EQ(view.Height() + 1, Height());

    // Z: the zoom tool; a click doubles the zoom, Alt halves it, Shift shows 1:1, Ctrl fits.
    EXPECT_EQ(viewer->GetPane().GetModeType(), ZoomerMode_Zoom);
    EXPECT_EQ(program.Frame()->GetImageToolBar().GetCurrentMode(), ZoomerMode_Zoom) << "the tool bar did not follow";
    struct Step {
        Qt::KeyboardModifiers modifiers;
        double zoom;  // per cent; 0: the fit
    } steps[] = {{Qt::NoModifier, 2 * fit}, {Qt::AltModifier, fit}, {Qt::ShiftModifier, 100}, {Qt::ControlModifier, 0}};
    for (const Step& step : steps) {
        ClickWith(pane, At(viewer, Width() / 2, Height() / 4), step.modifiers);
        const double expected = step.zoom ? step.zoom : fit;
        // The title rounds the zoom to a whole per cent.
        EXPECT_TRUE(WaitFor([&] { return std::abs(TitleZoom(viewer) - expected) <= 0.02 * expected + 1; }, 10000))
            << "after a click with modifiers " << step.modifiers << " the zoom is " << TitleZoom(viewer) << "%, not "
            << expected << "%";
    }
    // The wheel is not the viewer's: neither zoom nor view change.
    const CRect fitted = viewer->GetPane().GetView();
    Wheel(pane, At(viewer, Width() / 2, Height() / 2), 120);
    Wheel(pane, At(viewer, Width() / 2, Height() / 2), -240, Qt::ControlModifier);
    Settle(200);
    EXPECT_EQ(viewer->GetPane().GetView(), fitted);
    EXPECT_NEAR(TitleZoom(viewer), fit, 0.5);

    // The hand: zoomed in twice, a drag to the left shows more of the right side.
    ClickWith(pane, At(viewer, Width() / 2, Height() / 2), Qt::NoModifier);
    ClickWith(pane, At(viewer, Width() / 2, Height() / 2), Qt::NoModifier);
    Key(Qt::Key_P);
    EXPECT_EQ(viewer->GetPane().GetModeType(), ZoomerMode_Pan);
    // The view once the zoomed tiles have come, and again once the drag's have.
    EXPECT_NEAR(SettledZoom(viewer), 4 * fit, 0.02 * 4 * fit + 1);
    const CRect before = viewer->GetPane().GetView();
    const QPoint middle = pane->rect().center();
    Drag(pane, middle, middle + QPoint(-40, -30));
    WaitFor([&] { return viewer->GetPane().GetView() != before; }, 5000);
    SettledZoom(viewer);
    const CRect after = viewer->GetPane().GetView();
    EXPECT_GT(after.left, before.left) << "the drag to the left did not move the view right";
    EXPECT_GT(after.top, before.top) << "the drag upwards did not move the view down";
    // The space bar lends the hand to the zoom tool while it is held.
    Key(Qt::Key_Z);
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(viewer->GetPane().GetModeType(), ZoomerMode_Pan);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(viewer->GetPane().GetModeType(), ZoomerMode_Zoom);
    ClickWith(pane, At(viewer, Width() / 2, Height() / 2), Qt::ControlModifier);
    Shoot(program.Window(), "viewer-zoomed");

    // The palettes, shown with the viewer: the inks under the pointer in each half, and its place.
    CInfoPaletteWnd* channels = program.Frame()->GetPalette('C');
    CInfoPaletteWnd* cursor = program.Frame()->GetPalette('R');
    ASSERT_TRUE(channels && cursor) << "the palettes did not open";
    Key(Qt::Key_D);
    EXPECT_EQ(viewer->GetPane().GetModeType(), ZoomerMode_Dropper);
    struct Probe {
        int x, y;  // image pixel
        double cyan, magenta;
    } probes[] = {{Width() / 4, Height() / 4, 1, 0}, {3 * Width() / 4, 3 * Height() / 4, 0, 1}};
    for (const Probe& probe : probes) {
        Hover(pane, At(viewer, probe.x, probe.y));
        EXPECT_NEAR(InkShare(channels, "Cyan"), probe.cyan, 0.02) << "at " << probe.x << "," << probe.y;
        EXPECT_NEAR(InkShare(channels, "Magenta"), probe.magenta, 0.02) << "at " << probe.x << "," << probe.y;
        EXPECT_NEAR(InkShare(channels, "Yellow"), 0, 0.02);
    }
    // The place under the pointer, a quarter inch across and an inch and a half down.
    Shoot(program.Window(), "viewer-palettes");
    Hover(pane, At(viewer, Width() / 4, 3 * Height() / 4));
    EXPECT_EQ(CursorRow(cursor, "").find("inches") != std::string::npos, true) << CursorRow(cursor, "");
    EXPECT_NEAR(std::atof(CursorRow(cursor, "X :").c_str()), 0.25, 0.01) << CursorRow(cursor, "X :");
    EXPECT_NEAR(std::atof(CursorRow(cursor, "Y :").c_str()), 1.5, 0.01) << CursorRow(cursor, "Y :");

    // The measuring tool: a rectangle half the width across (half an inch) and half the height
    // down (an inch).
    Key(Qt::Key_S);
    EXPECT_EQ(viewer->GetPane().GetModeType(), ZoomerMode_Measure);
    Drag(pane, At(viewer, Width() / 4, Height() / 4), At(viewer, 3 * Width() / 4, 3 * Height() / 4));
    Settle(100);
    EXPECT_NEAR(std::atof(CursorRow(cursor, "W :").c_str()), 0.5, 0.02) << CursorRow(cursor, "W :");
    EXPECT_NEAR(std::atof(CursorRow(cursor, "H :").c_str()), 1.0, 0.02) << CursorRow(cursor, "H :");
    Shoot(program.Window(), "viewer-measure");

    program.ExpectNoBoxes("the viewer");
}

// Zoomed in and fitted again by the zoom tool's Ctrl + click, the pane goes on from the quick
// picture of the whole page to the full-quality one. The fit takes the zoomed view's scroll bars
// away, and the pane's resize that follows must not count as the operator moving the view.
TEST_F(Viewer, FittedAgainAfterAZoomItShowsTheFullQualityPicture) {
    // The tiled pane has another size than the one the page opened in, so the fit's zoom is new
    // and its pictures are not in the cache yet.
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Tile"}));
    Steady(Pane(viewer));
    ClickTitle(viewer);
    Key(Qt::Key_Z);
    QWidget* pane = Pane(viewer);
    CZoomer& zoomer = viewer->GetPane();
    ClickWith(pane, At(viewer, Width() / 2, Height() / 2), Qt::NoModifier);
    ClickWith(pane, At(viewer, Width() / 2, Height() / 2), Qt::NoModifier);
    SettledZoom(viewer);
    ASSERT_LT(zoomer.GetView().Height() + 1, Height()) << "zoomed in, the view should be part of the page";

    Click(pane, At(viewer, Width() / 2, Height() / 2), Qt::LeftButton, Qt::ControlModifier);
    // The pane paints before the render thread's quick picture of the fit has come, as a big
    // file's slower render lets it (here the system's request to paint the window again).
    zoomer.Invalidate(FALSE);
    zoomer.UpdateWindow();
    auto fullShown = [&] {
        const ZSubImage* tile = zoomer.GetShownTile();
        return tile && !tile->m_bQuick && !zoomer.HasPendingRequest();
    };
    const bool full = WaitFor(fullShown, 20000);
    Shoot(program.Window(), "viewer-fitted-again");
    ASSERT_TRUE(full) << "the fit after a zoom stayed with its quick picture";
    const double fit = std::min(double(pane->width()) / Width(), double(pane->height()) / Height());
    EXPECT_NEAR(zoomer.GetShownTile()->m_dZoom, fit, 0.01 * fit) << "the full picture is not the fitted one";
    EXPECT_EQ(zoomer.GetView().Width() + 1, Width());
    EXPECT_EQ(zoomer.GetView().Height() + 1, Height());
    program.ExpectNoBoxes("the viewer's fit");
}

// Closed by its title bar's button and opened again, the viewer opens where it was; the place
// is kept for the next start.
TEST_F(Viewer, ClosedAndOpenedAgainItOpensWhereItWas) {
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Tile"}));
    Steady(Pane(viewer));
    QMdiSubWindow* sub = ChildWindow(viewer);
    ASSERT_NE(sub, nullptr);
    const QRect placed = sub->geometry();
    ClickTitle(viewer);
    ASSERT_TRUE(ClickTitleButton(sub, QStyle::SC_TitleBarCloseButton));
    EXPECT_TRUE(WaitFor([&] { return !ActiveViewer(program); }, 5000)) << "the close button left the viewer open";
    CZoomerFrame* again = Open();
    ASSERT_NE(again, nullptr);
    QMdiSubWindow* reopened = ChildWindow(again);
    ASSERT_NE(reopened, nullptr);
    // The queue's window is the active child now: the viewer opens 22 pixels further in with its
    // far corner where it was, as a cascade would place it.
    EXPECT_EQ(reopened->geometry(), QRect(placed.topLeft() + QPoint(22, 22), placed.bottomRight()))
        << "the viewer opened elsewhere than it was closed";
    Shoot(program.Window(), "viewer-reopened");
    program.ExpectNoBoxes("the viewer's window");
    ASSERT_TRUE(program.Exit());
    const std::string state = program.Option("Main.prf", "zoomerWindowState");
    EXPECT_EQ(state.rfind("1,", 0), 0u) << state;
}

// Minimised and restored by its title bar's buttons, the viewer comes back where it was, not
// maximised, and shows its picture.
TEST_F(Viewer, MinimisedAndRestoredItComesBackWhereItWas) {
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Tile"}));
    Steady(Pane(viewer));
    QMdiSubWindow* sub = ChildWindow(viewer);
    ASSERT_NE(sub, nullptr);
    const QRect placed = sub->geometry();
    ASSERT_TRUE(ClickTitleButton(sub, QStyle::SC_TitleBarMinButton));
    ASSERT_TRUE(WaitFor([&] { return sub->isMinimized(); }, 5000)) << "the minimise button did not minimise";
    Shoot(program.Window(), "viewer-minimised");
    ASSERT_TRUE(ClickTitleButton(sub, QStyle::SC_TitleBarNormalButton));
    EXPECT_TRUE(WaitFor([&] { return !sub->isMinimized(); }, 5000)) << "the restore button did not restore";
    Settle(300);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), placed);
    EXPECT_TRUE(ShowsTile(viewer));
}

// Closed while minimised, the viewer opens again with the place and size it had before it was
// minimised (as one closed in place does: cascaded over the queue's window, which is active now).
TEST_F(Viewer, ClosedWhileMinimisedItOpensAgainWithItsSize) {
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Tile"}));
    Steady(Pane(viewer));
    QMdiSubWindow* sub = ChildWindow(viewer);
    ASSERT_NE(sub, nullptr);
    const QRect placed = sub->geometry();
    ASSERT_TRUE(ClickTitleButton(sub, QStyle::SC_TitleBarMinButton));
    ASSERT_TRUE(WaitFor([&] { return sub->isMinimized(); }, 5000));
    ASSERT_TRUE(ClickTitleButton(sub, QStyle::SC_TitleBarCloseButton));
    ASSERT_TRUE(WaitFor([&] { return !ActiveViewer(program); }, 5000));
    CZoomerFrame* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ChildWindow(again)->geometry(), QRect(placed.topLeft() + QPoint(22, 22), placed.bottomRight()))
        << "the viewer closed while minimised opened elsewhere or with another size";
    EXPECT_GT(Pane(again)->height(), 100);
}

// The viewer's Reprint button queues the viewed file, which reaches the printer.
TEST_F(Viewer, ReprintFromTheViewerPrintsTheViewedFile) {
    const size_t before = program.Printer().ReceivedSize();
    QWidget* reprint = ToolButton(program.Frame()->GetImageToolBar(), ID_ZOOMER_REPRINT);
    ASSERT_NE(reprint, nullptr) << "no Reprint button";
    ClickTitle(viewer);
    EXPECT_TRUE(Click(reprint));
    HotFolderMgr* manager = Manager(program);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(WaitFor([&] { return manager->GetPending() || manager->GetRunning(); }, 10000)) << "nothing queued";
    ASSERT_TRUE(WaitForIdleQueue(program));
    EXPECT_GT(program.Printer().ReceivedSize(), before);
}

// The origin box dragged to the middle of the page puts the zero point there. The first start's
// palettes stand over the viewer's corner, so the operator first drags each aside by its caption.
TEST_F(Viewer, TheOriginBoxDraggedToThePageMovesTheZeroPoint) {
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Tile"}));
    Steady(Pane(viewer));
    QWidget* pane = Pane(viewer);
    CInfoPaletteWnd* cursor = program.Frame()->GetPalette('R');
    ASSERT_NE(cursor, nullptr);
    for (char kind : {'I', 'C', 'R'}) {
        CInfoPaletteWnd* palette = program.Frame()->GetPalette(kind);
        ASSERT_NE(palette, nullptr) << kind;
        QWidget* frame = palette->GetWidget();
        const QPoint caption(frame->width() / 3, CToolWnd::kBorder + CToolWnd::kCaption / 2);
        const int aside = pane->mapToGlobal(QPoint(pane->width(), 0)).x() - frame->width() - 4;
        ASSERT_TRUE(Drag(frame, caption, caption + QPoint(aside - frame->x(), 0))) << kind;
        Settle(50);
        EXPECT_GE(frame->x(), aside - 20) << kind << " stayed over the viewer's corner";
    }
    // The origin box: dragged to the middle of the page, the zero point is there.
    QWidget* client = viewer->GetPane().GetWidget()->parentWidget();
    Drag(client, QPoint(10, 10), client->mapFromGlobal(pane->mapToGlobal(At(viewer, Width() / 2, Height() / 2))));
    Settle(100);
    ClickTitle(viewer);
    Key(Qt::Key_D);
    Hover(pane, At(viewer, Width() / 2, Height() / 2));
    EXPECT_NEAR(std::atof(CursorRow(cursor, "X :").c_str()), 0, 0.05) << CursorRow(cursor, "X :");
    EXPECT_NEAR(std::atof(CursorRow(cursor, "Y :").c_str()), 0, 0.05) << CursorRow(cursor, "Y :");
    Shoot(program.Window(), "viewer-origin");
}

// A palette that the Window menu hides and shows again shows the viewer's inks at once.
TEST_F(Viewer, APaletteShownAgainShowsTheInks) {
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Hide Channel Values"}));
    EXPECT_TRUE(WaitFor([&] { return !program.Frame()->GetPalette('C'); }, 5000)) << "Hide left the palette open";
    ASSERT_TRUE(ChooseMenu(program.Window(), {"Window", "Show Channel Values"}));
    ASSERT_TRUE(WaitFor([&] { return program.Frame()->GetPalette('C') != nullptr; }, 5000));
    auto* channels = dynamic_cast<IPClientChanInfo*>(program.Frame()->GetPalette('C')->GetClient());
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->GetChannels().size(), 4u) << "the palette shown again lists no inks";
}

// View > Status Bar switches the bar off and on while a viewer is the active window.
TEST_F(Viewer, TheStatusBarIsSwitchedOffAndOnWithAViewerActive) {
    ClickTitle(viewer);
    QWidget* bar = program.Frame()->StatusBar().GetWidget();
    ASSERT_TRUE(ChooseMenu(program.Window(), {"View", "Status Bar"}));
    EXPECT_TRUE(WaitFor([&] { return !bar->isVisible(); }, 5000));
    ASSERT_TRUE(ChooseMenu(program.Window(), {"View", "Status Bar"}));
    EXPECT_TRUE(WaitFor([&] { return bar->isVisible(); }, 5000));
}

// File > View Last Ripped File opens another viewer on the last ripped file (its command lies
// in the range of the Window menu's window list).
TEST_F(Viewer, ViewLastRippedFileOpensTheLastRippedFile) {
    ASSERT_TRUE(ChooseMenu(program.Window(), {"File", "View Last Ripped File"}));
    CZoomerFrame* second = Opened();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, viewer);
    EXPECT_EQ(second->GetFileName(), viewer->GetFileName());
}

}  // namespace
}  // namespace scenario
