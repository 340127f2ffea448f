/*
 * Builds the band index as records arrive: Add opens a block or extends the last one, its lines
 * rounded outwards by the two helpers.
 */
#include "riplib/kit/dlist/kit_dlist_bands.h"

#include <algorithm>
#include <cmath>

namespace kitdlist {

// The cast rounds to nearest and may land above v: 0.1 becomes about 0.1000000015, so the next
// float down is returned.
float FloatBelow(double v) {
    const float f = float(v);
    return double(f) > v ? std::nextafter(f, -INFINITY) : f;
}

float FloatAbove(double v) {
    const float f = float(v);
    return double(f) < v ? std::nextafter(f, INFINITY) : f;
}

void BandIndex::Add(uint32_t chunk, uint32_t offset, StateTable::Id state, int32_t clip, uint32_t kinds,
                    const kit_box& box) {
    if (m_blocks.empty() || m_records >= kRecords || m_blocks.back().chunk != chunk) {
        m_blocks.push_back({chunk, offset, state, clip, 1, 0, 0});
        m_records = 0;
    }
    Block& b = m_blocks.back();
    ++m_records;
    b.kinds |= kinds;
    // A record with an empty box counts and leaves its kinds, but must not stretch the block's
    // lines.
    if (box.x0 > box.x1 || box.y0 > box.y1) return;
    const float y0 = FloatBelow(box.y0), y1 = FloatAbove(box.y1);
    if (b.y0 > b.y1) {
        b.y0 = y0;
        b.y1 = y1;
    } else {
        b.y0 = std::min(b.y0, y0);
        b.y1 = std::max(b.y1, y1);
    }
}

void BandIndex::Clear() {
    m_blocks.clear();
    m_records = 0;
}

}  // namespace kitdlist
