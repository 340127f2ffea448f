/*
 * Interns colours as packed byte strings and unpacks them again. Intern resolves the shared fields
 * to a kind id, packs the rest on the stack, then tries the last colour, the hash slots and
 * finally a copy into the chunks. Put reads the same layout from an id, so the two must change
 * together, and PackedSize with them. Packings stay where they are until Clear, which lets the
 * slots be dropped and rebuilt from them.
 */
#include "riplib/kit/dlist/kit_dlist_colours.h"

#include <cstring>
#include <new>
#include <utility>

namespace kitdlist {

namespace {

// The fields of a kind that are hashed and compared (padding never is).
const auto kKindFields = [](const auto& k, auto&& f) {
    f(k.space), f(k.name), f(k.cs), f(k.ntints), f(k.erase), f(k.pattern);
};

// A colour's process values in the order of a packing's bits, with the value
// of each that paints nothing, which a packing leaves out.
constexpr int kProcessValues = 8;
constexpr uint16_t kNoPaint[kProcessValues] = {0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

template <typename Colour>
auto* process_value(Colour& c, int i) {
    return i == 0 ? &c.gray : i < 4 ? &c.rgb[i - 1] : &c.cmyk[i - 4];
}

uint64_t hash_bytes(const uint8_t* bytes, size_t size) {
    uint64_t h = kHashStart;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = MixHash(h, word);
    }
    uint64_t word = 0;
    std::memcpy(&word, bytes + i, size - i);
    // The tail's length, 0 to 7, is mixed in too, so a tail of 01 and one of 01 00 do not give the
    // same word.
    return MixHash(h, word ^ (uint64_t(size - i) << 56));
}

}  // namespace

size_t ColourTable::Slot(const uint8_t* packed, size_t size) const {
    const size_t mask = m_slots.size() - 1;
    // The mask needs a power of two of slots, and the probe ends only because Intern keeps at
    // least half of them empty.
    for (size_t i = hash_bytes(packed, size) & mask;; i = (i + 1) & mask) {
        if (m_slots[i] == 0) return i;
        const uint8_t* kept = At(m_slots[i] - 1);
        // Sizes are compared first, so memcmp never reads past the end of the kept packing.
        if (PackedSize(kept) == size && std::memcmp(kept, packed, size) == 0) return i;
    }
}

void ColourTable::Grow() {
    // Doubling alone is not enough after ReleaseIndex, which leaves no slots but keeps the count:
    // with 5000 colours the size goes from 1024 up to 16384, the first to hold 10002.
    size_t slots = std::max<size_t>(1024, 2 * m_slots.size());
    while (slots < 2 * (m_count + 1)) slots *= 2;
    m_slots.assign(slots, 0);
    // Every colour kept, chunk after chunk. The colours are distinct, so each
    // takes the first empty slot from its hash's: the others' packings are
    // not read (on a page of a million colours, a miss of the cache each).
    const size_t mask = m_slots.size() - 1;
    for (size_t chunk = 0; chunk < m_chunks.size(); ++chunk) {
        // A chunk may end in unused bytes, as a packing is not split, so the walk stops at the
        // bytes in use.
        const size_t end = chunk + 1 < m_chunks.size() ? m_ends[chunk] : m_used;
        for (size_t offset = 0; offset < end;) {
            const uint32_t id = uint32_t(chunk << kChunkBits | offset);
            const uint8_t* kept = At(id);
            const size_t size = PackedSize(kept);
            size_t i = hash_bytes(kept, size) & mask;
            while (m_slots[i] != 0) i = (i + 1) & mask;
            m_slots[i] = id + 1;
            offset += size;
        }
    }
}

// The swap frees the memory, which clear() would keep.
void ColourTable::ReleaseIndex() { std::vector<uint32_t>().swap(m_slots); }

uint32_t ColourTable::Intern(const kit_colour& c) {
    const Kind kind{c.space, c.name, c.cs, c.ntints, c.erase, c.pattern};
    m_last_kind = InternValue(m_kinds, m_kind_index, m_last_kind, kind, kKindFields);
    uint8_t packed[kMost];
    uint8_t* at = packed;
    // Kind 254 is the last to fit in the byte; 255 is the mark itself, so from there on a kind
    // takes five bytes.
    if (m_last_kind < kWideKind) {
        *at++ = uint8_t(m_last_kind);
    } else {
        *at++ = kWideKind;
        std::memcpy(at, &m_last_kind, sizeof m_last_kind);
        at += sizeof m_last_kind;
    }
    uint8_t& kept = *at++;
    kept = 0;
    uint8_t tints = KIT_MAX_COLORANTS;
    while (tints > 0 && c.tints[tints - 1] == 0) --tints;
    *at++ = tints;
    for (int i = 0; i < kProcessValues; ++i) {
        const uint16_t value = *process_value(c, i);
        if (value == kNoPaint[i]) continue;
        kept |= uint8_t(1 << i);
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    }
    std::memcpy(at, c.tints, 2 * size_t(tints));
    // With a one-byte kind, only gray set and no tints, this is 1 + 2 + 2 * 1 = 5 bytes.
    const size_t size = PackedSize(packed);
    // A front end mostly sends the colour it sent last.
    if (m_last != HashIndex::kNone && PackedSize(At(m_last)) == size && std::memcmp(At(m_last), packed, size) == 0)
        return m_last;
    // This must come before Slot, which cannot probe an empty table. With 1024 slots, the 513th
    // colour makes it grow.
    if (2 * (m_count + 1) > m_slots.size()) Grow();
    const size_t slot = Slot(packed, size);
    if (m_slots[slot] != 0) return m_last = m_slots[slot] - 1;
    if (m_chunks.empty() || m_used + size > ChunkSize(m_chunks.size() - 1)) {
        // Ids name the chunk in the bits above the offset.
        if (m_chunks.size() == (size_t(1) << (32 - kChunkBits))) throw std::bad_alloc();
        auto chunk = std::make_unique<uint8_t[]>(ChunkSize(m_chunks.size()));
        // Both vectors get their room first, so neither push_back can throw and leave the ends out
        // of step with the chunks.
        m_ends.reserve(m_chunks.size());
        m_chunks.reserve(m_chunks.size() + 1);
        if (!m_chunks.empty()) m_ends.push_back(uint32_t(m_used));
        m_chunks.push_back(std::move(chunk));
        m_used = 0;
    }
    // Offset 40 in chunk 2 gives 2 * 65536 + 40 = 131112.
    const uint32_t id = uint32_t((m_chunks.size() - 1) << kChunkBits | m_used);
    std::memcpy(m_chunks.back().get() + m_used, packed, size);
    m_used += size;
    m_slots[slot] = id + 1;
    ++m_count;
    return m_last = id;
}

void ColourTable::Put(uint32_t id, kit_colour* out) const {
    const uint8_t* at = At(id);
    const auto take = [&at](auto& value) {
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
    };
    uint32_t kind_id = *at++;
    // The wide mark is replaced by the four-byte id that follows it.
    if (kind_id == kWideKind) take(kind_id);
    const Kind& kind = m_kinds[kind_id];
    *out = kit_colour{};
    out->space = kind.space;
    out->name = kind.name;
    out->cs = kind.cs;
    out->ntints = kind.ntints;
    out->erase = kind.erase;
    out->pattern = kind.pattern;
    const uint8_t kept = *at++, tints = *at++;
    for (int i = 0; i < kProcessValues; ++i) {
        uint16_t* value = process_value(*out, i);
        if (kept & (1 << i)) {
            take(*value);
        } else {
            *value = kNoPaint[i];
        }
    }
    std::memcpy(out->tints, at, 2 * size_t(tints));
}

size_t ColourTable::Bytes() const {
    // Chunks count at their full size, used or not.
    size_t chunks = m_chunks.capacity() * sizeof(m_chunks[0]);
    for (size_t i = 0; i < m_chunks.size(); ++i) chunks += ChunkSize(i);
    return m_kinds.capacity() * sizeof(Kind) + m_kind_index.Bytes() + chunks + m_slots.capacity() * sizeof(uint32_t) +
           m_ends.capacity() * sizeof(uint32_t);
}

void ColourTable::Clear() {
    // A page of many colours gives its memory back.
    m_kinds = {};
    m_kind_index.Clear();
    std::vector<std::unique_ptr<uint8_t[]>>().swap(m_chunks);
    m_ends = {};
    m_used = 0;
    m_slots = {};
    m_count = 0;
    // The remembered ids must go too, or the next Intern would read a colour and a kind already
    // freed.
    m_last = m_last_kind = HashIndex::kNone;
}

}  // namespace kitdlist
