#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

#include "riplib/kit/fonts/KitGlyphOutline.h"

// Which outline: the font, how it is scaled and the glyph.
struct KitGlyphKey {
    uint64_t font = 0;     // the caller's identity of the font
    double scale[8] = {};  // the matrices the font engine scaled the font with
    uint32_t code = 0;
    bool operator==(const KitGlyphKey& other) const;
};

// The glyph outlines of a page, each taken from the font engine once. The least
// recently used outlines go once the cache holds more than its byte limit, so a
// page of many fonts and sizes keeps its memory bounded. An outline that a path
// or a display list still holds when its turn to go comes is kept aside, out of
// the count, until nobody holds it: its memory is theirs until then, and a glyph
// shown again meanwhile takes it rather than a copy of its own.
class KitGlyphCache {
  public:
    static constexpr size_t kDefaultLimit = size_t(4) << 20;
    explicit KitGlyphCache(size_t byte_limit = kDefaultLimit) : m_limit(byte_limit) {}

    // The outline of `key`, made by `extract` the first time it is asked for
    // (false: the glyph has none, which is remembered too). NULL when the glyph
    // has no outline; the pointer is good until the next call.
    using Extract = std::function<bool(KitGlyphOutline*)>;
    const KitGlyphOutline* Outline(const KitGlyphKey& key, const Extract& extract);

    size_t hits() const { return m_hits; }
    size_t misses() const { return m_misses; }
    size_t bytes() const { return m_bytes; }
    // The outlines kept aside while others hold them.
    size_t held() const { return m_held.size(); }

  private:
    struct Hash {
        size_t operator()(const KitGlyphKey& key) const;
    };
    struct Entry {
        KitGlyphKey key;
        KitGlyphOutline outline;
        bool present;
        size_t bytes;
        bool aside = false;  // in m_held
    };
    void Evict();
    void Drop(std::list<Entry>& from, std::list<Entry>::iterator entry);

    size_t m_limit;
    size_t m_bytes = 0;
    size_t m_hits = 0;
    size_t m_misses = 0;
    std::list<Entry> m_entries;  // most recently used first
    std::list<Entry> m_held;     // gone from m_entries while held elsewhere
    std::unordered_map<KitGlyphKey, std::list<Entry>::iterator, Hash> m_index;
};
