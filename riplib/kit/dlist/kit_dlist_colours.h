#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "riplib/kit/api/kit_records.h"
#include "riplib/kit/dlist/kit_dlist_hash_index.h"

// The colours of a page's recorded calls, each distinct colour kept once. A
// page may give every object a colour of its own (a million fills, a million
// colours), so a colour is kept in a few dozen bytes rather than as a whole
// record: what it shares with most others (its space, colorant name, space
// record, tint count, erase flag and pattern) once in a small table, and its
// values packed after a reference to that: the process values that are not
// those of no paint, and the tints up to the last one that is not zero. A
// colour played back is the one recorded, field for field.

namespace kitdlist {

class ColourTable {
  public:
    ColourTable() = default;
    ColourTable(const ColourTable&) = delete;
    ColourTable& operator=(const ColourTable&) = delete;

    // The colour's id, added when new. Throws std::bad_alloc (also when the
    // page holds more colours than ids can name).
    uint32_t Intern(const kit_colour& colour);
    // The colour of `id` (safe on several threads at once).
    void Put(uint32_t id, kit_colour* out) const;
    size_t Bytes() const;
    // Lets the index Intern finds colours by go (a page of a million colours
    // keeps 8 MiB of it) once the page is recorded; the next Intern makes it again.
    void ReleaseIndex();
    void Clear();

  private:
    // What most colours share.
    struct Kind {
        uint32_t space;
        const kit_nameobj* name;
        kit_colour_space* cs;
        int ntints;
        int erase;
        const kit_pattern* pattern;
    };
    // A packed colour: its kind (a byte, or kWideKind and the kind's four
    // bytes), a byte of which process values it keeps (bit 0 gray, 1 to 3
    // rgb, 4 to 7 cmyk: the others are 0 for gray and rgb, 0xFFFF for cmyk),
    // the number of tints kept, those values, the tints.
    static constexpr uint8_t kWideKind = 0xFF;
    static constexpr size_t kMost = 1 + sizeof(uint32_t) + 2 + (8 + KIT_MAX_COLORANTS) * sizeof(uint16_t);
    // An id is where its packing is: its chunk above kChunkBits, its offset below.
    static constexpr int kChunkBits = 16;
    static constexpr size_t kChunk = size_t(1) << kChunkBits;
    // The first chunks are smaller, for the many pages of few colours.
    static size_t ChunkSize(size_t index) { return std::min(kChunk, size_t(4096) << std::min<size_t>(index, 4)); }

    const uint8_t* At(uint32_t id) const { return m_chunks[id >> kChunkBits].get() + (id & (kChunk - 1)); }
    // The bits set in each byte: std::popcount is a library call on the
    // baseline instruction set, made for every colour a page of many sets.
    static constexpr std::array<uint8_t, 256> kBitsSet = [] {
        std::array<uint8_t, 256> bits{};
        for (size_t i = 1; i < bits.size(); ++i) bits[i] = uint8_t((i & 1) + bits[i / 2]);
        return bits;
    }();
    static size_t PackedSize(const uint8_t* packed) {
        const size_t head = packed[0] == kWideKind ? 1 + sizeof(uint32_t) : 1;
        return head + 2 + 2 * (size_t(kBitsSet[packed[head]]) + size_t(packed[head + 1]));
    }
    // The slot of the packing of `size` bytes, or the empty slot where it goes.
    size_t Slot(const uint8_t* packed, size_t size) const;
    void Grow();

    std::vector<Kind> m_kinds;
    HashIndex m_kind_index;
    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    std::vector<uint32_t> m_ends;  // bytes in use of each chunk before the last
    size_t m_used = 0;             // bytes of the last chunk in use
    // Open addressing over the ids (their value plus one; 0: empty), at most half full.
    std::vector<uint32_t> m_slots;
    size_t m_count = 0;
    uint32_t m_last = HashIndex::kNone, m_last_kind = HashIndex::kNone;
};

}  // namespace kitdlist
