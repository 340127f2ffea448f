// Paths packed into the display list come back bit for bit: every form, with
// its box, its glyph flag and its segment count, and the path objects a
// playback hands out are only reused when no device holds on to them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "riplib/kit/api/kit_objects.h"
#include "riplib/kit/api/kit_path_box.h"
#include "riplib/kit/api/kit_path_place.h"
#include "riplib/kit/dlist/kit_dlist.h"
#include "riplib/kit/dlist/kit_dlist_paths.h"

namespace {

using kitdlist::PackPath;

struct Case {
    const char* name;
    std::vector<kit_segment> segments;
    int charpath;
    bool own_bbox;  // the bbox is not the points' box
    bool rect;      // packed as a rectangle
};

kit_segment move(double x, double y) { return {KIT_SEG_MOVE, {{x, y}, {}, {}}}; }
kit_segment line(double x, double y) { return {KIT_SEG_LINE, {{x, y}, {}, {}}}; }
kit_segment close() { return {KIT_SEG_CLOSE, {}}; }
kit_segment curve(double x, double y) { return {KIT_SEG_CURVE, {{x, y + 1}, {x + 1, y}, {x, y}}}; }

// Coordinates that a round trip through float or fixed point would change.
constexpr double kA = 10.000000000000002, kB = -3.1e-9, kC = 1234567.890123, kD = 0.1;

const Case kCases[] = {
    {"AlongX", {move(kA, kB), line(kC, kB), line(kC, kD), line(kA, kD), close()}, 0, false, true},
    {"AlongY", {move(kA, kB), line(kA, kD), line(kC, kD), line(kC, kB), close()}, 0, false, true},
    {"ReturningToItsStart",
     {move(kA, kB), line(kC, kB), line(kC, kD), line(kA, kD), line(kA, kB), close()},
     0,
     false,
     true},
    {"NotQuiteARectangle", {move(kA, kB), line(kC, kB), line(kC, kD), line(kA + 1e-12, kD), close()}, 0, false, false},
    {"AGlyphRectangle", {move(kA, kB), line(kC, kB), line(kC, kD), line(kA, kD), close()}, 1, false, false},
    {"ARectangleWithABoxOfItsOwn", {move(kA, kB), line(kC, kB), line(kC, kD), line(kA, kD), close()}, 0, true, false},
    {"OpenRectangle", {move(kA, kB), line(kC, kB), line(kC, kD), line(kA, kD)}, 0, false, false},
    {"Curves", {move(kA, kB), curve(kC, kD), line(-kC, kD), curve(kB, kA), close(), move(1, 2)}, 0, false, false},
    {"Empty", {}, 0, false, false},
};

kit_path* make(const Case& c) {
    kit_path* p = kit_path_new(int(c.segments.size()));
    for (size_t i = 0; i < c.segments.size(); ++i) p->segments[i] = c.segments[i];
    p->nsegments = int(c.segments.size());
    p->charpath = c.charpath;
    p->bbox = c.own_bbox ? kit_box{-5, -5, 5, 5} : kit_path_box(p);
    return p;
}

bool same_bits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

void expect_same(const kit_path& got, const kit_path& want, const std::string& name) {
    ASSERT_EQ(got.nsegments, want.nsegments) << name;
    EXPECT_EQ(got.charpath, want.charpath) << name;
    EXPECT_TRUE(same_bits(&got.bbox, &want.bbox, sizeof got.bbox)) << name;
    for (int i = 0; i < want.nsegments; ++i) {
        EXPECT_EQ(got.segments[i].kind, want.segments[i].kind) << name << " segment " << i;
        const int points = want.segments[i].kind == KIT_SEG_CURVE ? 3 : want.segments[i].kind == KIT_SEG_CLOSE ? 0 : 1;
        EXPECT_TRUE(same_bits(got.segments[i].p, want.segments[i].p, sizeof(kit_point) * size_t(points)))
            << name << " segment " << i;
    }
}

TEST(KitDlistPaths, EveryFormComesBackBitForBit) {
    kitdlist::PathScratch scratch;
    for (const Case& c : kCases) {
        kit_path* path = make(c);
        // Packed after other bytes, as into a record, with the box of its points found on the way.
        std::vector<uint8_t> packed{0xAB};
        kit_box packed_box{};
        PackPath(path, packed, &packed_box);
        EXPECT_EQ(packed[0], 0xAB) << c.name;
        packed.erase(packed.begin());
        EXPECT_EQ(kitdlist::PackedPathSize(packed.data()), packed.size()) << c.name;
        EXPECT_EQ(kitdlist::PackedPathIsRect(packed.data()), c.rect) << c.name;
        EXPECT_EQ(kitdlist::PackedPathSegments(packed.data()), path->nsegments) << c.name;
        const kit_box box = kitdlist::PackedPathBox(packed.data()), want = kit_path_box(path);
        EXPECT_TRUE(same_bits(&box, &want, sizeof box)) << c.name;
        EXPECT_TRUE(same_bits(&packed_box, &want, sizeof box)) << c.name;
        const kit_path* back = scratch.Unpack(packed.data());
        ASSERT_NE(back, nullptr) << c.name;
        expect_same(*back, *path, c.name);
        kit_destroy(&path->header);
    }
    // A rectangle keeps only its corners.
    std::vector<uint8_t> packed;
    kit_path* rect = make(kCases[0]);
    PackPath(rect, packed);
    EXPECT_LE(packed.size(), 1 + 4 * sizeof(double));
    kit_destroy(&rect->header);
    packed.clear();
    kit_box none_box{};
    PackPath(nullptr, packed, &none_box);
    EXPECT_TRUE(kitdlist::PackedPathIsNone(packed.data()));
    EXPECT_EQ(kitdlist::PackedPathSize(packed.data()), packed.size());
    EXPECT_GT(none_box.x0, none_box.x1);
}

// The box of a path's points, bit for bit: the first point starts it, a NaN
// after it leaves the box as it was, and of equal values the first stays.
TEST(KitDlistPaths, TheBoxOfThePointsKeepsItsBits) {
    const double nan = std::nan("");
    struct BoxCase {
        const char* name;
        std::vector<kit_point> points;
        kit_box want;
    };
    const BoxCase cases[] = {
        {"None", {}, {1, 1, 0, 0}},
        {"Spread", {{3, 4}, {-1, 9}, {2, -7}}, {-1, -7, 3, 9}},
        {"NaNFirst", {{nan, 5}, {3, 1}}, {nan, 1, nan, 5}},
        {"NaNLater", {{1, 2}, {nan, nan}, {-1, 4}}, {-1, 2, 1, 4}},
        {"PositiveZeroFirst", {{0.0, 0.0}, {-0.0, -0.0}}, {0.0, 0.0, 0.0, 0.0}},
        {"NegativeZeroFirst", {{-0.0, -0.0}, {0.0, 0.0}}, {-0.0, -0.0, -0.0, -0.0}},
    };
    for (const BoxCase& c : cases) {
        std::vector<kit_segment> segments;
        for (const kit_point& p : c.points)
            segments.push_back({segments.empty() ? KIT_SEG_MOVE : KIT_SEG_LINE, {p, {}, {}}});
        kit_path* path = make({c.name, segments, 0, false, false});
        const kit_box got = kit_path_box(path);
        EXPECT_TRUE(same_bits(&got, &c.want, sizeof got)) << c.name;
        std::vector<uint8_t> packed;
        kit_box packed_box{};
        PackPath(path, packed, &packed_box);
        EXPECT_TRUE(same_bits(&packed_box, &c.want, sizeof got)) << c.name;
        const kit_box again = kitdlist::PackedPathBox(packed.data());
        EXPECT_TRUE(same_bits(&again, &c.want, sizeof got)) << c.name;
        kit_destroy(&path->header);
    }
}

TEST(KitDlistPaths, APathADeviceHoldsIsNotUsedAgain) {
    kitdlist::PathScratch scratch;
    std::vector<uint8_t> first, second;
    kit_path* a = make(kCases[0]);
    kit_path* b = make(kCases[7]);
    PackPath(a, first);
    PackPath(b, second);
    kit_path* held = scratch.Unpack(first.data());
    kit_ref(&held->header);  // a device keeps it
    kit_path* next = scratch.Unpack(second.data());
    EXPECT_NE(next, held);
    expect_same(*held, *a, "held");
    expect_same(*next, *b, "next");
    kit_destroy(&held->header);
    // Nobody holds the second: the third packing goes into it.
    EXPECT_EQ(scratch.Unpack(first.data()), next);
    kit_destroy(&a->header);
    kit_destroy(&b->header);
}

}  // namespace

namespace {

// A glyph's outline placed on the page, as the page front end places it.
kit_path* placed(kit_path* outline, const kit_matrix& m, kit_point at) {
    kit_path* p = kit_path_new(outline->nsegments);
    KitPointBox box;
    kit_place_segments(outline->segments, size_t(outline->nsegments), m, at, p->segments, &box);
    p->charpath = 1;
    p->bbox = box.Box();
    p->placed_from = outline;
    kit_ref(&outline->header);
    p->placed_by = m;
    p->placed_at = at;
    return p;
}

}  // namespace

// A placed glyph is kept as its outline and its placing, far smaller than its
// points, and comes back bit for bit; the list holds the outline until it is
// done with it. A placed path a device changed on the way, or whose box is not
// its points', is kept as its points.
TEST(KitDlistPaths, APlacedGlyphComesBackBitForBitFromItsOutline) {
    const Case& glyph = kCases[7];  // curves
    kit_path* outline = make(glyph);
    const kit_matrix m = {2.9999999999999996, 0.1, -0.3, -3.0000000000000004, 1234.5678, 9876.54321};
    const kit_point at = {kA, kD};
    kitdlist::PathScratch scratch;
    std::vector<kit_path*> shared;
    struct Variant {
        const char* name;
        void (*change)(kit_path*);
        bool kept_placed;
    };
    const Variant variants[] = {
        {"AsPlaced", [](kit_path*) {}, true},
        {"AMovedPoint", [](kit_path* p) { p->segments[1].p[2].x = std::nextafter(p->segments[1].p[2].x, 0.0); }, false},
        {"AnotherBox", [](kit_path* p) { p->bbox.x0 -= 1; }, false},
        {"Unplaced", [](kit_path* p) { kit_path_unplace(p); }, false},
    };
    for (const Variant& v : variants) {
        kit_path* path = placed(outline, m, at);
        v.change(path);
        std::vector<uint8_t> packed, points;
        kit_box packed_box{};
        PackPath(path, packed, &packed_box, &shared);
        PackPath(path, points, nullptr);  // no list to hold the outline: its points
        EXPECT_EQ(packed.size() < points.size(), v.kept_placed) << v.name;
        EXPECT_EQ(kitdlist::PackedPathSize(packed.data()), packed.size()) << v.name;
        EXPECT_EQ(kitdlist::PackedPathSegments(packed.data()), path->nsegments) << v.name;
        const kit_box box = kitdlist::PackedPathBox(packed.data()), want = kit_path_box(path);
        EXPECT_TRUE(same_bits(&box, &want, sizeof box) || !v.kept_placed) << v.name;
        EXPECT_TRUE(same_bits(&packed_box, &want, sizeof box)) << v.name;
        kit_destroy(&path->header);
        // The path is gone; the packing still gives it from the outline the list holds.
        kit_path* again = placed(outline, m, at);
        v.change(again);
        const kit_path* back = scratch.Unpack(packed.data());
        ASSERT_NE(back, nullptr) << v.name;
        expect_same(*back, *again, v.name);
        kit_destroy(&again->header);
    }
    EXPECT_EQ(shared.size(), 1u);
    EXPECT_EQ(outline->header.refcount, 2);
    for (kit_path* p : shared) kit_destroy(&p->header);
    EXPECT_EQ(outline->header.refcount, 1);
    kit_destroy(&outline->header);
}
