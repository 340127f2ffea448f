// The front end's path objects are used again only once no device holds them,
// and always come with room for the segments asked for.
#include <gtest/gtest.h>

#include "riplib/kit/pdffront/KitPathPool.h"

namespace {

void fill(kit_path* path, double x) {
    for (int i = 0; i < path->nsegments; ++i) path->segments[i] = {KIT_SEG_LINE, {{x, double(i)}, {}, {}}};
}

TEST(KitPathPool, APathIsUsedAgainOnlyWhenNoDeviceHoldsIt) {
    KitPathPool pool;
    kit_path* first = pool.Take(5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nsegments, 5);
    fill(first, 1);
    kit_ref(&first->header);  // a device keeps it
    kit_destroy(&first->header);
    kit_path* second = pool.Take(5);
    EXPECT_NE(second, first);
    EXPECT_EQ(first->segments[4].p[0].x, 1);
    kit_destroy(&second->header);
    // Let go by the device: free again, with its glyph flag and box cleared.
    first->charpath = 1;
    first->bbox = {1, 2, 3, 4};
    kit_destroy(&first->header);
    kit_path* again = pool.Take(3);
    EXPECT_TRUE(again == first || again == second);
    EXPECT_EQ(again->nsegments, 3);
    EXPECT_EQ(again->charpath, 0);
    EXPECT_EQ(again->bbox.x1, 0);
    kit_destroy(&again->header);
}

TEST(KitPathPool, EverySizeGetsRoomAndHeldPathsOutliveThePool) {
    kit_path* held[6];
    {
        KitPathPool pool;
        // Sizes that fit a kept path, grow it, and pass what a pool keeps.
        for (const int segments : {0, 1, 64, 65, 1000, (1 << 16) + 1, 3}) {
            kit_path* path = pool.Take(segments);
            ASSERT_NE(path, nullptr) << segments;
            ASSERT_EQ(path->nsegments, segments);
            fill(path, segments);
            kit_destroy(&path->header);
        }
        // More held at once than the pool keeps: each is a path of its own.
        for (int i = 0; i < 6; ++i) {
            held[i] = pool.Take(10);
            ASSERT_NE(held[i], nullptr);
            fill(held[i], i);
            for (int j = 0; j < i; ++j) EXPECT_NE(held[i], held[j]);
        }
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(held[i]->segments[9].p[0].x, i);
        kit_destroy(&held[i]->header);
    }
}

}  // namespace
