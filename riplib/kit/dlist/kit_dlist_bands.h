#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/dlist/kit_dlist_states.h"

// Where a band's objects are in a display list's records. Records are read in
// order from a running state, so a band cannot start at its first object; the
// list is cut instead into blocks of a few records each, and every block keeps
// where it starts, the running state there, the lines its painting records
// reach and the kinds of record it holds. A band then reads only the blocks
// that hold something it takes, and on a page of many objects it passes most
// of them by the block, not by the record.

namespace kitdlist {

// The float no further inside than v, below or above it: a box culled by
// such floats never drops what the exact box keeps.
float FloatBelow(double v);
float FloatAbove(double v);

class BandIndex {
  public:
    struct Block {
        uint32_t chunk, offset;  // where its first record is in the list's arena
        StateTable::Id state;    // the running state before it
        int32_t clip;
        float y0, y1;    // the lines its painting records reach (y0 > y1: none)
        uint32_t kinds;  // a bit for each kind of record it holds, and for the calls they carry
    };

    // Makes room for the next record, so that adding it cannot fail. Throws
    // std::bad_alloc. The room grows by doubling: reserving one more block at
    // a time copied the whole index for every new block.
    void Reserve() {
        if (m_blocks.size() == m_blocks.capacity()) m_blocks.reserve(std::max<size_t>(64, 2 * m_blocks.capacity()));
    }
    // A record written at `offset` of arena chunk `chunk` after the running
    // state `state`, `clip`; `kinds` its bits, `box` the box bands cull it by
    // (empty for records that paint nothing). After Reserve, it allocates nothing.
    void Add(uint32_t chunk, uint32_t offset, StateTable::Id state, int32_t clip, uint32_t kinds, const kit_box& box);
    // Whether the next record, added in arena chunk `chunk`, goes into the last block.
    bool Continues(uint32_t chunk) const {
        return !m_blocks.empty() && m_records < kRecords && m_blocks.back().chunk == chunk;
    }
    void Clear();
    const std::vector<Block>& Blocks() const { return m_blocks; }
    size_t Bytes() const { return m_blocks.capacity() * sizeof(Block); }

    // Records a block holds at most: a band reads few it does not need, and
    // the blocks cost a byte or two per record.
    static constexpr int kRecords = 16;

  private:
    std::vector<Block> m_blocks;
    int m_records = 0;  // in the last block
};

}  // namespace kitdlist
