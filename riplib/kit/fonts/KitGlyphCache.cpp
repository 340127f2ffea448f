#include "riplib/kit/fonts/KitGlyphCache.h"

#include <cstring>

bool KitGlyphKey::operator==(const KitGlyphKey& other) const {
    return font == other.font && code == other.code && std::memcmp(scale, other.scale, sizeof scale) == 0;
}

size_t KitGlyphCache::Hash::operator()(const KitGlyphKey& key) const {
    // FNV-1a over the key's fields; the matrices compare bit for bit.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t length) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    mix(&key.font, sizeof key.font);
    mix(key.scale, sizeof key.scale);
    mix(&key.code, sizeof key.code);
    return size_t(h);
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
