#include "riplib/kit/fonts/KitGlyphCache.h"

#include <cstring>
#include <iterator>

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
        Entry& entry = *found->second;
        if (entry.aside) {
            // Counted again, as the most recently used.
            m_entries.splice(m_entries.begin(), m_held, found->second);
            entry.aside = false;
            m_bytes += entry.bytes;
            Evict();
        } else {
            m_entries.splice(m_entries.begin(), m_entries, found->second);
        }
        return entry.present ? &entry.outline : nullptr;
    }
    ++m_misses;
    Entry entry{key, {}, false, 0};
    entry.present = extract(&entry.outline) && !entry.outline.empty();
    if (!entry.present) entry.outline.Clear();
    entry.bytes = sizeof(Entry) + entry.outline.size() * sizeof(kit_segment);
    m_entries.push_front(std::move(entry));
    m_index.emplace(key, m_entries.begin());
    m_bytes += m_entries.front().bytes;
    Evict();
    return m_entries.front().present ? &m_entries.front().outline : nullptr;
}

void KitGlyphCache::Drop(std::list<Entry>& from, std::list<Entry>::iterator entry) {
    m_index.erase(entry->key);
    from.erase(entry);
}

// The newest entry always stays, however large, so the caller's outline lives.
// A few of the outlines kept aside are looked at each time, the oldest first,
// so that those nobody holds any more go in time.
void KitGlyphCache::Evict() {
    for (int i = 0; i < 4 && !m_held.empty(); ++i) {
        const auto last = std::prev(m_held.end());
        if (last->outline.held_elsewhere()) m_held.splice(m_held.begin(), m_held, last);
        else Drop(m_held, last);
    }
    while (m_bytes > m_limit && m_entries.size() > 1) {
        const auto last = std::prev(m_entries.end());
        m_bytes -= last->bytes;
        if (last->outline.held_elsewhere()) {
            last->aside = true;
            m_held.splice(m_held.begin(), m_entries, last);
        } else {
            Drop(m_entries, last);
        }
    }
}
