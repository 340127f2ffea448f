/*
 * Checks drawing by reading pixels back, both from the window's stored picture and from a grab of
 * its widget. Small window classes paint known colours and count their paints, which lets a test
 * tell a real repaint from pixels that were drawn directly, moved or left alone. Further tests
 * cover the screen's overlay, bitmaps loaded from resources and files, and the link between
 * wrapper objects and their handles. The fixture registers the drawing resources before each test
 * and removes them afterwards.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <vector>

#include "platform/mfc/BitmapResources.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"
#include "platform/mfc/ResourceTables.h"
#include "platform/win32/win32_errors.h"
#include "tests/platform/mfc/DrawingTest.h"
#include "tests/support/QtTestApp.h"
#include "tests/support/TempDir.h"

const tess_mfc::ResourceTables& DrawingTestResources();

namespace {

// Fills its client area in one colour with a black diagonal, counting its paints.
class Painted : public CWnd {
  public:
    COLORREF colour = RGB(200, 30, 40);
    int paints = 0;
    // The update rectangle of the latest paint, kept because the paint context that holds it is
    // gone when OnPaint returns.
    RECT lastPaint{};

  protected:
    // Draws the full client area whatever was invalidated and relies on the paint context to clip.
    // That is how a partial paint shows: pixels outside the update area keep their old colour. At
    // 60 x 40 the diagonal drops 2 pixels for every 3 across, so it passes (15, 10) and (30, 20).
    void OnPaint() {
        CPaintDC dc(this);
        lastPaint = dc.m_ps.rcPaint;
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, colour);
        dc.MoveTo(0, 0);
        dc.LineTo(r.right, r.bottom);
        ++paints;
    }
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Painted, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

// Lets its label paint itself, then marks a corner.
class MarkedLabel : public CWnd {
  public:
    int paints = 0;

  protected:
    void OnPaint() {
        // Must come before the paint context: the label draws its own look first and the mark goes
        // on top. In the other order the label would paint over the mark.
        Default();
        CPaintDC dc(this);
        dc.SetPixel(1, 1, RGB(255, 0, 255));
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MarkedLabel, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class Drawing : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        tess_mfc::RegisterResources(&DrawingTestResources());
    }
    void TearDown() override { tess_mfc::UnregisterResources(&DrawingTestResources()); }

    // A shown window of 60 x 40 that has painted once.
    void Show(Painted& wnd) {
        ASSERT_TRUE(wnd.AttachWidget(new QWidget, nullptr, 0));
        wnd.GetWidget()->resize(60, 40);
        wnd.ShowWindow(SW_SHOW);
        // Waits for the first paint, so tests that go on to count start from a painted window.
        ASSERT_TRUE(tess_test::RunEventsUntil([&] { return wnd.paints > 0; }));
    }

    // Converts to a fixed format so that whole pictures can be compared with those from
    // WindowPixels.
    static QImage Shot(CWnd& wnd) { return wnd.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST_F(Drawing, PaintHandlersDrawIntoTheWindowsPixels) {
    Painted wnd;
    Show(wnd);
    QImage shot = Shot(wnd);
    EXPECT_EQ(shot.pixelColor(40, 5), QColor(200, 30, 40));
    EXPECT_EQ(shot.pixelColor(15, 10), QColor(0, 0, 0));  // on the diagonal
    QImage pixels = tess_mfc::WindowPixels(&wnd);
    ASSERT_EQ(pixels.size(), QSize(60, 40));
    EXPECT_EQ(pixels.pixelColor(40, 5), QColor(200, 30, 40));
    EXPECT_EQ(pixels, shot);
    wnd.DestroyWindow();
}

// A mark drawn with a client context shows at once, without a paint, and goes again exactly.
TEST_F(Drawing, ClientContextsDrawOutsideThePaintAndInvertExactly) {
    Painted wnd;
    Show(wnd);
    QImage before = Shot(wnd);
    int paints = wnd.paints;
    // The context lives only for one call, so each mark is complete when the lambda returns.
    // R2_NOT inverts what is there and ignores the pen's colour, so a second call restores the
    // first picture.
    auto mark = [&] {
        CClientDC dc(&wnd);
        dc.SetROP2(R2_NOT);
        dc.MoveTo(30, 2);
        dc.LineTo(30, 38);
    };
    mark();
    // Read before any events run, so the mark has to be in the window's pixels at once. The fill
    // (200, 30, 40) inverts to (55, 225, 215).
    EXPECT_EQ(tess_mfc::WindowPixels(&wnd).pixelColor(30, 5), QColor(255 - 200, 255 - 30, 255 - 40));
    tess_test::RunEventsUntil([] { return false; }, 50);
    QImage marked = Shot(wnd);
    EXPECT_EQ(marked.pixelColor(30, 5), QColor(55, 225, 215));
    EXPECT_EQ(marked.pixelColor(30, 20), QColor(255, 255, 255));  // the black diagonal, inverted
    EXPECT_EQ(marked.pixelColor(30, 1), QColor(200, 30, 40));
    EXPECT_EQ(marked.pixelColor(30, 38), QColor(200, 30, 40));  // the last pixel is left out
    mark();
    tess_test::RunEventsUntil([] { return false; }, 50);
    EXPECT_EQ(Shot(wnd), before);
    // An unchanged count proves that the second inversion brought the picture back, and not a
    // repaint that wiped the mark.
    EXPECT_EQ(wnd.paints, paints);
    wnd.DestroyWindow();
}

TEST_F(Drawing, PaintingCoversOnlyWhatWasInvalidated) {
    Painted wnd;
    Show(wnd);
    wnd.colour = RGB(0, 0, 250);
    // Right and bottom are exclusive, so the area covers x from 35 to 49 and y from 5 to 14. The
    // points (34, 10) and (40, 15) checked below lie just outside and must keep the old colour.
    CRect part(35, 5, 50, 15);
    wnd.InvalidateRect(&part, FALSE);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(wnd.GetSafeHwnd(), &pending, FALSE));
    EXPECT_TRUE(part == pending);
    // Paints at once, without the event loop. The count becomes 2: one paint from Show and this
    // one.
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 2);
    EXPECT_TRUE(part == wnd.lastPaint);
    QImage pixels = tess_mfc::WindowPixels(&wnd);
    EXPECT_EQ(pixels.pixelColor(40, 10), QColor(0, 0, 250));
    EXPECT_EQ(pixels.pixelColor(34, 10), QColor(200, 30, 40));
    EXPECT_EQ(pixels.pixelColor(40, 15), QColor(200, 30, 40));
    // The paint context validated the area, so nothing is pending any more.
    EXPECT_FALSE(GetUpdateRect(wnd.GetSafeHwnd(), &pending, FALSE));
    // A new size repaints all of it.
    wnd.GetWidget()->resize(70, 45);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return wnd.paints == 3; }));
    EXPECT_EQ(tess_mfc::WindowPixels(&wnd).pixelColor(2, 40), QColor(0, 0, 250));
    wnd.DestroyWindow();
}

TEST_F(Drawing, ScrollingMovesThePixelsAndPaintsWhatItUncovers) {
    Painted wnd;
    Show(wnd);
    {
        CClientDC dc(&wnd);
        // A green marker away from the diagonal. No paint handler draws it, so finding it later
        // proves that pixels were moved and not painted again.
        dc.SetPixel(40, 10, RGB(0, 255, 0));
    }
    // Changed after the first paint, so that blue marks newly painted pixels and red marks those
    // that were only moved.
    wnd.colour = RGB(0, 0, 250);
    // Moves the picture 5 left and 3 down: the marker goes from (40, 10) to (35, 13), and the
    // diagonal's point (15, 10) to (10, 13). This uncovers x from 55 to 59 on the right and y from
    // 0 to 2 at the top.
    ASSERT_TRUE(wnd.ScrollWindow(-5, 3));
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.paints, 2);
    QImage pixels = tess_mfc::WindowPixels(&wnd);
    EXPECT_EQ(pixels.pixelColor(35, 13), QColor(0, 255, 0));    // moved
    EXPECT_EQ(pixels.pixelColor(35, 20), QColor(200, 30, 40));  // moved, not painted again
    EXPECT_EQ(pixels.pixelColor(57, 20), QColor(0, 0, 250));    // uncovered on the right
    EXPECT_EQ(pixels.pixelColor(20, 1), QColor(0, 0, 250));     // and at the top
    EXPECT_EQ(pixels.pixelColor(10, 3 + 10), QColor(0, 0, 0));  // the diagonal moved along
    wnd.DestroyWindow();
}

// The screen's context draws on an overlay: an inverted frame shows, and drawn again is gone.
TEST_F(Drawing, TheScreensContextDrawsOnAnOverlayThatInvertsExactly) {
    auto frame = [] {
        HDC dc = GetDC(nullptr);
        ASSERT_NE(dc, nullptr);
        SetROP2(dc, R2_NOT);
        // Without a brush the inside stays untouched, so only the border is inverted.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 100, 80, 160, 120);
        ReleaseDC(nullptr, dc);
    };
    frame();
    QImage shown = tess_mfc::ScreenPixels();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(qAlpha(shown.pixel(100, 80)), 255);
    // The right edge given as 160 is exclusive, so the border's last column is 159 and column 160
    // stays transparent.
    EXPECT_EQ(qAlpha(shown.pixel(159, 100)), 255);
    EXPECT_EQ(qAlpha(shown.pixel(130, 100)), 0);  // the screen shows through inside
    EXPECT_EQ(qAlpha(shown.pixel(160, 100)), 0);
    EXPECT_TRUE(tess_mfc::ScreenOverlayShown());
    frame();
    shown = tess_mfc::ScreenPixels();
    EXPECT_EQ(qAlpha(shown.pixel(100, 80)), 0);
    // Once the second frame has cancelled the first, nothing is left to show and the overlay must
    // be hidden as well.
    EXPECT_FALSE(tess_mfc::ScreenOverlayShown());
}

TEST_F(Drawing, APaintHandlerCanLetTheWidgetPaintItselfFirst) {
    MarkedLabel wnd;
    ASSERT_TRUE(wnd.AttachWidget(new QLabel("Default look"), nullptr, 0));
    wnd.GetWidget()->resize(90, 24);
    wnd.ShowWindow(SW_SHOW);
    ASSERT_TRUE(tess_test::RunEventsUntil([&] { return wnd.paints > 0; }));
    // A plain label of the same text and size gives the expected picture, so the test does not
    // depend on fonts or style. Only the marked pixel is then changed in it.
    QLabel plain("Default look");
    plain.resize(90, 24);
    QImage expected = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
    expected.setPixelColor(1, 1, QColor(255, 0, 255));
    EXPECT_EQ(tess_mfc::WindowPixels(&wnd), expected);
    EXPECT_EQ(Shot(wnd), expected);
    wnd.DestroyWindow();
}

// Reads one pixel through a memory context of its own. The bitmap must not be selected into
// another context at the time, and the old one is put back before the context is deleted, so that
// the bitmap is free again.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

TEST_F(Drawing, BitmapResourcesLoadInTheScreensFormatOrAsSections) {
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(IDB_TEST_STRIP));
    BITMAP bm{};
    strip.GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(PixelOf(strip, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(strip, 3, 0), RGB(255, 255, 255));
    EXPECT_EQ(PixelOf(strip, 3, 1), RGB(0, 255, 255));

    auto section = static_cast<HBITMAP>(
        LoadImageA(nullptr, MAKEINTRESOURCEA(IDB_TEST_STRIP), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    DIBSECTION ds{};
    // GetObjectA fills a whole DIBSECTION only for a section; for an ordinary bitmap it returns
    // the smaller size of a BITMAP. The returned size thus proves the kind of bitmap before the
    // fields are read.
    ASSERT_EQ(GetObjectA(section, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 4);
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    EXPECT_EQ(PixelOf(section, 1, 1), RGB(255, 255, 0));
    DeleteObject(section);

    // Asks for 8 x 4 from a 4 x 2 strip, so each source pixel becomes a 2 x 2 block. Point (5, 1)
    // therefore comes from source pixel (2, 0).
    auto doubled = static_cast<HBITMAP>(LoadImageA(nullptr, MAKEINTRESOURCEA(IDB_TEST_STRIP), IMAGE_BITMAP, 8, 4, 0));
    GetObjectA(doubled, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(PixelOf(doubled, 5, 1), RGB(0, 0, 255));
    DeleteObject(doubled);

    EXPECT_FALSE(CBitmap().LoadBitmap(IDB_TEST_STRIP + 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(Drawing, BitmapFilesLoadWithTheirOwnDepth) {
    tess_test::TempDir dir;
    // The test strip's bytes, written as a file.
    const tess_mfc::ResData* data = tess_mfc::FindData(IDB_TEST_STRIP, "BITMAP");
    ASSERT_NE(data, nullptr);
    std::string path = dir.file("strip.bmp");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data->bytes, 1, data->size, f);
    std::fclose(f);
    auto bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm{};
    GetObjectA(bitmap, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmBitsPixel, 4);
    EXPECT_EQ(bm.bmPlanes, 1);
    DeleteObject(bitmap);
    EXPECT_EQ(LoadImageA(nullptr, dir.file("missing.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Drawing, WrappersSpeakForTheirHandles) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_EQ(CDC::FromHandle(dc.GetSafeHdc()), &dc);
    CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
    EXPECT_EQ(CPen::FromHandle(pen), &pen);
    // Selecting returns the wrapper of the pen that was selected before, here the stock black pen
    // of a new context.
    CPen* stock = dc.SelectObject(&pen);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(CPen::FromHandle(static_cast<HPEN>(GetStockObject(BLACK_PEN))), stock);
    // Puts the stock pen back, so that pen is no longer selected when it is destroyed, which
    // happens before dc goes.
    EXPECT_EQ(dc.SelectObject(stock), &pen);
    // A temporary context object goes with its handle.
    HDC other = CreateCompatibleDC(nullptr);
    // No CDC was made for this handle, so FromHandle supplies one. It must stay the same object on
    // each lookup until DeleteDC ends the handle.
    CDC* temporary = CDC::FromHandle(other);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(CDC::FromHandle(other), temporary);
    DeleteDC(other);
    EXPECT_EQ(CDC::FromHandle(other), nullptr);
    // Copied first, because the lookup after DeleteDC needs the old handle's value.
    HDC handle = dc.GetSafeHdc();
    dc.DeleteDC();
    EXPECT_EQ(CDC::FromHandle(handle), nullptr);
}

}  // namespace
