#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "agg_curves.h"
#include "riplib/kit/raster/kit_raster_curves.h"

using kitraster::CurveFlattener;
using kitraster::CurveRows;

namespace {

struct Curve {
    double x1, y1, x2, y2, x3, y3, x4, y4;
};

std::vector<Curve> Curves() {
    std::vector<Curve> curves = {
        {0, 0, 30, 100, 70, -100, 100, 0},                // an S
        {0, 0, 100, 100, 0, 100, 100, 0},                 // a loop
        {10, 10, 90, 90, 10, 90, 90, 10},                 // a cusp
        {0, 0, 10, 10, 20, 20, 30, 30},                   // in order on a line
        {0, 0, 30, 30, 10, 10, 20, 20},                   // on a line, out of order
        {5, 5, 5, 5, 5, 5, 5, 5},                         // one point
        {5, 5, 40, 60, -20, 30, 5, 5},                    // closed on itself
        {0, 0, 0, 0, 50, 80, 50, 80},                     // control points on the ends
        {0.5, -3000, 4000, 200, -2500, 900, 1000, 4000},  // long, across many bands
    };
    std::mt19937 random(4711);
    std::uniform_real_distribution<double> v(-500, 500);
    for (int i = 0; i < 200; ++i)
        curves.push_back({v(random), v(random), v(random), v(random), v(random), v(random), v(random), v(random)});
    return curves;
}

// The points after the first, as agg::conv_curve gives them of AGG's own flattening.
std::vector<agg::point_d> AggPoints(const Curve& c, double scale) {
    agg::curve4_div curve;
    curve.approximation_scale(scale);
    curve.init(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
    std::vector<agg::point_d> points;
    double x, y;
    curve.vertex(&x, &y);
    while (!agg::is_stop(curve.vertex(&x, &y))) points.push_back({x, y});
    return points;
}

bool Same(const agg::point_d& a, const agg::point_d& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// A whole curve is flattened into exactly the points AGG's flattening gives.
TEST(CurvesTest, WholeCurvesFlattenAsAggDoes) {
    for (const Curve& c : Curves()) {
        for (const double scale : {0.25, 1.0, 2.0, 7.3}) {
            CurveFlattener flattener(scale, nullptr);
            flattener.Flatten(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
            const std::vector<agg::point_d> expected = AggPoints(c, scale);
            ASSERT_EQ(flattener.Points().size(), expected.size()) << c.x1 << " " << c.y1 << " scale " << scale;
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_TRUE(Same(flattener.Points()[i], expected[i])) << "point " << i << " scale " << scale;
        }
    }
}

// Flattened for a band, a curve keeps every segment of the whole flattening
// that reaches the band's lines, in order, and what it joins in their place
// lies all above or all below them: the band paints what the whole curve paints there.
TEST(CurvesTest, ForABandOnlyWhatCannotReachItIsJoined) {
    const CurveRows bands[] = {{-2, 40},
                               {38, 120},
                               {-600, -300},
                               {250, 251},
                               {-4000, 4000},
                               // lines of a transformed curve: y on the page = 0.5 x - 2 y + 30
                               {-20, 60, 0.5, -2, 30},
                               // a stroke's: two points kept at each end of what is joined
                               {38, 120, 0, 1, 0, 2}};
    for (const Curve& c : Curves()) {
        const double scale = 1.5;
        CurveFlattener whole(scale, nullptr);
        whole.Flatten(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
        std::vector<agg::point_d> full = {{c.x1, c.y1}};
        full.insert(full.end(), whole.Points().begin(), whole.Points().end());
        for (const CurveRows& rows : bands) {
            CurveFlattener banded(scale, &rows);
            banded.Flatten(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4);
            std::vector<agg::point_d> kept = {{c.x1, c.y1}};
            kept.insert(kept.end(), banded.Points().begin(), banded.Points().end());
            const auto side = [&rows](const agg::point_d& p) {
                const double y = rows.a * p.x + rows.b * p.y + rows.c;
                return y < rows.lo ? -1 : y > rows.hi ? 1 : 0;
            };
            // Each kept point is a point of the whole flattening, in order; the
            // points passed over between two kept ones, and those two, lie on one side.
            size_t at = 0;
            for (size_t i = 1; i < kept.size(); ++i) {
                size_t next = at + 1;
                while (next < full.size() && !Same(full[next], kept[i])) ++next;
                ASSERT_LT(next, full.size()) << "a point not of the whole flattening";
                if (next > at + 1) {
                    const int s = side(full[at]);
                    EXPECT_NE(s, 0) << "joined from a point on the band's lines";
                    for (size_t k = at; k <= next; ++k) EXPECT_EQ(side(full[k]), s) << "point " << k;
                }
                at = next;
            }
            EXPECT_EQ(at, full.size() - 1) << "the curve's end";
            if (rows.lo < -3000) {
                EXPECT_EQ(kept.size(), full.size()) << "a band over the whole curve keeps all of it";
            }
        }
    }
}
