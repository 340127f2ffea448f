#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "riplib/kit/api/kit_errors.h"
#include "tests/riplib/kit/raster/RasterPage.h"

using namespace raster_test;

namespace {

const kit_gstate kBlack = State(Cmyk(0, 0, 0, 1));
constexpr int kK = 0;  // the one plate of these pages

RasterPage BlackPage(int columns, int lines, int bits) { return RasterPage({"Black"}, columns, lines, bits); }

// The columns of line y that hold ink.
std::vector<int> InkedColumns(const RasterPage& page, int y) {
    std::vector<int> columns;
    for (int x = 0; x < page.columns; ++x) {
        if (page.At(kK, x, y) != 0) columns.push_back(x);
    }
    return columns;
}

std::vector<int> Range(int from, int to) {  // from .. to inclusive
    std::vector<int> v;
    for (int x = from; x <= to; ++x) v.push_back(x);
    return v;
}

kit_stroke_params StrokeOf(float width, int cap = 0, int join = 0, float miter = 10) {
    kit_stroke_params s{};
    s.width = width;
    s.cap = cap;
    s.join = join;
    s.miter_limit = miter;
    return s;
}

}  // namespace

// Fills paint every pixel the shape touches, whole, on 1-bit and 8-bit pages
// alike (Ghostscript's fill rule): an 8-bit plate shows no partial coverage.
TEST(RasterGeometryTest, AnyPartPixelRuleOnEveryPage) {
    auto draw = [](kit_raster* r) {
        Path p = Rect(10.2, 2, 20.7, 6);
        ASSERT_EQ(kit_raster_fill(r, p.get(), 0, &kBlack), 0);
    };
    RasterPage plate = BlackPage(32, 8, 1);
    ASSERT_TRUE(plate.Render(8, draw));
    EXPECT_EQ(InkedColumns(plate, 4), Range(10, 20));
    EXPECT_TRUE(InkedColumns(plate, 1).empty());
    EXPECT_EQ(InkedColumns(plate, 2), Range(10, 20));  // an edge on the pixel boundary touches no more

    RasterPage contone = BlackPage(32, 8, 8);
    ASSERT_TRUE(contone.Render(8, draw));
    EXPECT_EQ(contone.At(kK, 9, 4), 0);
    EXPECT_EQ(contone.At(kK, 10, 4), 255);
    EXPECT_EQ(contone.At(kK, 15, 4), 255);
    EXPECT_EQ(contone.At(kK, 20, 4), 255);
    EXPECT_EQ(contone.At(kK, 21, 4), 0);
    EXPECT_EQ(contone.At(kK, 15, 1), 0);
}

// A page wider than 32767 pixels (a 1.3 m roll at 720 dpi) paints past that
// column too: fills, strokes and a page-wide run, on both kinds of plate.
TEST(RasterGeometryTest, PagesWiderThanSixteenBitColumnsPaintToTheirRightEdge) {
    constexpr int kColumns = 40000;
    auto draw = [](kit_raster* r) {
        Path box = Rect(36000.2, 1, 36010.7, 3);
        ASSERT_EQ(kit_raster_fill(r, box.get(), 0, &kBlack), 0);
        Path line;
        line.Move(100, 5.5).Line(39990, 5.5);
        const kit_stroke_params stroke = StrokeOf(1);
        ASSERT_EQ(kit_raster_stroke(r, line.get(), &stroke, &kBlack), 0);
    };
    for (int bits : {1, 8}) {
        SCOPED_TRACE(bits);
        RasterPage page = BlackPage(kColumns, 8, bits);
        ASSERT_TRUE(page.Render(8, draw));
        EXPECT_EQ(InkedColumns(page, 2), Range(36000, 36010));
        const std::vector<int> line = InkedColumns(page, 5);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.front(), 100);
        EXPECT_EQ(line.back(), 39989);  // butt caps: the end on a pixel boundary touches no more
        EXPECT_EQ(line.size(), size_t(39989 - 100 + 1));
    }
}

// An edge that runs further across than the rasterizer's cells take in one
// line (16384 pixels) counts once: a slanted band across a wide page is filled
// under either rule, with no hole where even-odd would count its edges twice.
TEST(RasterGeometryTest, EdgesRunningAcrossAWidePageCountOnce) {
    constexpr int kColumns = 40000;
    Path band;
    band.Move(100, 2).Line(30100, 12).Line(30100, 22).Line(100, 12).Close();
    for (int rule : {0, 1}) {
        for (int bits : {1, 8}) {
            SCOPED_TRACE("rule " + std::to_string(rule) + ", " + std::to_string(bits) + "-bit");
            RasterPage page = BlackPage(kColumns, 24, bits);
            ASSERT_TRUE(
                page.Render(24, [&](kit_raster* r) { ASSERT_EQ(kit_raster_fill(r, band.get(), rule, &kBlack), 0); }));
            // At every thousandth column: ink on the band's ten lines, none a few lines off them.
            for (int x = 1000; x < 30000; x += 1000) {
                const int middle = int(std::floor(7 + 10 * (x - 100) / 30000.0));
                for (int y = std::max(middle - 9, 0); y <= std::min(middle + 9, 23); ++y) {
                    const int off = std::abs(y - middle);
                    if (off <= 3 || off >= 7) {
                        EXPECT_EQ(page.At(kK, x, y) != 0, off <= 3) << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(RasterGeometryTest, NonZeroAndEvenOdd) {
    // Two squares wound the same way: non-zero fills the inner one, even-odd leaves a hole.
    Path nested;
    nested.Move(0, 0).Line(20, 0).Line(20, 20).Line(0, 20).Close();
    nested.Move(5, 5).Line(15, 5).Line(15, 15).Line(5, 15).Close();
    for (int rule : {0, 1}) {
        RasterPage page = BlackPage(20, 20, 8);
        ASSERT_TRUE(
            page.Render(20, [&](kit_raster* r) { ASSERT_EQ(kit_raster_fill(r, nested.get(), rule, &kBlack), 0); }));
        EXPECT_EQ(page.At(kK, 2, 2), 255);
        EXPECT_EQ(page.At(kK, 10, 10), rule == 0 ? 255 : 0) << rule;
    }
}

TEST(RasterGeometryTest, StrokeWidthCapsAndMinimumWidth) {
    struct Case {
        const char* what;
        kit_stroke_params stroke;
        kit_matrix ctm;
        std::vector<int> row5;  // inked columns of line 5
        int rows;               // inked lines at column 15
    };
    const kit_matrix identity{1, 0, 0, 1, 0, 0};
    const Case cases[] = {
        {"butt cap", StrokeOf(4, 0), identity, Range(10, 19), 4},
        {"square cap", StrokeOf(4, 2), identity, Range(8, 21), 4},
        {"round cap", StrokeOf(4, 1), identity, Range(8, 21), 4},  // the cap's ends touch line 5
        {"hairline is one pixel", StrokeOf(0), identity, Range(10, 19), 1},
        {"width in user space", StrokeOf(1), {4, 0, 0, 4, 0, 0}, Range(10, 19), 4},
        // One pixel high, half on each of the two lines it straddles.
        {"thin under a flat CTM still one pixel high", StrokeOf(1), {4, 0, 0, 0.1, 0, 0}, Range(10, 19), 2},
    };
    for (const Case& c : cases) {
        RasterPage page = BlackPage(30, 12, 8);
        kit_gstate gs = kBlack;
        gs.ctm = c.ctm;
        ASSERT_TRUE(page.Render(12, [&](kit_raster* r) {
            Path line;
            line.Move(10, 6).Line(20, 6);  // device space; the pixel row boundary at y = 6
            ASSERT_EQ(kit_raster_stroke(r, line.get(), &c.stroke, &gs), 0);
        }));
        const bool thin = c.rows <= 2;
        const int row = thin ? 6 : 5;  // a one-pixel stroke centred on y = 6 lies on lines 5.5..6.5
        std::vector<int> inked;
        for (int x = 0; x < 30; ++x) {
            if (page.At(kK, x, row) >= (thin ? 100 : 250)) inked.push_back(x);
        }
        EXPECT_EQ(inked, c.row5) << c.what;
        int rows = 0;
        for (int y = 0; y < 12; ++y) rows += page.At(kK, 15, y) >= 100;
        EXPECT_EQ(rows, c.rows) << c.what;  // a thin line on a pixel boundary still inks one line
    }
}

// A stroke thinner than a device pixel inks on a contone page exactly the
// pixels a 1-bit page inks for it, each fully: one pixel for each step along
// its longer direction, as Ghostscript draws thin lines. From one pixel up,
// strokes paint the pixels their outline touches.
TEST(RasterGeometryTest, ThinStrokesPaintWholePixelsOnContonePages) {
    const kit_matrix half{0.5, 0, 0, 0.5, 0, 0};
    auto thin = [&](kit_raster* r) {
        Path diagonal, curve;
        diagonal.Move(3.3, 2.1).Line(37.6, 13.8);
        curve.Move(2.2, 22.7).Curve(12.4, 14.1, 25.3, 31.6, 38.1, 20.4);
        const kit_stroke_params hairline = StrokeOf(0), round = StrokeOf(1.8f, 1);  // the latter 0.9 device pixels
        kit_gstate gs = kBlack;
        ASSERT_EQ(kit_raster_stroke(r, diagonal.get(), &hairline, &gs), 0);
        gs.ctm = half;
        ASSERT_EQ(kit_raster_stroke(r, curve.get(), &round, &gs), 0);
    };
    RasterPage plate = BlackPage(40, 32, 1), contone = BlackPage(40, 32, 8);
    ASSERT_TRUE(plate.Render(32, thin));
    ASSERT_TRUE(contone.Render(5, thin));  // bands: the any-part rule must not see where they start
    int inked = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int v = contone.At(kK, x, y);
            ASSERT_TRUE(v == 0 || v == 255) << x << "," << y << ": " << v;
            EXPECT_EQ(v != 0, plate.At(kK, x, y) != 0) << x << "," << y;
            inked += v != 0;
        }
    }
    EXPECT_GE(inked, 35 + 35);  // both strokes, a pixel in each column they cross
    // The hairline, a third as steep as it is long, inks one pixel in each
    // column it crosses, the one its line passes at the column's centre.
    for (int x = 0; x < 40; ++x) {
        int column = 0;
        for (int y = 0; y < 16; ++y) column += contone.At(kK, x, y) != 0;
        EXPECT_EQ(column, x >= 3 && x <= 37 ? 1 : 0) << x;  // the columns whose centres it spans
        if (column == 1) {
            EXPECT_NE(contone.At(kK, x, int(2.1 + (x + 0.5 - 3.3) * 11.7 / 34.3)), 0) << x;
        }
    }

    // 2.2 user units under the half-scale CTM: 1.1 device pixels, its outline filled.
    RasterPage wide = BlackPage(40, 32, 8);
    ASSERT_TRUE(wide.Render(32, [&](kit_raster* r) {
        Path diagonal;
        diagonal.Move(3.3, 2.1).Line(37.6, 13.8);
        const kit_stroke_params stroke = StrokeOf(2.2f);
        kit_gstate gs = kBlack;
        gs.ctm = half;
        ASSERT_EQ(kit_raster_stroke(r, diagonal.get(), &stroke, &gs), 0);
    }));
    int soft = 0;
    for (uint8_t v : wide.Plane(kK)) soft += v != 0 && v != 255;
    EXPECT_EQ(soft, 0);
    const double inked_wide = wide.Coverage(kK) * 40 * 32;
    EXPECT_GE(inked_wide, 1.1 * std::hypot(34.3, 11.7));
    EXPECT_LE(inked_wide, 3 * 35);  // at most three pixels in each column it crosses
}

// A thin closed outline inks its closing side too, and a piece of hairline
// shorter than a pixel step still shows as a pixel (a dotted hairline keeps its dots).
TEST(RasterGeometryTest, ThinLinesCloseTheirOutlinesAndKeepShortPieces) {
    RasterPage page = BlackPage(20, 20, 8);
    ASSERT_TRUE(page.Render(20, [&](kit_raster* r) {
        Path triangle, dot;
        triangle.Move(2.2, 2.2).Line(15.6, 2.2).Line(15.6, 12.7).Close();
        dot.Move(10.2, 16.1).Line(10.4, 16.3);
        const kit_stroke_params hairline = StrokeOf(0);
        ASSERT_EQ(kit_raster_stroke(r, triangle.get(), &hairline, &kBlack), 0);
        ASSERT_EQ(kit_raster_stroke(r, dot.get(), &hairline, &kBlack), 0);
    }));
    EXPECT_EQ(page.At(kK, 8, int(2.2 + (8.5 - 2.2) * 10.5 / 13.4)), 255);  // on the closing side
    EXPECT_EQ(page.At(kK, 10, 16), 255);
    EXPECT_NEAR(page.Coverage(kK) * 400, 14 + 10 + 13 + 1, 2);  // one pixel a step on each side, and the dot
}

// A hairline reaching far beyond the page inks only what a short one would,
// and the band does not change it (its pixels beyond are never visited).
TEST(RasterGeometryTest, ThinLinesFarBeyondThePageInkOnlyThePage) {
    RasterPage page = BlackPage(20, 20, 8);
    ASSERT_TRUE(page.Render(3, [&](kit_raster* r) {
        Path level, diagonal, steep;
        level.Move(-1e15, 4.3).Line(1e15, 4.3);
        diagonal.Move(-1e9, -1e9 + 0.3).Line(1e9, 1e9 + 0.3);
        steep.Move(17.6, -1e12).Line(17.6, 1e12);
        const kit_stroke_params hairline = StrokeOf(0);
        for (Path* p : {&level, &diagonal, &steep}) ASSERT_EQ(kit_raster_stroke(r, p->get(), &hairline, &kBlack), 0);
    }));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inked = y == 4 || x == y || x == 17;
            EXPECT_EQ(page.At(kK, x, y), inked ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(RasterGeometryTest, MiterLimitBevelsSharpJoins) {
    // A sharp V whose miter tip reaches far above the apex.
    for (float limit : {1.5f, 20.0f}) {
        RasterPage page = BlackPage(40, 40, 8);
        const kit_stroke_params stroke = StrokeOf(4, 0, 0, limit);
        ASSERT_TRUE(page.Render(40, [&](kit_raster* r) {
            Path v;
            v.Move(15, 38).Line(20, 10).Line(25, 38);
            ASSERT_EQ(kit_raster_stroke(r, v.get(), &stroke, &kBlack), 0);
        }));
        // The miter reaches 11 pixels above the apex; the bevel stops at it.
        EXPECT_EQ(std::max(page.At(kK, 19, 5), page.At(kK, 20, 5)) > 128, limit > 10) << limit;
        EXPECT_EQ(page.At(kK, 20, 11), 255);
    }
}

TEST(RasterGeometryTest, DashesInUserSpace) {
    RasterPage page = BlackPage(40, 8, 8);
    kit_stroke_params stroke = StrokeOf(2);
    stroke.ndash = 1;  // [2] repeats as [2 2]
    stroke.dash[0] = 2;
    stroke.dash_offset = 1;
    kit_gstate gs = kBlack;
    gs.ctm = {2, 0, 0, 2, 0, 0};  // a dash of 2 user units is 4 pixels
    ASSERT_TRUE(page.Render(8, [&](kit_raster* r) {
        Path line;
        line.Move(0, 4).Line(40, 4);
        ASSERT_EQ(kit_raster_stroke(r, line.get(), &stroke, &gs), 0);
    }));
    // The offset of 1 unit starts with 2 pixels of dash, then gaps and dashes of 4.
    std::vector<int> expected;
    for (int x = 0; x < 40; ++x) {
        if ((x + 2) % 8 < 4) expected.push_back(x);
    }
    std::vector<int> inked;
    for (int x = 0; x < 40; ++x) {
        if (page.At(kK, x, 3) > 128) inked.push_back(x);
    }
    EXPECT_EQ(inked, expected);
}

// Dotted lines: dashes of length zero with round caps are dots.
TEST(RasterGeometryTest, ZeroLengthDashesWithRoundCapsAreDots) {
    RasterPage page = BlackPage(40, 8, 8);
    kit_stroke_params stroke = StrokeOf(2, 1);
    stroke.ndash = 2;
    stroke.dash[0] = 0;
    stroke.dash[1] = 8;
    ASSERT_TRUE(page.Render(8, [&](kit_raster* r) {
        Path line;
        line.Move(4, 4).Line(37, 4);
        ASSERT_EQ(kit_raster_stroke(r, line.get(), &stroke, &kBlack), 0);
    }));
    for (int x : {4, 12, 20, 28, 36}) {
        EXPECT_GT(page.At(kK, x, 3) + page.At(kK, x - 1, 3), 255) << x;  // a dot of radius 1 around (x, 4)
        EXPECT_EQ(page.At(kK, x + 4, 3), 0) << x;
    }
}

TEST(RasterGeometryTest, ClipStackAndBandClip) {
    RasterPage page = BlackPage(30, 30, 8);
    const kit_gstate gray = State(Gray(0.5));
    ASSERT_TRUE(page.Render(30, [&](kit_raster* r) {
        Path all = Rect(0, 0, 30, 30), left = Rect(0, 0, 20, 30), top = Rect(0, 0, 30, 10);
        ASSERT_EQ(kit_raster_clip_push(r, left.get(), 0), 0);
        ASSERT_EQ(kit_raster_clip_push(r, top.get(), 0), 0);  // intersects: the top left
        ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBlack), 0);
        ASSERT_EQ(kit_raster_clip_pop(r), 0);  // back to the left part
        const kit_span spans[] = {{15, 2, 25}};
        kit_shape shape{};
        shape.nspans = 1;
        shape.spans = const_cast<kit_span*>(spans);
        ASSERT_EQ(kit_raster_shape(r, &shape, &gray), 0);
        ASSERT_EQ(kit_raster_clip_pop(r), 0);
        EXPECT_EQ(kit_raster_clip_pop(r), KIT_E_rangecheck);
        const kit_box band{0, 20, 5, 30};
        ASSERT_EQ(kit_raster_band_clip(r, &band), 0);
        ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &gray), 0);
    }));
    EXPECT_EQ(page.At(kK, 5, 5), 255);
    EXPECT_EQ(page.At(kK, 25, 5), 0);
    EXPECT_NEAR(page.At(kK, 5, 15), 128, 1);  // the shape, clipped to the left part
    EXPECT_EQ(page.At(kK, 22, 15), 0);
    EXPECT_NEAR(page.At(kK, 2, 25), 128, 1);  // band clip
    EXPECT_EQ(page.At(kK, 8, 25), 0);
}

TEST(RasterGeometryTest, AnEmptyClipPathClipsEverything) {
    RasterPage page = BlackPage(20, 20, 8);
    ASSERT_TRUE(page.Render(20, [&](kit_raster* r) {
        Path all = Rect(0, 0, 20, 20), left = Rect(0, 0, 10, 20);
        kit_path empty{};
        ASSERT_EQ(kit_raster_clip_push(r, &empty, 0), 0);
        ASSERT_EQ(kit_raster_fill(r, all.get(), 0, &kBlack), 0);
        ASSERT_EQ(kit_raster_clip_pop(r), 0);
        ASSERT_EQ(kit_raster_fill(r, left.get(), 0, &kBlack), 0);
    }));
    EXPECT_EQ(page.At(kK, 5, 5), 255);
    EXPECT_EQ(page.At(kK, 15, 5), 0);
}

TEST(RasterGeometryTest, ShapeClipAndImage) {
    RasterPage page = BlackPage(30, 30, 8);
    ASSERT_TRUE(page.Render(30, [&](kit_raster* r) {
        kit_span spans[30];
        for (int y = 0; y < 30; ++y) spans[y] = {y, 0, 15};
        kit_shape shape{};
        shape.nspans = 30;
        shape.spans = spans;
        ASSERT_EQ(kit_raster_clip_push_shape(r, &shape), 0);
        // A 2 x 2 gray image of 25 % black scaled to 20 x 20 at (5, 5).
        kit_image image{};
        image.kind = KIT_IMAGE_SAMPLED;
        image.width = image.height = 2;
        image.bits = 8;
        image.ncomponents = 1;
        image.space = KIT_CS_GRAY;
        image.matrix = {10, 0, 0, 10, 5, 5};
        ASSERT_EQ(DrawImage(r, image, {191, 191, 191, 191}, kBlack), 0);
    }));
    EXPECT_EQ(page.At(kK, 10, 10), 64);
    EXPECT_EQ(page.At(kK, 20, 10), 0);  // clipped by the shape
    EXPECT_EQ(page.At(kK, 2, 10), 0);   // outside the image
}

TEST(RasterGeometryTest, GlyphOutlineAtItsOrigin) {
    RasterPage page = BlackPage(30, 30, 1);
    ASSERT_TRUE(page.Render(30, [&](kit_raster* r) {
        Path outline = Rect(0, -8, 5, 0);  // above the baseline, y down
        ASSERT_EQ(kit_raster_glyph(r, outline.get(), {10, 20}, &kBlack), 0);
    }));
    EXPECT_EQ(page.At(kK, 12, 15), 1);
    EXPECT_EQ(page.At(kK, 12, 21), 0);
    EXPECT_EQ(page.At(kK, 2, 15), 0);
}

// A fill paints every pixel its outline touches, a glyph the pixels whose
// centres lie inside it (a centre on the left edge is inside, one on the right
// edge outside): a sliver a third of a pixel tall is painted along its length
// by a fill, by a glyph only where it covers the line's centres, and a glyph
// four fifths tall keeps its end pixels by their centres, whatever their area.
TEST(RasterGeometryTest, GlyphsPaintThePixelsWhoseCentresTheyCover) {
    struct Case {
        bool glyph;
        double top, height;
        std::vector<int> inked;
    };
    const Case cases[] = {
        {false, 4.1, 0.3, Range(5, 25)},
        {true, 4.1, 0.3, {}},
        {true, 4.3, 0.3, Range(5, 24)},
        {true, 4.1, 0.8, Range(5, 24)},
    };
    for (const Case& c : cases) {
        RasterPage page = BlackPage(32, 8, 1);
        ASSERT_TRUE(page.Render(8, [&](kit_raster* r) {
            Path p = Rect(5.5, c.top, 25.5, c.top + c.height);
            ASSERT_EQ(c.glyph ? kit_raster_glyph(r, p.get(), {0, 0}, &kBlack) : kit_raster_fill(r, p.get(), 0, &kBlack),
                      0);
        }));
        EXPECT_EQ(InkedColumns(page, 4), c.inked) << c.glyph << " " << c.top << " " << c.height;
    }
}

// A stroke of a glyph thinner than a pixel that covers no centre still inks
// the pixels nearest to it, except at its ends: a sliver a third of a pixel
// wide standing between two columns' centres inks a column at any size, and
// one lying between two lines' centres inks a line when the font is small on
// the device (12 pixels an em), not when it is large (40) or unknown; the
// same where a band ends at the sliver.
TEST(RasterGeometryTest, ThinGlyphStrokesKeepAPixel) {
    struct Case {
        const char* name;
        bool standing;
        double em;  // pixels an em; 0: no font
        int inked;  // pixels, all in column 4 (standing) or line 4 (lying)
    };
    const Case cases[] = {
        {"standing, small font", true, 12, 18}, {"standing, large font", true, 40, 18},
        {"standing, no font", true, 0, 18},     {"lying, small font", false, 12, 18},
        {"lying, large font", false, 40, 0},    {"lying, no font", false, 0, 0},
    };
    for (const Case& c : cases) {
        kit_font font{};
        font.matrix[0] = font.matrix[3] = c.em / 1000;
        kit_gstate gs = kBlack;
        gs.font = c.em > 0 ? &font : nullptr;
        // In one band, and in bands whose edge runs along the lying sliver.
        for (const int band : {32, 4}) {
            RasterPage page = BlackPage(32, 32, 1);
            ASSERT_TRUE(page.Render(band, [&](kit_raster* r) {
                Path p = c.standing ? Rect(4.1, 2.2, 4.4, 22.2) : Rect(2.2, 4.1, 22.2, 4.4);
                ASSERT_EQ(kit_raster_glyph(r, p.get(), {0, 0}, &gs), 0);
            }));
            int inked = 0, elsewhere = 0;
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    if (page.At(kK, x, y) == 0) continue;
                    if (c.standing ? x == 4 : y == 4) ++inked;
                    else ++elsewhere;
                }
            }
            EXPECT_EQ(inked, c.inked) << c.name << " band " << band;
            EXPECT_EQ(elsewhere, 0) << c.name << " band " << band;
        }
    }
}

// A ring glyph (an outer contour and an inner one the other way round, as a
// font has an "o") inks exactly the pixels whose centres lie between its two
// circles, off the pixel grid, in a band of its own or across two.
TEST(RasterGeometryTest, AGlyphInksThePixelsWhoseCentresItHolds) {
    const double cx = 15.37, cy = 14.81, outer = 9.6, inner = 4.3;
    for (int band : {30, 13}) {
        RasterPage page = BlackPage(30, 30, 8);
        ASSERT_TRUE(page.Render(band, [&](kit_raster* r) {
            // Polygons of 90 sides, the outer one clockwise in y-down space.
            Path ring;
            for (const double radius : {outer, -inner}) {
                for (int i = 0; i <= 90; ++i) {
                    const double a = 2 * M_PI * i / 90, x = cx + radius * std::cos(a),
                                 y = cy + std::abs(radius) * std::sin(a);
                    if (i == 0) ring.Move(x, y);
                    else ring.Line(x, y);
                }
                ring.Close();
            }
            ASSERT_EQ(kit_raster_glyph(r, ring.get(), {0, 0}, &kBlack), 0);
        }));
        int wrong = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                // Centres within a hair of a circle are left to the polygons.
                if (std::abs(d - outer) < 0.01 || std::abs(d - inner) < 0.01) continue;
                wrong += page.At(kK, x, y) != (d < outer && d > inner ? 255 : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "band " << band;
    }
}

// Objects across band boundaries are continuous: a page in many bands equals
// the page in one, on 1-bit (screened) and 8-bit plates.
TEST(RasterGeometryTest, BandsEqualOnePageBand) {
    auto draw = [](kit_raster* r) {
        const kit_gstate tint = State(Cmyk(0.3, 0.6, 0, 0.2));
        const kit_gstate spot = State(Separation("Spot", 0.7), KIT_PAINT_OVERPRINT_FILL);
        kit_gstate rotated = State(Rgb(0.2, 0.4, 0.9));
        rotated.ctm = {2.1, 0.7, -0.7, 2.1, 0, 0};
        Path circle = Circle(61.3, 47.9, 37.2), clip = Circle(60, 60, 45);
        Path star;
        star.Move(20, 110).Line(60, 3.3).Line(100, 110).Line(3, 40).Line(117, 40).Close();
        kit_stroke_params stroke = StrokeOf(1.7f, 1, 1);
        stroke.ndash = 2;
        stroke.dash[0] = 5;
        stroke.dash[1] = 2.5f;
        kit_raster_clip_push(r, clip.get(), 0);
        kit_raster_fill(r, star.get(), 1, &tint);
        kit_raster_fill(r, circle.get(), 0, &spot);
        kit_raster_clip_pop(r);
        kit_raster_stroke(r, circle.get(), &stroke, &rotated);
        // Solid strokes, which a band paints only what of them reaches it: sharp
        // mitred joins whose points reach far into the next bands, square caps on
        // a curve.
        Path zigzag;
        zigzag.Move(4, 30);
        for (int i = 1; i <= 12; ++i) zigzag.Line(4 + 9.5 * i, i % 2 == 1 ? 88.7 : 30);
        const kit_stroke_params mitred = StrokeOf(2.3f, 0, 0, 30);
        kit_raster_stroke(r, zigzag.get(), &mitred, &tint);
        Path arc;
        arc.Move(10, 5).Curve(60, 140, 90, -40, 118, 112);
        const kit_stroke_params square = StrokeOf(4.1f, 2, 1);
        kit_raster_stroke(r, arc.get(), &square, &rotated);
        Path glyph = Circle(0, -6, 5);
        for (int i = 0; i < 12; ++i) kit_raster_glyph(r, glyph.get(), {5.0 + 9.7 * i, 9.0 + 8.3 * i}, &tint);
    };
    for (int bits : {1, 8}) {
        RasterPage whole({"Cyan", "Magenta", "Yellow", "Black", "Spot"}, 125, 118, bits);
        RasterPage banded({"Cyan", "Magenta", "Yellow", "Black", "Spot"}, 125, 118, bits);
        ASSERT_TRUE(whole.Render(118, draw));
        for (int p = 0; p < 5; ++p) EXPECT_GT(whole.Coverage(p), 0.001) << bits << " " << p;
        // A tenth of the page, and bands that start on, just past and between the
        // lines where the engine cuts outlines into pieces.
        for (int lines : {11, 1, 32, 33, 45}) {
            ASSERT_TRUE(banded.Render(lines, draw));
            for (int p = 0; p < 5; ++p)
                EXPECT_EQ(whole.Plane(p), banded.Plane(p)) << "bits " << bits << " plate " << p << " bands " << lines;
        }
    }
}

// An outline that would take more of the rasterizer's memory than it keeps is
// painted a part of its band at a time, with the pixels it would get in one:
// fills under either rule, a wide stroke, a glyph and a clip of a star whose
// hundred long edges cross a band of the whole page, against bands too thin to
// need parts.
TEST(RasterGeometryTest, AnOutlineTooLargeForTheCellsIsPaintedInPartsAlike) {
    Path star;
    for (int i = 0; i < 100; ++i) {
        const double angle = i * 2 * M_PI / 100, radius = i % 2 == 0 ? 1490 : 140;
        const double x = 1500 + radius * std::cos(angle), y = 300 + radius / 5 * std::sin(angle) * 2;
        if (i == 0) {
            star.Move(x, y);
        } else {
            star.Line(x, y);
        }
    }
    star.Close();
    const kit_stroke_params wide = StrokeOf(3, 1, 0, 10);
    const auto draw = [&](kit_raster* r) {
        ASSERT_EQ(kit_raster_fill(r, star.get(), 0, &kBlack), 0);
        ASSERT_EQ(kit_raster_fill(r, star.get(), 1, &kBlack), 0);
        ASSERT_EQ(kit_raster_stroke(r, star.get(), &wide, &kBlack), 0);
        ASSERT_EQ(kit_raster_glyph(r, star.get(), {3, 1}, &kBlack), 0);
        ASSERT_EQ(kit_raster_clip_push(r, star.get(), 1), 0);
        Path box = Rect(1000, 250, 2000, 350);
        ASSERT_EQ(kit_raster_fill(r, box.get(), 0, &kBlack), 0);
        ASSERT_EQ(kit_raster_clip_pop(r), 0);
    };
    for (int bits : {1, 8}) {
        RasterPage whole = BlackPage(3000, 600, bits), banded = BlackPage(3000, 600, bits);
        ASSERT_TRUE(whole.Render(600, draw));
        ASSERT_TRUE(banded.Render(7, draw));
        EXPECT_GT(whole.Coverage(kK), 0.05);
        EXPECT_EQ(whole.Plane(kK), banded.Plane(kK)) << bits << "-bit";
    }
}

// A dense outline (tens of thousands of short edges, each line crossed by
// thousands of them) is cut into parts by the cells its lines take, and those
// parts from cuts of several at once: filled under either rule and as a clip,
// it paints in a band of the whole page what it paints in bands too thin to
// need parts, and in bands of a few parts each.
TEST(RasterGeometryTest, ADenseOutlineIsPaintedInPlannedPartsAlike) {
    Path wavy;
    constexpr int kPoints = 30000;
    for (int i = 0; i < kPoints; ++i) {
        const double angle = i * 2 * M_PI / kPoints, radius = 250 + 3.7 * (i % 7);
        const double x = 300 + radius * std::cos(angle), y = 300 + radius * std::sin(angle);
        if (i == 0) {
            wavy.Move(x, y);
        } else {
            wavy.Line(x, y);
        }
    }
    wavy.Close();
    const auto draw = [&](kit_raster* r) {
        ASSERT_EQ(kit_raster_fill(r, wavy.get(), 0, &kBlack), 0);
        ASSERT_EQ(kit_raster_fill(r, wavy.get(), 1, &kBlack), 0);
        ASSERT_EQ(kit_raster_clip_push(r, wavy.get(), 1), 0);
        Path box = Rect(100, 40, 500, 120);
        ASSERT_EQ(kit_raster_fill(r, box.get(), 0, &kBlack), 0);
        ASSERT_EQ(kit_raster_clip_pop(r), 0);
    };
    for (int bits : {1, 8}) {
        RasterPage whole = BlackPage(600, 600, bits);
        ASSERT_TRUE(whole.Render(600, draw));
        EXPECT_GT(whole.Coverage(kK), 0.5);
        for (int band : {5, 97}) {
            RasterPage banded = BlackPage(600, 600, bits);
            ASSERT_TRUE(banded.Render(band, draw));
            EXPECT_EQ(whole.Plane(kK), banded.Plane(kK)) << bits << "-bit, bands of " << band;
        }
    }
}

// An outline that reaches past its band paints in each band what of it
// reaches that band, and nothing of another: the same path at another origin,
// filled after being stroked, or stroked wider paints its own pixels.
TEST(RasterGeometryTest, AnOutlineInSeveralBandsIsThatOutlineOnlyInEach) {
    auto draw = [](kit_raster* r) {
        Path bar = Rect(0, -30, 4, 0);
        ASSERT_EQ(kit_raster_glyph(r, bar.get(), {2, 34}, &kBlack), 0);
        ASSERT_EQ(kit_raster_glyph(r, bar.get(), {12, 34}, &kBlack), 0);
        Path ring = Circle(40, 20, 8);
        const kit_stroke_params thin = StrokeOf(2), wide = StrokeOf(6);
        ASSERT_EQ(kit_raster_stroke(r, ring.get(), &thin, &kBlack), 0);
        ASSERT_EQ(kit_raster_fill(r, ring.get(), 0, &kBlack), 0);
        Path far_ring = Circle(70, 20, 8);
        ASSERT_EQ(kit_raster_stroke(r, far_ring.get(), &thin, &kBlack), 0);
        ASSERT_EQ(kit_raster_stroke(r, far_ring.get(), &wide, &kBlack), 0);
    };
    for (int band : {40, 7}) {
        RasterPage page = BlackPage(84, 40, 8);
        ASSERT_TRUE(page.Render(band, draw));
        const std::string what = "bands of " + std::to_string(band);
        EXPECT_EQ(page.At(kK, 3, 20), 255) << what;
        EXPECT_EQ(page.At(kK, 13, 20), 255) << what << ": the bar at its second origin";
        EXPECT_EQ(page.At(kK, 8, 20), 0) << what;
        EXPECT_EQ(page.At(kK, 40, 20), 255) << what << ": the ring filled after its stroke";
        EXPECT_EQ(page.At(kK, 70, 20), 0) << what;
        EXPECT_EQ(page.At(kK, 70, 14), 255) << what << ": the wider stroke of the ring";
    }
}

TEST(RasterGeometryTest, RefusedInput) {
    RasterPage page = BlackPage(10, 10, 8);
    page.setup.bits = 4;
    int error = 0;
    EXPECT_EQ(kit_raster_new(&page.setup, &error), nullptr);
    EXPECT_EQ(error, KIT_E_rangecheck);
    page.setup.bits = 8;
    ASSERT_TRUE(page.Render(10, [](kit_raster* r) {
        Path bad = Rect(0, 0, NAN, 5);
        EXPECT_EQ(kit_raster_fill(r, bad.get(), 0, &kBlack), KIT_E_rangecheck);
        EXPECT_EQ(kit_raster_clip_push(r, bad.get(), 0), KIT_E_rangecheck);
        kit_stroke_params stroke = StrokeOf(INFINITY);
        Path good = Rect(0, 0, 5, 5);
        EXPECT_EQ(kit_raster_stroke(r, good.get(), &stroke, &kBlack), KIT_E_rangecheck);
        // Far outside the page: nothing painted, nothing refused.
        Path far = Rect(-1e12, -1e12, 1e12, -1e11);
        EXPECT_EQ(kit_raster_fill(r, far.get(), 0, &kBlack), 0);
    }));
    EXPECT_EQ(page.Coverage(kK), 0.0);
    EXPECT_EQ(kit_raster_fill(nullptr, nullptr, 0, &kBlack), KIT_E_rangecheck);
}

// Coordinates far beyond the fixed-point range are clipped, not wrapped.
TEST(RasterGeometryTest, HugeCoordinatesAreClipped) {
    RasterPage page = BlackPage(16, 16, 1);
    ASSERT_TRUE(page.Render(5, [](kit_raster* r) {
        Path huge = Rect(-1e30, -1e30, 1e30, 1e30);
        ASSERT_EQ(kit_raster_fill(r, huge.get(), 0, &kBlack), 0);
        kit_stroke_params stroke = StrokeOf(1e20f);
        Path dot = Rect(8, 8, 9, 9);
        ASSERT_EQ(kit_raster_stroke(r, dot.get(), &stroke, &kBlack), 0);
    }));
    EXPECT_EQ(page.Coverage(kK), 1.0);
}
