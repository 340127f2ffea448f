// The viewer on a real X server: a ripped raster file that the RIP job wrote from a corpus
// file with the real libkelv3nt.so, opened in a viewer frame of the main window with its
// rulers and the tool bar. The screenshots (kept under the build tree's test-artefacts folder
// as viewer-*.png) show the plates composited where the pane says each image pixel is, and
// change as the view zooms in, out and pans.
#include <gtest/gtest.h>

#include <QImage>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <array>

#include "tests/support/QPMReference.h"
#include "tests/viewer/window/ViewerScreenFixture.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZSubImage.h"

namespace {

// The screen colour of the inks at a pixel (a set bit shows as 254 of its ink), red first.
std::array<int, 3> PlateColour(const viewer_test::Plates& plates, int x, int y) {
    double ink[4];
    for (int p = 0; p < 4; ++p) ink[p] = plates.At(size_t(p), uint32_t(x), uint32_t(y)) ? 254 : 0;
    const double k = 255 - ink[3];
    return {int((255 - ink[0]) * k / 255), int((255 - ink[1]) * k / 255), int((255 - ink[2]) * k / 255)};
}

class ViewerScreen : public viewer_test::ViewerScreenFixture {
  protected:
    bool Settle(double zoom) {
        CZoomer& pane = frame->GetPane();
        return tess_test::RunEventsUntil(
            [&] {
                ZSubImage* t = pane.GetShownTile();
                return t && t->m_dZoom == zoom && !pane.HasPendingRequest() && !source.HasThreads(nullptr);
            },
            120000);
    }
    QImage Shot(const std::string& name) {
        frame->GetPane().UpdateWindow();
        QImage shot = tess_test::Shoot(main.GetWidget());
        shot.save(QString::fromStdString(tess_test::ArtefactPath(name)));
        return shot;
    }
    // Samples image pixels across the pane's client area and compares the screenshot there
    // with the plates; returns how many samples lay on the image.
    int CheckAgainstPlates(const QImage& shot, const viewer_test::Plates& plates) {
        CZoomer& pane = frame->GetPane();
        const QPoint origin = pane.GetWidget()->mapTo(main.GetWidget(), QPoint(0, 0));
        CRect client;
        pane.GetClientRect(client);
        int checked = 0, wrong = 0;
        for (int y = 3; y < client.bottom - 3; y += 23)
            for (int x = 3; x < client.right - 3; x += 19) {
                if (!pane.IsOnImage(CPoint(x, y))) continue;
                const CPoint image = pane.ClientToImage(CPoint(x, y));
                if (image.x < 0 || image.y < 0 || image.x >= int(plates.width) || image.y >= int(plates.height))
                    continue;
                const std::array<int, 3> want = PlateColour(plates, image.x, image.y);
                const QRgb got = shot.pixel(origin.x() + x, origin.y() + y);
                const int error = std::max(
                    {std::abs(qRed(got) - want[0]), std::abs(qGreen(got) - want[1]), std::abs(qBlue(got) - want[2])});
                ++checked;
                if (error > 2) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << "of " << checked;
        return checked;
    }
};

TEST_F(ViewerScreen, ARippedFileShowsItsPlatesWithRulersAndToolBarAndFollowsZoomAndPan) {
    ASSERT_NO_FATAL_FAILURE(OpenRipped());
    viewer_test::Plates plates;
    ASSERT_TRUE(plates.Read(path));
    ASSERT_EQ(plates.planes.size(), 4u);
    CZoomer& pane = frame->GetPane();
    const double fitted = pane.GetShownTile()->m_dZoom;
    const QImage fit = Shot("viewer-fit");

    // The rulers and the tool bar are there and drawn.
    for (CRuler* ruler :
         {static_cast<CRuler*>(&frame->GetHorizontalRuler()), static_cast<CRuler*>(&frame->GetVerticalRuler())}) {
        EXPECT_TRUE(ruler->GetWidget()->isVisible());
        EXPECT_EQ(ruler->GetUnit(), PUnit_Inches);
        const QPoint at = ruler->GetWidget()->mapTo(main.GetWidget(), QPoint(0, 0));
        const QSize size = ruler->GetWidget()->size();
        int dark = 0;
        for (int i = 0; i < std::max(size.width(), size.height()); i += 1) {
            const QPoint p = ruler->IsHorizontal() ? QPoint(at.x() + i, at.y() + 17) : QPoint(at.x() + 17, at.y() + i);
            if (p.x() < fit.width() && p.y() < fit.height() && qGray(fit.pixel(p)) < 64) ++dark;
        }
        EXPECT_GT(dark, 5) << (ruler->IsHorizontal() ? "horizontal" : "vertical");
    }
    ASSERT_NE(toolBar.GetQToolBar(), nullptr);
    EXPECT_TRUE(toolBar.GetQToolBar()->isVisible());
    EXPECT_EQ(toolBar.GetToolBarCtrl().GetButtonCount(), 4);
    EXPECT_TRUE(toolBar.GetToolBarCtrl().IsButtonPressed(ID_ZOOMER_ZOOM));

    // 1:1 around the middle: every sample agrees with the plates.
    const ZImageInfo* image = pane.GetImage();
    pane.ZoomActualSize(CPoint(image->GetWidth() / 2, image->GetHeight() / 2));
    ASSERT_TRUE(Settle(1.0));
    const QImage actual = Shot("viewer-actual-size");
    EXPECT_GT(CheckAgainstPlates(actual, plates), 100);
    EXPECT_NE(actual, fit);

    // Zoom in, zoom out and a pan with the hand each change the picture as the view says.
    CRect client;
    pane.GetClientRect(client);
    pane.ZoomIn(client.CenterPoint());
    ASSERT_TRUE(Settle(2.0));
    const QImage in = Shot("viewer-zoom-in");
    EXPECT_GT(CheckAgainstPlates(in, plates), 100);
    EXPECT_NE(in, actual);

    pane.ZoomOut(client.CenterPoint());
    ASSERT_TRUE(Settle(1.0));
    const QImage out = Shot("viewer-zoom-out");
    EXPECT_GT(CheckAgainstPlates(out, plates), 100);
    EXPECT_NE(out, in);

    const CRect before = pane.GetView();
    pane.SetMode(ZoomerMode_Pan);
    const CPoint from = client.CenterPoint();
    pane.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    pane.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x - 60, from.y - 40));
    pane.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(from.x - 60, from.y - 40));
    ASSERT_TRUE(Settle(1.0));
    const CRect after = pane.GetView();
    EXPECT_NE(after.TopLeft(), before.TopLeft());
    const QImage panned = Shot("viewer-pan");
    EXPECT_GT(CheckAgainstPlates(panned, plates), 100);
    EXPECT_NE(panned, out);
    EXPECT_LE(fitted, 1.0);
}

}  // namespace
