// Region operations on span lists, against a bitmap of the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_region.h"

namespace {

constexpr int kSize = 40;
using Bitmap = std::vector<bool>;  // kSize x kSize, row-major

struct Shape {
    kit_shape* shape;
    explicit Shape(kit_shape* s) : shape(s) {}
    ~Shape() {
        if (shape != nullptr) kit_destroy(&shape->header);
    }
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
};

// Random spans in any order, overlapping and touching, some empty and some
// reaching past the bitmap's sides (which the bitmap then cuts).
kit_shape* RandomSpans(std::mt19937& random, Bitmap& bits) {
    std::uniform_int_distribution<int> count(0, 30), line(0, kSize - 1), x(-3, kSize + 3), length(0, 12);
    const int n = count(random);
    kit_shape* shape = kit_shape_new(n);
    bits.assign(kSize * kSize, false);
    for (int i = 0; i < n; ++i) {
        const int y = line(random), x0 = x(random), x1 = x0 + length(random);
        shape->spans[i] = {y, x0, x1};
        for (int p = std::max(x0, 0); p < std::min(x1, kSize); ++p) bits[size_t(y * kSize + p)] = true;
    }
    return shape;
}

// The result is canonical and holds exactly the expected pixels.
void ExpectPixels(const kit_shape* result, const Bitmap& expected, const char* what) {
    ASSERT_NE(result, nullptr);
    Bitmap got(kSize * kSize, false);
    for (int i = 0; i < result->nspans; ++i) {
        const kit_span& s = result->spans[i];
        ASSERT_LT(s.x0, s.x1) << what;
        if (i > 0) {
            const kit_span& p = result->spans[i - 1];
            ASSERT_TRUE(p.y < s.y || (p.y == s.y && p.x1 < s.x0)) << what << ": spans sorted, disjoint, apart";
        }
        ASSERT_GE(result->bbox.x1, s.x1);
        ASSERT_LE(result->bbox.x0, s.x0);
        for (int p = std::max(s.x0, 0); p < std::min(s.x1, kSize); ++p) got[size_t(s.y * kSize + p)] = true;
    }
    EXPECT_EQ(got, expected) << what;
}

TEST(KitRegion, UnionIntersectAndSubtractAgreeWithABitmapOnRandomSpanLists) {
    std::mt19937 random(20261215);
    for (int round = 0; round < 300; ++round) {
        Bitmap a, b;
        Shape sa(RandomSpans(random, a)), sb(RandomSpans(random, b));
        // Pixels outside the bitmap take part too; clip both to it first so the bitmap sees everything.
        const kit_box inside = {0, 0, kSize, kSize};
        Shape frame(kit_region_box(&inside));
        Shape ca(kit_region_intersect(sa.shape, frame.shape)), cb(kit_region_intersect(sb.shape, frame.shape));
        ExpectPixels(ca.shape, a, "clipped a");
        Bitmap u(a.size()), n(a.size()), d(a.size());
        for (size_t i = 0; i < a.size(); ++i) u[i] = a[i] || b[i], n[i] = a[i] && b[i], d[i] = a[i] && !b[i];
        Shape su(kit_region_union(ca.shape, cb.shape));
        Shape sn(kit_region_intersect(ca.shape, cb.shape));
        Shape sd(kit_region_subtract(ca.shape, cb.shape));
        ExpectPixels(su.shape, u, "union");
        ExpectPixels(sn.shape, n, "intersection");
        ExpectPixels(sd.shape, d, "difference");
        EXPECT_EQ(kit_region_empty(sn.shape), std::find(n.begin(), n.end(), true) == n.end());
        if (HasFatalFailure()) return;
    }
}

TEST(KitRegion, EmptyOperandsAndBoxes) {
    const kit_box box = {1.2, 2.5, 4.6, 3.5};  // the centres of pixels 1..4 of line 2
    Shape r(kit_region_box(&box));
    ASSERT_NE(r.shape, nullptr);
    ASSERT_EQ(r.shape->nspans, 1);
    EXPECT_EQ(r.shape->spans[0].y, 2);
    EXPECT_EQ(r.shape->spans[0].x0, 1);
    EXPECT_EQ(r.shape->spans[0].x1, 5);
    Shape u(kit_region_union(nullptr, r.shape)), n(kit_region_intersect(r.shape, nullptr)),
        d(kit_region_subtract(r.shape, r.shape));
    ASSERT_NE(u.shape, nullptr);
    EXPECT_EQ(u.shape->nspans, 1);
    EXPECT_TRUE(kit_region_empty(n.shape));
    EXPECT_TRUE(kit_region_empty(d.shape));
    EXPECT_GT(d.shape->bbox.x0, d.shape->bbox.x1) << "an empty region's box is empty";
}

}  // namespace
