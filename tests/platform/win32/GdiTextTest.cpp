#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/win32/win32_gdi.h"
#include "tests/platform/win32/GdiCanvas.h"
#include "tests/support/QtTestApp.h"

using tess_test::GdiCanvas;

namespace {

const COLORREF kPaper = RGB(255, 255, 255);

class GdiText : public testing::Test {
  protected:
    void SetUp() override {
        tess_test::EnsureQtApp();
        LOGFONTA log{};
        log.lfHeight = -14;
        log.lfWeight = FW_NORMAL;
        log.lfQuality = NONANTIALIASED_QUALITY;  // one colour per pixel: exact comparisons
        log.lfPitchAndFamily = FF_SWISS;
        font = CreateFontIndirectA(&log);
    }
    void TearDown() override { DeleteObject(font); }

    // A white canvas with the test font selected.
    void Prepare(GdiCanvas& canvas) {
        canvas.Fill(kPaper);
        SelectObject(canvas.dc, font);
    }

    HFONT font = nullptr;
};

TEST_F(GdiText, CalcRectMeasuresTheTextAndDrawsNothing) {
    GdiCanvas canvas(300, 100);
    Prepare(canvas);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
    SIZE extent{};
    GetTextExtentPoint32A(canvas.dc, "Measure me", -1, &extent);

    RECT r{10, 20, 10, 20};
    int height = DrawTextA(canvas.dc, "Measure me", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, extent.cx);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    EXPECT_EQ(height, tm.tmHeight);
    EXPECT_EQ(canvas.Count(kPaper), 300 * 100);

    // Wrapped into a narrow column the text takes more lines and never more width than a word.
    RECT column{0, 0, 60, 0};
    int wrapped = DrawTextA(canvas.dc, "one two three four five six", -1, &column, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(wrapped, 2 * tm.tmHeight);
    EXPECT_EQ(column.bottom, wrapped);
    EXPECT_LE(column.right, 60);
    EXPECT_GT(column.right, 0);
    // A larger rectangle shrinks to the text.
    RECT wide{0, 0, 500, 400};
    DrawTextA(canvas.dc, "x", -1, &wide, DT_CALCRECT);
    EXPECT_LT(wide.right, 500);
    EXPECT_EQ(wide.bottom, tm.tmHeight);
}

// What each call draws must look like the plain text given on the right.
TEST_F(GdiText, PrefixesMarkMnemonicsUnlessTheyAreOff) {
    struct Case {
        const char* text;
        UINT format;
        const char* shows;
    };
    const Case cases[] = {
        {"Tom & Jerry", DT_NOPREFIX, "Tom & Jerry"},
        {"Tom && Jerry", 0, "Tom & Jerry"},
        {"Tom && Jerry", DT_NOPREFIX, "Tom && Jerry"},
        {"a&&&&b", 0, "a&&b"},
    };
    for (const Case& c : cases) {
        GdiCanvas drawn(200, 30), plain(200, 30);
        Prepare(drawn);
        Prepare(plain);
        RECT r{0, 0, 200, 30};
        DrawTextA(drawn.dc, c.text, -1, &r, c.format | DT_SINGLELINE);
        TextOutA(plain.dc, 0, 0, c.shows, static_cast<int>(std::strlen(c.shows)));
        EXPECT_EQ(drawn.Bytes(), plain.Bytes()) << c.text;
    }
    // A marked letter is drawn underlined: the text measures as without the mark and differs
    // from the plain text only below its baseline.
    GdiCanvas marked(100, 30), plain(100, 30);
    Prepare(marked);
    Prepare(plain);
    RECT r{0, 0, 100, 30};
    DrawTextA(marked.dc, "&File", -1, &r, DT_SINGLELINE);
    TextOutA(plain.dc, 0, 0, "File", 4);
    EXPECT_NE(marked.Bytes(), plain.Bytes());
    TEXTMETRICA tm{};
    GetTextMetricsA(marked.dc, &tm);
    for (int y = 0; y < tm.tmAscent; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(marked.At(x, y), plain.At(x, y)) << x << "," << y;
    RECT measured{0, 0, 0, 0};
    DrawTextA(marked.dc, "&File", -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    SIZE extent{};
    GetTextExtentPoint32A(marked.dc, "File", 4, &extent);
    EXPECT_EQ(measured.right, extent.cx);
}

TEST_F(GdiText, AlignmentFlagsPlaceTheText) {
    struct Case {
        UINT format;
        int x, y;  // expected ink centre: 0 start, 1 middle, 2 end of the rectangle
    };
    const Case cases[] = {{DT_LEFT | DT_TOP, 0, 0},
                          {DT_CENTER | DT_VCENTER, 1, 1},
                          {DT_RIGHT | DT_BOTTOM, 2, 2},
                          {DT_CENTER | DT_BOTTOM, 1, 2},
                          {DT_RIGHT | DT_VCENTER, 2, 1}};
    for (const Case& c : cases) {
        GdiCanvas canvas(240, 90);
        Prepare(canvas);
        RECT r{20, 10, 220, 80};
        DrawTextA(canvas.dc, "Middle", -1, &r, c.format | DT_SINGLELINE);
        RECT ink = canvas.Ink(kPaper);
        ASSERT_LT(ink.left, ink.right) << c.format;
        int gapLeft = ink.left - r.left, gapRight = r.right - ink.right;
        int gapTop = ink.top - r.top, gapBottom = r.bottom - ink.bottom;
        auto placed = [](int before, int after) {
            return before < 4 ? 0 : after < 6 ? 2 : std::abs(before - after) <= 4 ? 1 : -1;
        };
        EXPECT_EQ(placed(gapLeft, gapRight), c.x) << "format " << c.format << " gaps " << gapLeft << "/" << gapRight;
        EXPECT_EQ(placed(gapTop, gapBottom), c.y) << "format " << c.format << " gaps " << gapTop << "/" << gapBottom;
    }
}

TEST_F(GdiText, EscapementTurnsTheTextCounterClockwiseAboutItsOrigin) {
    auto drawn = [&](int escapement) {
        LOGFONTA log{};
        GetObjectA(font, sizeof(log), &log);
        log.lfEscapement = escapement;
        HFONT turned = CreateFontIndirectA(&log);
        auto canvas = std::make_unique<GdiCanvas>(120, 120);
        canvas->Fill(kPaper);
        SelectObject(canvas->dc, turned);
        SetBkMode(canvas->dc, TRANSPARENT);
        TextOutA(canvas->dc, 30, 100, "Rotated", 7);
        SelectObject(canvas->dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(turned);
        return canvas;
    };
    auto flat = drawn(0), up = drawn(900), alsoUp = drawn(-2700);
    RECT a = flat->Ink(kPaper), b = up->Ink(kPaper);
    EXPECT_GT(a.right - a.left, 2 * (a.bottom - a.top));
    EXPECT_GT(b.bottom - b.top, 2 * (b.right - b.left));
    // Upwards from the origin, with the glyphs' tops to the left of it... the cell lies right of x.
    EXPECT_LE(b.bottom, 101);
    EXPECT_GE(b.left, 29);
    EXPECT_LE(b.left, 40);
    EXPECT_EQ(up->Bytes(), alsoUp->Bytes());
    // The same letters: turned back, the ink is as long as the flat text is wide.
    EXPECT_NEAR(b.bottom - b.top, a.right - a.left, 2);
}

TEST_F(GdiText, OpaqueTextFillsItsCellWithTheBackgroundColour) {
    GdiCanvas canvas(100, 30);
    Prepare(canvas);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    TextOutA(canvas.dc, 5, 5, "Hi", 2);
    SIZE extent{};
    GetTextExtentPoint32A(canvas.dc, "Hi", 2, &extent);
    EXPECT_EQ(canvas.Count(RGB(0, 0, 255)) + canvas.Count(RGB(255, 0, 0)), extent.cx * extent.cy);
    EXPECT_GT(canvas.Count(RGB(255, 0, 0)), 10);
    RECT ink = canvas.Ink(kPaper);
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.right, 5 + extent.cx);
    // Aligned right and at the baseline, the same text ends at the reference point.
    canvas.Fill(kPaper);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextAlign(canvas.dc, TA_RIGHT | TA_BASELINE);
    TextOutA(canvas.dc, 90, 25, "Hi", 2);
    ink = canvas.Ink(kPaper);
    EXPECT_LE(ink.right, 90);
    EXPECT_GE(ink.right, 85);
    EXPECT_LE(ink.bottom, 26);
}

}  // namespace
