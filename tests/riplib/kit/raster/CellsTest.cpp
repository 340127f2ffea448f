#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "agg_rasterizer_scanline_aa.h"
#include "agg_rasterizer_sl_clip.h"
#include "agg_scanline_p.h"
#include "riplib/kit/raster/kit_raster_cells.h"

using kitraster::Cells;

namespace {

struct Point {
    double x, y;
};
using Polygon = std::vector<Point>;
using Pixels = std::set<std::pair<int, int>>;  // (line, column)

constexpr int kColumns = 120;
constexpr double kClipTop = -1, kClipBottom = 82;  // the page's lines 0 .. 80, a line beyond each side

// The pixels AGG's own rasterizer covers to at least `threshold` on lines top .. bottom.
Pixels AggPixels(const std::vector<Polygon>& polygons, bool even_odd, int threshold, int top, int bottom) {
    agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
    rasterizer.auto_close(false);
    rasterizer.clip_box(0, kClipTop, kColumns, kClipBottom);
    rasterizer.filling_rule(even_odd ? agg::fill_even_odd : agg::fill_non_zero);
    for (const Polygon& p : polygons) {
        rasterizer.move_to_d(p[0].x, p[0].y);
        for (size_t i = 1; i < p.size(); ++i) rasterizer.line_to_d(p[i].x, p[i].y);
        rasterizer.line_to_d(p[0].x, p[0].y);
    }
    Pixels pixels;
    if (!rasterizer.rewind_scanlines()) return pixels;
    agg::scanline32_p8 scanline;
    scanline.reset(rasterizer.min_x(), rasterizer.max_x());
    while (rasterizer.sweep_scanline(scanline)) {
        const int y = scanline.y();
        if (y < top || y > bottom) continue;
        unsigned spans = scanline.num_spans();
        for (auto span = scanline.begin(); spans-- > 0; ++span) {
            const int len = span->len < 0 ? -span->len : span->len;
            for (int i = 0; i < len; ++i) {
                const int cover = span->covers[span->len < 0 ? 0 : i];
                if (cover >= threshold && span->x + i >= 0 && span->x + i < kColumns) pixels.insert({y, span->x + i});
            }
        }
    }
    return pixels;
}

// The pixels the cells of lines top .. bottom give, checking that runs come in order and apart.
Pixels CellPixels(Cells& cells, const std::vector<Polygon>& polygons, bool even_odd, int threshold, int top,
                  int bottom) {
    agg::rasterizer_sl_clip_dbl clipper;
    clipper.clip_box(0, kClipTop, kColumns, kClipBottom);
    cells.Reset(top, bottom);
    for (const Polygon& p : polygons) {
        for (size_t i = 0; i < p.size(); ++i) {
            const Point& a = p[i];
            const Point& b = p[(i + 1) % p.size()];
            clipper.move_to(a.x, a.y);
            clipper.line_to(cells, b.x, b.y);
        }
    }
    Pixels pixels;
    int last_y = top - 1, last_x = -1;
    cells.Sweep(even_odd, threshold, kColumns, nullptr, [&](int y, int x0, int x1) {
        EXPECT_TRUE(y >= top && y <= bottom && x0 >= 0 && x1 <= kColumns && x0 < x1) << y << " " << x0 << " " << x1;
        EXPECT_TRUE(y > last_y || (y == last_y && x0 > last_x)) << "line " << y << " run at " << x0;
        last_y = y;
        last_x = x1;
        for (int x = x0; x < x1; ++x) pixels.insert({y, x});
    });
    return pixels;
}

Polygon Box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

struct Case {
    const char* name;
    std::vector<Polygon> polygons;
};

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"box on pixel edges", {Box(10, 5, 30, 20)}},
        {"box off the grid", {Box(10.3, 5.7, 30.2, 20.9)}},
        {"sliver below a 256th of a pixel", {Box(40.1, 10.2, 40.102, 10.4)}},
        {"triangle", {{{5.5, 2.25}, {100.75, 40.5}, {20.1, 77.9}}}},
        {"upward and leftward edges", {{{110.2, 70.1}, {3.7, 60.3}, {60.6, 1.2}}}},
        {"flat edges across many columns", {{{0.5, 30.1}, {119.5, 30.9}, {119.5, 31.6}, {0.5, 32.3}}}},
        {"vertical edges inside pixels", {Box(7.4, 0.6, 7.9, 79.2), Box(50.5, 3.1, 90.25, 79.9)}},
        {"star, self-crossing", {{{60, 2}, {80, 78}, {20, 30}, {100, 30}, {40, 78}}}},
        {"a box inside another, same turn", {Box(10, 10, 110, 70), Box(30.5, 20.5, 90.5, 60.5)}},
        {"a box inside another, opposite turn",
         {Box(10, 10, 110, 70), {{30.5, 20.5}, {30.5, 60.5}, {90.5, 60.5}, {90.5, 20.5}}}},
        {"off the left, right, top and bottom", {{{-40, -30}, {200, 10.5}, {150, 120}, {-10, 90.5}}}},
        {"steep and shallow",
         {{{60.01, -5}, {60.2, 100}, {61.9, 100}, {59.3, -5}}, {{-3, 40.4}, {130, 41.1}, {130, 41.2}}}},
    };
    // Thin triangles across every line, far more cells than the room the test's
    // cells are given at first: the buffers grow past it, keeping what they hold.
    Case comb{"comb of many edges", {}};
    for (int i = 0; i < 40; ++i)
        comb.polygons.push_back({{2.3 + 2.9 * i, -3.5}, {3.9 + 2.9 * i, 84.2}, {1.1 + 2.9 * i, 60.7}});
    cases.push_back(comb);
    // Random polygons, from a fixed seed: many slopes, directions and crossings.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> x(-20, kColumns + 20), y(-10, 92);
    for (int n = 0; n < 60; ++n) {
        Polygon p;
        for (int i = 0, corners = 3 + n % 6; i < corners; ++i) p.push_back({x(random), y(random)});
        cases.push_back({"random", {p}});
    }
    return cases;
}

}  // namespace

// The cells give each pixel exactly the coverage AGG's rasterizer gives it, on
// whatever lines are kept: a band's lines get what the whole outline gives
// them, however the band cuts its edges.
TEST(CellsTest, PixelsAsAggsRasterizerGivesThemOnEveryBand) {
    struct Band {
        int top, bottom;
    };
    const Band bands[] = {{0, 80}, {0, 0}, {1, 7}, {8, 30}, {31, 31}, {32, 63}, {64, 80}, {17, 18}, {79, 80}};
    Cells cells;  // one for every case: what an outline leaves must not reach the next
    cells.Reserve(1024);
    for (const Case& c : Cases()) {
        for (const bool even_odd : {false, true}) {
            for (const int threshold : {1, 128}) {
                for (const Band& band : bands) {
                    const Pixels expected = AggPixels(c.polygons, even_odd, threshold, band.top, band.bottom);
                    EXPECT_EQ(CellPixels(cells, c.polygons, even_odd, threshold, band.top, band.bottom), expected)
                        << c.name << (even_odd ? " even-odd" : " non-zero") << " threshold " << threshold << " lines "
                        << band.top << ".." << band.bottom;
                }
            }
        }
    }
}

// An outline swept in part (stopped) or not at all leaves nothing behind for the next.
TEST(CellsTest, StoppedOrUnsweptOutlineLeavesNothing) {
    const std::vector<Polygon> big = {Box(2.5, 1.5, 100.5, 70.5)}, small = {Box(20, 20, 24, 22)};
    const Pixels expected = AggPixels(small, false, 1, 0, 80);
    ASSERT_FALSE(expected.empty());

    Cells cells;
    agg::rasterizer_sl_clip_dbl clipper;
    clipper.clip_box(0, kClipTop, kColumns, kClipBottom);
    // Put in and never swept.
    cells.Reset(0, 80);
    clipper.move_to(big[0][0].x, big[0][0].y);
    clipper.line_to(cells, big[0][2].x, big[0][2].y);
    EXPECT_EQ(CellPixels(cells, small, false, 1, 0, 80), expected);
    // Stopped at its first line.
    cells.Reset(0, 80);
    for (size_t i = 0; i < 4; ++i) {
        clipper.move_to(big[0][i].x, big[0][i].y);
        clipper.line_to(cells, big[0][(i + 1) % 4].x, big[0][(i + 1) % 4].y);
    }
    const std::atomic<bool> stop{true};
    int runs = 0;
    EXPECT_FALSE(cells.Sweep(false, 1, kColumns, &stop, [&](int, int, int) { ++runs; }));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(CellPixels(cells, small, false, 1, 0, 80), expected);
}
