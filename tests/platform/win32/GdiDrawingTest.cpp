/*
 * Checks GDI drawing: lines, shapes, brushes, pens, clipping, saved states, regions, origins and
 * system colours. Most tests draw on a small GdiCanvas and compare its pixels with a rule worked
 * out in the test. The inverting tests compare raw bytes instead: Scramble fills the surface with
 * noise, a shape is drawn twice, and Coverage and ChangedPixels tell whether the first pass
 * touched the right number of pixels. Pens, brushes and regions are deleted by the test that made
 * them. The system colour test changes the application palette, which outlives the test, so it has
 * to restore it.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_gdi.h"
#include "tests/platform/win32/GdiCanvas.h"
#include "tests/support/QtTestApp.h"

using tess_test::GdiCanvas;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// Pixels of every value, so that an operation that touches a pixel twice or misses one shows.
void Scramble(GdiCanvas& c) {
    // A fixed start value gives the same noise on each run, so a failure can be repeated. Bits 16
    // to 23 are used because the low bits of such a generator repeat after a short cycle.
    unsigned v = 12345;
    for (size_t i = 0; i < size_t(c.stride) * c.height; ++i) {
        v = v * 1103515245u + 12345u;
        c.bits[i] = static_cast<unsigned char>(v >> 16);
    }
}

// draw may change the current position, but it must leave the context's pen and brush as it found
// them, since it is called twice on the same canvas.
struct Shape {
    const char* name;
    std::function<void(HDC)> draw;
};

// The list is built once and shared. Coordinates must fit the 31 x 30 canvases used by Coverage
// and by the inverting test. Shapes that select nothing use the context's default black pen and
// white brush.
const std::vector<Shape>& InvertingShapes() {
    static const std::vector<Shape> shapes = {
        {"horizontal line", [](HDC dc) { MoveToEx(dc, 2, 5, nullptr), LineTo(dc, 30, 5); }},
        {"vertical line up", [](HDC dc) { MoveToEx(dc, 7, 28, nullptr), LineTo(dc, 7, 1); }},
        {"shallow line", [](HDC dc) { MoveToEx(dc, 1, 2, nullptr), LineTo(dc, 30, 11); }},
        {"steep line backwards", [](HDC dc) { MoveToEx(dc, 25, 29, nullptr), LineTo(dc, 18, 0); }},
        {"closed outline of lines",
         [](HDC dc) {
             // Each line leaves out its end point and the next one starts there, so each corner is
             // drawn once: 17 + 12 + 17 + 12 = 58 pixels. Drawing a corner twice would undo its
             // inversion.
             MoveToEx(dc, 3, 3, nullptr);
             LineTo(dc, 20, 3), LineTo(dc, 20, 15), LineTo(dc, 3, 15), LineTo(dc, 3, 3);
         }},
        {"polyline with a slanted step",
         [](HDC dc) {
             POINT p[] = {{2, 2}, {12, 2}, {20, 10}, {24, 10}, {24, 28}};
             Polyline(dc, p, 5);
         }},
        {"rectangle with a brush", [](HDC dc) { Rectangle(dc, 4, 6, 25, 19); }},
        {"ellipse", [](HDC dc) { Ellipse(dc, 1, 1, 30, 22); }},
        {"polygon",
         [](HDC dc) {
             POINT p[] = {{15, 1}, {29, 28}, {1, 20}};
             Polygon(dc, p, 3);
         }},
        {"round rectangle", [](HDC dc) { RoundRect(dc, 2, 2, 29, 27, 10, 8); }},
        {"wide pen line",
         [](HDC dc) {
             // Five pixels wide, so the line is drawn as an area in which pixels could easily be
             // visited more than once. The old pen goes back before this one is deleted.
             HPEN pen = CreatePen(PS_SOLID, 5, kBlack);
             HGDIOBJ old = SelectObject(dc, pen);
             MoveToEx(dc, 3, 25, nullptr), LineTo(dc, 27, 4);
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
        {"dotted outline",
         [](HDC dc) {
             // The context's background mode is opaque by default, so the gaps between the dots
             // are painted as well and count as covered.
             HPEN pen = CreatePen(PS_DOT, 1, kBlack);
             HGDIOBJ old = SelectObject(dc, pen);
             MoveToEx(dc, 1, 9, nullptr), LineTo(dc, 29, 9);
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
    };
    return shapes;
}

// The pixels whose value differs between two copies of a canvas's bytes.
int ChangedPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, const GdiCanvas& c,
                  int bpp) {
    // Only the visible pixels are compared, not the padding at the row ends. A pixel counts once
    // however many of its bits changed.
    int n = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Positions are counted in bits so that one-bit pixels sharing a byte can be told
            // apart. At 1 bit, x = 9 in row 0 is bit 9: byte 1, shifted down by 7 - 1 = 6, since
            // the leftmost pixel is the highest bit.
            size_t bit = size_t(y) * c.stride * 8 + size_t(x) * bpp;
            bool differs = false;
            for (int k = 0; k < bpp; ++k) {
                size_t i = bit + k;
                differs = differs || (((a[i / 8] ^ b[i / 8]) >> (7 - i % 8)) & 1);
            }
            n += differs;
        }
    return n;
}

// The pixels a shape covers when drawn plainly (black pen, white brush) on a coloured canvas.
int Coverage(const Shape& shape) {
    // The canvas must be as large as the one in the inverting test, or the two counts could not be
    // compared. Its colour is neither black nor white, so pen and brush pixels both stand out from
    // it.
    GdiCanvas canvas(31, 30);
    canvas.Fill(RGB(1, 2, 3));
    shape.draw(canvas.dc);
    return canvas.width * canvas.height - canvas.Count(RGB(1, 2, 3));
}

// An inverted shape changes each pixel it covers exactly once, and drawn again leaves every
// byte as it was, on every surface format.
TEST(GdiDrawing, InvertingShapesTwiceRestoresTheImageByteForByte) {
    for (int bpp : {1, 8, 24, 32}) {
        for (const Shape& shape : InvertingShapes()) {
            // Only the one-bit surface is given colours. The checks compare stored bits, not the
            // colours they stand for.
            GdiCanvas canvas(
                31, 30, bpp, true,
                bpp == 1 ? std::initializer_list<COLORREF>{kWhite, kBlack} : std::initializer_list<COLORREF>{});
            Scramble(canvas);
            std::vector<unsigned char> before = canvas.Bytes();
            // R2_NOT flips what is on the surface and ignores the colours of pen and brush, so the
            // interior of a filled shape is inverted too.
            SetROP2(canvas.dc, R2_NOT);
            shape.draw(canvas.dc);
            // A pixel visited twice flips back and is missing from the count, which would go
            // unnoticed in the check after the second drawing alone.
            EXPECT_EQ(ChangedPixels(before, canvas.Bytes(), canvas, bpp), Coverage(shape))
                << shape.name << " at " << bpp << " bits";
            shape.draw(canvas.dc);
            EXPECT_EQ(canvas.Bytes(), before) << shape.name << " at " << bpp << " bits";
        }
    }
}

TEST(GdiDrawing, FocusRectanglesAndInvertedRectanglesUndoThemselves) {
    GdiCanvas canvas(20, 12);
    Scramble(canvas);
    std::vector<unsigned char> before = canvas.Bytes();
    RECT r{2, 3, 17, 10};
    DrawFocusRect(canvas.dc, &r);
    // Every other pixel of the frame, starting at its corner.
    std::vector<unsigned char> once = canvas.Bytes();
    int changed = 0;
    // Rows of 20 pixels take 60 bytes with no padding, so steps of 3 land on the start of a pixel
    // all the way through. Another width could need a row-by-row walk.
    for (size_t i = 0; i < before.size(); i += 3) changed += before[i] != once[i] || before[i + 1] != once[i + 1];
    // The rectangle is 15 wide and 7 high. Its frame is two rows of 15 and two columns of 5
    // between them, 40 pixels, and half of them are dotted.
    EXPECT_EQ(changed, (2 * 15 + 2 * 5) / 2);
    DrawFocusRect(canvas.dc, &r);
    EXPECT_EQ(canvas.Bytes(), before);
    InvertRect(canvas.dc, &r);
    InvertRect(canvas.dc, &r);
    EXPECT_EQ(canvas.Bytes(), before);
}

// From x = 2 to 6 only 2, 3, 4 and 5 are painted. The current position still moves to 6, so that a
// following line starts on the pixel left out.
TEST(GdiDrawing, LinesLeaveOutTheirLastPixel) {
    GdiCanvas canvas(10, 3);
    canvas.Fill(kWhite);
    MoveToEx(canvas.dc, 2, 1, nullptr);
    LineTo(canvas.dc, 6, 1);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(canvas.At(x, 1), x >= 2 && x < 6 ? kBlack : kWhite) << x;
    POINT at{};
    GetCurrentPositionEx(canvas.dc, &at);
    EXPECT_EQ(at.x, 6);
}

TEST(GdiDrawing, PatternBrushesTileFromTheBrushOrigin) {
    // A 3 by 2 colour pattern, which repeats across the filled rectangle.
    GdiCanvas pattern(3, 2, 24);
    // Six different colours in unequal width and height, so that a shifted, mirrored or transposed
    // tile cannot match.
    const COLORREF cells[2][3] = {{kRed, RGB(0, 255, 0), RGB(0, 0, 255)}, {kBlack, kWhite, RGB(9, 99, 199)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(pattern.dc, x, y, cells[y][x]);
    HBRUSH brush = CreatePatternBrush(pattern.bitmap);
    ASSERT_NE(brush, nullptr);
    // The filled rectangle starts at (1, 1), not at the origin, to show that tiling does not begin
    // at its corner.
    for (int origin : {0, 1}) {
        GdiCanvas canvas(11, 7);
        canvas.Fill(kWhite);
        SetBrushOrgEx(canvas.dc, origin, 0, nullptr);
        RECT r{1, 1, 11, 7};
        FillRect(canvas.dc, &r, brush);
        // With origin 1, x = 1 takes column (1 - 1) % 3 = 0, and with origin 0 it takes column 1.
        // Adding 3 before the second remainder keeps the index from going negative for origins to
        // the right of x.
        for (int y = 1; y < 7; ++y)
            for (int x = 1; x < 11; ++x)
                EXPECT_EQ(canvas.At(x, y), cells[y % 2][((x - origin) % 3 + 3) % 3])
                    << x << "," << y << " origin " << origin;
        EXPECT_EQ(canvas.At(0, 0), kWhite);
    }
    DeleteObject(brush);

    // A monochrome device bitmap paints with the context's colours: 0 text, 1 background.
    const unsigned char bits[] = {0x80, 0, 0x00, 0};  // 2 x 2: set at (0, 0) only
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
    brush = CreatePatternBrush(mono);
    DeleteObject(mono);  // the brush keeps a copy
    GdiCanvas canvas(4, 4);
    SetTextColor(canvas.dc, kRed);
    SetBkColor(canvas.dc, RGB(0, 0, 99));
    RECT all{0, 0, 4, 4};
    FillRect(canvas.dc, &all, brush);
    // The 2 x 2 tile repeats, so (2, 2) falls on cell (0, 0), whose bit is set and gives the
    // background colour. (3, 2) falls on cell (1, 0), a 0 bit, and gets the text colour.
    EXPECT_EQ(canvas.At(2, 2), RGB(0, 0, 99));
    EXPECT_EQ(canvas.At(3, 2), kRed);
    DeleteObject(brush);
}

TEST(GdiDrawing, DottedPensRunThreeOnThreeOffWithTheBackgroundInTheGaps) {
    // The mode decides what happens in the gaps: OPAQUE paints them in the background colour,
    // TRANSPARENT leaves the white canvas showing.
    for (int mode : {OPAQUE, TRANSPARENT}) {
        GdiCanvas canvas(16, 1);
        canvas.Fill(kWhite);
        HPEN pen = CreatePen(PS_DOT, 1, kBlack);
        HGDIOBJ old = SelectObject(canvas.dc, pen);
        SetBkColor(canvas.dc, kRed);
        SetBkMode(canvas.dc, mode);
        MoveToEx(canvas.dc, 0, 0, nullptr);
        LineTo(canvas.dc, 12, 0);
        // Pixels 0 to 2 are black, 3 to 5 gap, 6 to 8 black and 9 to 11 gap. The end point 12
        // stays white, as it does for solid lines.
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(canvas.At(x, 0), (x / 3) % 2 == 0 ? kBlack : (mode == OPAQUE ? kRed : kWhite)) << x;
        EXPECT_EQ(canvas.At(12, 0), kWhite);
        SelectObject(canvas.dc, old);
        DeleteObject(pen);
    }
}

TEST(GdiDrawing, RectanglesOutlineTheirEdgesAndFillInside) {
    GdiCanvas canvas(8, 7);
    canvas.Fill(kWhite);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(canvas.dc, red);
    // The right and bottom coordinates are exclusive: columns 1 to 5 and rows 1 to 4 are covered,
    // with the pen on the outermost ones.
    Rectangle(canvas.dc, 1, 1, 6, 5);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inside = x >= 1 && x < 6 && y >= 1 && y < 5;
            bool edge = inside && (x == 1 || x == 5 || y == 1 || y == 4);
            EXPECT_EQ(canvas.At(x, y), edge ? kBlack : inside ? kRed : kWhite) << x << "," << y;
        }
    // Without a pen the fill stops one short on the right and at the bottom.
    canvas.Fill(kWhite);
    SelectObject(canvas.dc, GetStockObject(NULL_PEN));
    Rectangle(canvas.dc, 1, 1, 6, 5);
    RECT ink = canvas.Ink(kWhite);
    // Ink's right and bottom are exclusive too, so 5 and 4 mean the fill ended at column 4 and row
    // 3.
    EXPECT_EQ(ink.left, 1);
    EXPECT_EQ(ink.right, 5);
    EXPECT_EQ(ink.bottom, 4);
    SelectObject(canvas.dc, old);
    DeleteObject(red);
}

TEST(GdiDrawing, ClippingKeepsDrawingInsideAndSavedStatesComeBack) {
    GdiCanvas canvas(20, 20);
    canvas.Fill(kWhite);
    RECT all{0, 0, 20, 20};
    int saved = SaveDC(canvas.dc);
    EXPECT_EQ(IntersectClipRect(canvas.dc, 5, 5, 10, 12), SIMPLEREGION);
    // Taking one pixel out of the middle leaves an area that is no longer a single rectangle,
    // hence the change of kind.
    EXPECT_EQ(ExcludeClipRect(canvas.dc, 7, 7, 8, 8), COMPLEXREGION);
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(canvas.dc, &all, red);
    // The clip is 5 wide and 7 high, less the excluded pixel: 34. Count reads through At, which
    // lifts the clipping and restores it by its own saved level, so the level in saved stays
    // usable.
    EXPECT_EQ(canvas.Count(kRed), 5 * 7 - 1);
    EXPECT_EQ(canvas.At(7, 7), kWhite);
    RECT box{};
    // The clip box is the bounding rectangle, so the hole in the middle does not change it.
    GetClipBox(canvas.dc, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.bottom, 12);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    // Changed after SaveDC, so RestoreDC must undo both the pen and the drawing mode. It also
    // takes the pen out of the context, which lets it be deleted at the end.
    SelectObject(canvas.dc, pen);
    SetROP2(canvas.dc, R2_XORPEN);
    ASSERT_TRUE(RestoreDC(canvas.dc, saved));
    EXPECT_EQ(GetROP2(canvas.dc), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    FillRect(canvas.dc, &all, red);
    // With the clip gone, the same fill reaches all 20 x 20 pixels.
    EXPECT_EQ(canvas.Count(kRed), 400);
    EXPECT_FALSE(RestoreDC(canvas.dc, saved));  // that level is gone

    // Nested levels: -1 is the latest, and restoring an outer level drops the inner ones.
    int outer = SaveDC(canvas.dc);
    SetTextColor(canvas.dc, kRed);
    int inner = SaveDC(canvas.dc);
    EXPECT_EQ(inner, outer + 1);
    SetTextColor(canvas.dc, kWhite);
    ASSERT_TRUE(RestoreDC(canvas.dc, -1));
    EXPECT_EQ(GetTextColor(canvas.dc), kRed);
    // Puts a level above outer again. Restoring outer then discards both, so the text colour
    // returns to its initial black and no level is left for -1.
    SaveDC(canvas.dc);
    ASSERT_TRUE(RestoreDC(canvas.dc, outer));
    EXPECT_EQ(GetTextColor(canvas.dc), kBlack);
    EXPECT_FALSE(RestoreDC(canvas.dc, -1));

    // An elliptic clip region lets only the ellipse through.
    canvas.Fill(kWhite);
    HRGN ellipse = CreateEllipticRgn(0, 0, 20, 10);
    SelectClipRgn(canvas.dc, ellipse);
    DeleteObject(ellipse);  // the context keeps its own copy
    FillRect(canvas.dc, &all, red);
    // The ellipse spans 20 x 10: (10, 5) is in its middle, (0, 0) is inside its bounding box but
    // outside the curve, and (10, 15) lies below it.
    EXPECT_EQ(canvas.At(10, 5), kRed);
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    EXPECT_EQ(canvas.At(10, 15), kWhite);
    SelectClipRgn(canvas.dc, nullptr);
    DeleteObject(pen);
    DeleteObject(red);
}

TEST(GdiDrawing, TheViewportOriginMovesLogicalPoints) {
    GdiCanvas canvas(20, 20);
    canvas.Fill(kWhite);
    // Logical (0, 0) now means device pixel (10, 5), and GetPixel applies the same shift as
    // SetPixel. Reading it again with the origin reset shows where the pixel really went.
    SetViewportOrgEx(canvas.dc, 10, 5, nullptr);
    SetPixel(canvas.dc, 0, 0, kRed);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kRed);
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    EXPECT_EQ(canvas.At(10, 5), kRed);
    POINT p{3, 4};
    // The window origin is subtracted: (3, 4) becomes (3 - 1, 4 - 1) = (2, 3), with the viewport
    // origin back at zero.
    SetWindowOrgEx(canvas.dc, 1, 1, nullptr);
    LPtoDP(canvas.dc, &p, 1);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 3);
}

TEST(GdiDrawing, RegionsCombineAndAnswerTheirKind) {
    // CombineRgn writes into an existing region, so out is created empty first and then reused for
    // each result.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
    RECT box{};
    GetRgnBox(out, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    // The union of the two offset squares is not a rectangle. (14, 14) lies in b, while (14, 1) is
    // inside the bounding box but in neither square.
    EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(out, 14, 14));
    EXPECT_FALSE(PtInRegion(out, 14, 1));
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(out, a, b, RGN_XOR), COMPLEXREGION);
    // (7, 7) belongs to both squares, and XOR keeps only what belongs to one.
    EXPECT_FALSE(PtInRegion(out, 7, 7));
    for (HRGN r : {a, b, out}) DeleteObject(r);
}

// System colours are the application palette's, and their brushes paint the colour of the moment.
TEST(GdiDrawing, SystemColoursFollowThePaletteAndSoDoTheirBrushes) {
    // The application object has to exist before its palette is read or set.
    tess_test::EnsureQtApp();
    struct Case {
        int index;
        QPalette::ColorRole role;
        COLORREF colour;
    };
    const Case cases[] = {{COLOR_WINDOW, QPalette::Base, RGB(250, 240, 230)},
                          {COLOR_WINDOWTEXT, QPalette::Text, RGB(1, 2, 3)},
                          {COLOR_HIGHLIGHT, QPalette::Highlight, RGB(20, 90, 200)},
                          {COLOR_BTNFACE, QPalette::Button, RGB(12, 34, 56)}};
    HBRUSH brushes[4];
    for (int i = 0; i < 4; ++i) brushes[i] = GetSysColorBrush(cases[i].index);  // taken before the change
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    // Only the Active group is changed, so the system colours must be read from that group.
    for (const Case& c : cases)
        palette.setColor(QPalette::Active, c.role,
                         QColor(GetRValue(c.colour), GetGValue(c.colour), GetBValue(c.colour)));
    QGuiApplication::setPalette(palette);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(GetSysColor(cases[i].index), cases[i].colour) << cases[i].index;
        GdiCanvas canvas(3, 3);
        RECT all{0, 0, 3, 3};
        // The brush was fetched under the old palette, so it has to look its colour up when it
        // paints. The handle for an index also stays the same across the change.
        FillRect(canvas.dc, &all, brushes[i]);
        EXPECT_EQ(canvas.At(1, 1), cases[i].colour) << cases[i].index;
        EXPECT_EQ(GetSysColorBrush(cases[i].index), brushes[i]);
    }
    // The palette belongs to the whole application; left changed, it would carry over into later
    // tests.
    QGuiApplication::setPalette(saved);
    // Indices outside the known range give 0 as a colour and null as a brush.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColorBrush(31), nullptr);
}

TEST(GdiDrawing, StaleHandlesAreRefused) {
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    ASSERT_TRUE(DeleteObject(pen));
    // The canvas creates new GDI objects after the pen was deleted, and the old handle must still
    // be refused rather than stand for one of them.
    GdiCanvas canvas(2, 2);
    EXPECT_EQ(SelectObject(canvas.dc, pen), nullptr);
    EXPECT_FALSE(DeleteObject(pen));
    // A handle that is not a context is turned away, and GetPixel reports it with CLR_INVALID.
    EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(pen), 0, 0), CLR_INVALID);
    // Stock objects stay whatever is asked of them.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    // DeleteObject reports success for a stock object without removing it, so the pen still
    // answers with its type.
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN));
}

}  // namespace
