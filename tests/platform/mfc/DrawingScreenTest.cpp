// On an X server (a private Xvfb without a display): a window that draws shapes, a pattern
// brush, turned text and a stretched DIB section through its paint context, and a rubber band
// drawn over it outside the paint. What the X server shows of the window is read back and must
// be the window's pixels exactly: before the band, with it and after it was drawn again. The
// screen's pictures are written to the build tree's test-artefacts folder (drawing-window.png,
// drawing-rubber-band.png).
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/XDisplay.h"

namespace {

class Scene : public CWnd {
  public:
    int paints = 0;

  protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(240, 240, 230));
        // A checked pattern brush behind an ellipse.
        const unsigned char checks[] = {0xAA, 0, 0x55, 0};
        CBitmap pattern;
        pattern.CreateBitmap(8, 2, 1, 1, checks);
        CBrush brush(&pattern);
        CRect band(10, 10, 110, 60);
        dc.SetTextColor(RGB(0, 0, 160));
        dc.FillRect(&band, &brush);
        CBrush red(RGB(220, 40, 40));
        CBrush* oldBrush = dc.SelectObject(&red);
        dc.Ellipse(30, 20, 90, 55);
        dc.SelectObject(oldBrush);
        // Text turned upwards, as a vertical ruler labels.
        CFont font;
        font.CreateFont(-13, 0, 900, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, FF_SWISS, "DejaVu Sans");
        CFont* oldFont = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(125, 110, "Ruler 10");
        dc.SelectObject(oldFont);
        // A 2 by 2 DIB section stretched to 40 by 40.
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        CBitmap dib;
        dib.Attach(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* oldBitmap = memory.SelectObject(&dib);
        memory.SetPixel(0, 0, RGB(255, 0, 0));
        memory.SetPixel(1, 0, RGB(0, 160, 0));
        memory.SetPixel(0, 1, RGB(0, 0, 255));
        memory.SetPixel(1, 1, RGB(250, 200, 0));
        dc.StretchBlt(10, 70, 40, 40, &memory, 0, 0, 2, 2, SRCCOPY);
        memory.SelectObject(oldBitmap);
        ++paints;
    }
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Scene, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// What the X server holds of the window.
QImage OnScreen(QWidget* widget) {
    tess_test::RunEventsUntil([] { return false; }, 300);
    return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void RubberBand(CWnd* wnd) {
    CClientDC dc(wnd);
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(20, 15, 150, 100);
}

TEST(DrawingOnScreen, WhatTheContextsDrawIsWhatTheServerShows) {
    ASSERT_TRUE(tess_test::EnsureXApp()) << "needs Xvfb";
    ASSERT_TRUE(QFontDatabase::hasFamily("DejaVu Sans")) << "the pinned font (fonts-dejavu-core) is missing";
    Scene scene;
    ASSERT_TRUE(scene.AttachWidget(new QWidget, nullptr, 0));
    scene.GetWidget()->setFixedSize(160, 120);
    scene.ShowWindow(SW_SHOW);
    tess_test::Shoot(scene.GetWidget());
    ASSERT_GT(scene.paints, 0);

    QImage first = OnScreen(scene.GetWidget());
    first.save(QString::fromStdString(tess_test::ArtefactPath("drawing-window")));
    EXPECT_EQ(first, tess_mfc::WindowPixels(&scene));
    EXPECT_EQ(first.pixelColor(60, 37), QColor(220, 40, 40));  // inside the ellipse
    EXPECT_EQ(first.pixelColor(15, 75), QColor(255, 0, 0));    // the stretched section
    EXPECT_EQ(first.pixelColor(45, 105), QColor(250, 200, 0));

    int paints = scene.paints;
    RubberBand(&scene);
    QImage banded = OnScreen(scene.GetWidget());
    banded.save(QString::fromStdString(tess_test::ArtefactPath("drawing-rubber-band")));
    EXPECT_EQ(banded, tess_mfc::WindowPixels(&scene));
    QColor under = first.pixelColor(100, 15), over = banded.pixelColor(100, 15);
    EXPECT_EQ(over, QColor(255 - under.red(), 255 - under.green(), 255 - under.blue()));
    EXPECT_EQ(banded.pixelColor(100, 50), first.pixelColor(100, 50));

    RubberBand(&scene);
    EXPECT_EQ(OnScreen(scene.GetWidget()), first);
    EXPECT_EQ(scene.paints, paints);  // the band never asked for a paint
    scene.DestroyWindow();
}

}  // namespace
