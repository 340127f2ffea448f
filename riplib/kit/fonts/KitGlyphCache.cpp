#include "riplib/kit/fonts/KitGlyphCache.h"

#include <cstring>

bool KitGlyphKey::operator==(const KitGlyphKey& other) const {
    return font == other.font && code == other.code && std::memcmp(scale, other.scale, sizeof scale) == 0;
}

size_t KitGlyphCache::Hash::operator()(const KitGlyphKey& key) const {
    // Word by word (every glyph of a page is looked up); the matrices go in by
    // their bits, as they compare.
    uint64_t h = key.font * 0x9E3779B97F4A7C15ull ^ key.code;
    for (const double v : key.scale) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return size_t(h ^ (h >> 32));
}

const KitGlyphOutline* KitGlyphCache::Outline(const KitGlyphKey& key, const Extract& extract) {
    if (const auto found = m_index.find(key); found != m_index.end()) {
        ++m_hits;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->present ? &found->second->outline : nullptr;
    }
    ++m_misses;
    Entry entry{key, {}, false, 0};
    entry.present = extract(&entry.outline) && !entry.outline.segments.empty();
    if (!entry.present) entry.outline.segments.clear();
    entry.outline.segments.shrink_to_fit();
    entry.bytes = sizeof(Entry) + entry.outline.segments.capacity() * sizeof(kit_segment);
    m_entries.push_front(std::move(entry));
    m_index.emplace(key, m_entries.begin());
    m_bytes += m_entries.front().bytes;
    Evict();
    return m_entries.front().present ? &m_entries.front().outline : nullptr;
}

// The newest entry always stays, however large, so the caller's outline lives.
void KitGlyphCache::Evict() {
    while (m_bytes > m_limit && m_entries.size() > 1) {
        const Entry& last = m_entries.back();
        m_bytes -= last.bytes;
        m_index.erase(last.key);
        m_entries.pop_back();
    }
}
