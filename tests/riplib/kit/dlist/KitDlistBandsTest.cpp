// The band index of a display list: the lines of each block of records, and
// room made for a page of any number of records without copying the index
// again for every block.
#include <gtest/gtest.h>

#include "riplib/kit/dlist/kit_dlist_bands.h"

namespace {

using kitdlist::BandIndex;

TEST(KitDlistBands, BlocksKeepTheirLines) {
    BandIndex index;
    const kit_box nothing{1, 1, 0, 0};
    for (int i = 0; i < BandIndex::kRecords; ++i) {
        index.Reserve();
        index.Add(0, uint32_t(i * 10), {}, -1, 1, i == 3 ? kit_box{0, 5.5, 1, 7.25} : nothing);
    }
    index.Reserve();
    index.Add(0, 500, {}, -1, 2, {0, 100, 1, 101});
    ASSERT_EQ(index.Blocks().size(), 2u);
    EXPECT_EQ(index.Blocks()[0].y0, 5.5f);
    EXPECT_EQ(index.Blocks()[0].y1, 7.25f);
    EXPECT_EQ(index.Blocks()[1].offset, 500u);
    EXPECT_EQ(index.Blocks()[1].kinds, 2u);
}

TEST(KitDlistBands, APageOfManyRecordsMovesTheIndexAFewTimesOnly) {
    BandIndex index;
    const void* place = nullptr;
    int moves = 0;
    for (int i = 0; i < 100000; ++i) {
        index.Reserve();
        index.Add(0, uint32_t(i), {}, -1, 1, {0, double(i), 1, double(i) + 1});
        if (index.Blocks().data() != place) ++moves;
        place = index.Blocks().data();
    }
    EXPECT_EQ(index.Blocks().size(), size_t(100000 / BandIndex::kRecords));
    EXPECT_LT(moves, 20);
}

}  // namespace
