#include "riplib/kit/dlist/kit_dlist_hash_index.h"

namespace kitdlist {

void HashIndex::Add(uint64_t hash, uint32_t id) {
    m_next.push_back(kNone);
    const auto [at, fresh] = m_first.try_emplace(hash, id);
    if (!fresh) {
        // The newest id goes first in its chain.
        m_next.back() = at->second;
        at->second = id;
    }
}

void HashIndex::Clear() {
    // A page of many states gives its memory back.
    m_first = {};
    m_next = {};
}

size_t HashIndex::Bytes() const {
    if (m_next.capacity() == 0) return 0;
    // A node of the map holds its key, value and link; the buckets a pointer each.
    return m_first.size() * (sizeof(uint64_t) * 2 + sizeof(void*)) + m_first.bucket_count() * sizeof(void*) +
           m_next.capacity() * sizeof(uint32_t);
}

}  // namespace kitdlist
