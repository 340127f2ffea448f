/*
 * Keeps flattened outlines under their byte keys, up to a budget of key and vertex bytes.
 */
#include "riplib/kit/raster/kit_raster_outline_cache.h"

namespace kitraster {

const OutlineVertices* OutlineCache::Find(const std::string& key) const {
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

void OutlineCache::Store(const std::string& key, const OutlineVertices& vertices) {
    const size_t bytes = vertices.size() * sizeof(OutlineVertex) + key.size();
    // Nothing is evicted to make room, so a smaller outline may still fit later.
    if (m_bytes + bytes > m_budget) return;
    // A key already present keeps its first vertices and adds no bytes.
    if (m_entries.emplace(key, vertices).second) m_bytes += bytes;
}

}  // namespace kitraster
