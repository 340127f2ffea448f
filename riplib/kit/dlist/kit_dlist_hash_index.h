#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

// Finding a value kept before by its hash: the tables of a display list's
// states keep their values in vectors and find them through this index.

namespace kitdlist {

// Mixes one word into a running hash (FNV's start, a multiply and a shift).
constexpr uint64_t kHashStart = 1469598103934665603ull;
inline uint64_t MixHash(uint64_t h, uint64_t word) {
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
}

// The bytes of the fields `fields` gives (never padding), mixed eight at a
// time (a new state is hashed for every object of a drawing that changes it
// at each path).
template <typename T, typename Fields>
uint64_t HashOfFields(const T& value, Fields fields) {
    uint64_t h = kHashStart;
    const auto mix = [&h](uint64_t word) { h = MixHash(h, word); };
    fields(value, [&](const auto& field) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&field);
        size_t i = 0;
        for (; i + 8 <= sizeof field; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        if (i < sizeof field) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + i, sizeof field - i);
            mix(word ^ (uint64_t(sizeof field - i) << 56));
        }
    });
    return h;
}

template <typename T, typename Fields>
bool SameFields(const T& a, const T& b, Fields fields) {
    bool equal = true;
    const uint8_t* base_b = reinterpret_cast<const uint8_t*>(&b);
    const uint8_t* base_a = reinterpret_cast<const uint8_t*>(&a);
    fields(a, [&](const auto& field) {
        const size_t at = size_t(reinterpret_cast<const uint8_t*>(&field) - base_a);
        equal = equal && std::memcmp(&field, base_b + at, sizeof field) == 0;
    });
    return equal;
}

// Where the values of one hash are: the first id and a chain through the others.
class HashIndex {
  public:
    static constexpr uint32_t kNone = UINT32_MAX;
    template <typename Same>
    uint32_t Find(uint64_t hash, const Same& same) const {
        const auto found = m_first.find(hash);
        for (uint32_t id = found == m_first.end() ? kNone : found->second; id != kNone; id = m_next[id])
            if (same(id)) return id;
        return kNone;
    }
    // Adds `id` (the next id) under `hash`. Throws std::bad_alloc.
    void Add(uint64_t hash, uint32_t id);
    void Clear();
    size_t Bytes() const;

  private:
    std::unordered_map<uint64_t, uint32_t> m_first;
    std::vector<uint32_t> m_next;
};

// The id of `value` in `values` (`last` tried first), added when new. Throws std::bad_alloc.
template <typename T, typename Fields>
uint32_t InternValue(std::vector<T>& values, HashIndex& index, uint32_t last, const T& value, Fields fields) {
    if (last != HashIndex::kNone && SameFields(values[last], value, fields)) return last;
    const uint64_t hash = HashOfFields(value, fields);
    const uint32_t found = index.Find(hash, [&](uint32_t id) { return SameFields(values[id], value, fields); });
    if (found != HashIndex::kNone) return found;
    values.push_back(value);
    const uint32_t id = uint32_t(values.size() - 1);
    try {
        index.Add(hash, id);
    } catch (...) {
        values.pop_back();
        throw;
    }
    return id;
}

}  // namespace kitdlist
