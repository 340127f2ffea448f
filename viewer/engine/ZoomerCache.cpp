/*
 * Keeps tiles and their use stamps in two parallel arrays guarded by one lock. Find and Insert
 * give a tile the next stamp and a hold, so the lowest stamp marks the tile unused for longest,
 * and deletions pass over held tiles. Insert takes over the tile whatever its answer, and ends by
 * evicting until memory suffices or no unheld tile is left. DeleteSlot, MemoryIsShort and
 * EvictOldestLocked expect the caller to hold the lock.
 */
#include "viewer/engine/ZoomerCache.h"

#include <algorithm>

#include "core/options/QBXOptsDb.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZSubImage.h"

namespace {

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Free percent of a total, as whole numbers; a total the system does not report counts as
// all free, so that an unknown figure never empties the cache.
DWORDLONG FreePercent(DWORDLONG available, DWORDLONG total) {
    // Dividing the total first avoids the overflow that available * 100 could bring. Of 16000
    // bytes with 2500 free, 2500 / 160 gives 15, which is not below a limit of 15.
    const DWORDLONG hundredth = total / 100;
    return hundredth ? available / hundredth : 100;
}

}  // namespace

ZoomerCache::ZoomerCache()
    : m_memoryStatus([](MEMORYSTATUSEX& status) {
          // The system call fails unless the structure's size is filled in first.
          status.dwLength = sizeof status;
          return GlobalMemoryStatusEx(&status) != FALSE;
      }) {
    std::fill(std::begin(m_pSlots), std::end(m_pSlots), nullptr);
    std::fill(std::begin(m_nStamps), std::end(m_nStamps), 0u);
}

ZoomerCache::~ZoomerCache() { Clear(); }

void ZoomerCache::SetMemoryStatus(MemoryStatus status) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_memoryStatus = std::move(status);
}

// The caller has made sure that nobody holds the tile. Pointer and stamp are cleared together
// because EvictOldestLocked takes a stamp above 0 as proof of a tile.
void ZoomerCache::DeleteSlot(int slot) {
    delete m_pSlots[slot];
    m_pSlots[slot] = nullptr;
    m_nStamps[slot] = 0;
}

ZSubImage* ZoomerCache::Find(const ZImageInfo* image, const RECT& rect, double zoom, std::uint32_t mask, bool quick,
                             bool exact) {
    std::lock_guard<std::mutex> hold(m_lock);
    int full = -1, quickSlot = -1;
    // The search stops at the first full tile but goes on past a quick one, in case a full one
    // follows.
    for (int i = 0; i < kSlots && full < 0; ++i) {
        const ZSubImage* tile = m_pSlots[i];
        if (!tile || !ZImageInfo::SameImage(tile->m_pImage, image) || !Contains(tile->m_rRect, rect) ||
            tile->m_dZoom != zoom)
            continue;
        // A mask fits when the tile has every channel asked for: 0101 fits a tile of 0111, while a
        // tile of 0011 leaves 0100 over and is passed by.
        const bool maskFits = tile->m_nChannelMask == mask || (!exact && (mask & ~tile->m_nChannelMask) == 0);
        if (!maskFits || (!quick && tile->m_bQuick)) continue;
        if (tile->m_bQuick) quickSlot = i;
        else full = i;
    }
    // The full picture makes an earlier quick one of the same place useless.
    if (full >= 0 && quickSlot >= 0 && !m_pSlots[quickSlot]->IsInUse()) DeleteSlot(quickSlot);
    const int found = full >= 0 ? full : quickSlot;
    if (found < 0) return nullptr;
    m_nStamps[found] = m_nNextStamp++;
    // Held before the lock is let go, so that no eviction can delete the tile on its way to the
    // caller.
    m_pSlots[found]->Hold();
    return m_pSlots[found];
}

bool ZoomerCache::Insert(ZSubImage* tile) {
    if (!tile) return false;
    // Done before the lock is taken: the tile is in no slot yet, and other threads need not wait
    // for the GDI calls.
    if (!tile->GetPalette() && BuildPalette(tile) != 0) {
        delete tile;
        return false;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i)
        if (!m_pSlots[i]) slot = i;
    if (slot < 0) {
        for (int i = 0; i < kSlots; ++i)
            if (!m_pSlots[i]->IsInUse() && (slot < 0 || m_nStamps[i] < m_nStamps[slot])) slot = i;
    }
    if (slot < 0) {
        delete tile;
        return false;
    }
    if (m_pSlots[slot]) DeleteSlot(slot);
    m_pSlots[slot] = tile;
    m_nStamps[slot] = m_nNextStamp++;
    // The hold has to come before the eviction below, which could otherwise delete the tile just
    // stored.
    tile->Hold();

    // Read anew each time, so that a changed setting takes effect with the next tile.
    const Limits limits = ReadLimits();
    // This ends because each eviction empties a slot, and the answer is false once no unheld tile
    // remains.
    while (MemoryIsShort(limits) && EvictOldestLocked()) {}
    return true;
}

bool ZoomerCache::MemoryIsShort(const Limits& limits) {
    MEMORYSTATUSEX status{};
    // A status that cannot be read counts as enough memory, so nothing is evicted on its account.
    if (!m_memoryStatus || !m_memoryStatus(status)) return false;
    return FreePercent(status.ullAvailPhys, status.ullTotalPhys) < DWORDLONG(limits.physical) ||
           FreePercent(status.ullAvailPageFile, status.ullTotalPageFile) < DWORDLONG(limits.page);
}

bool ZoomerCache::EvictOldest() {
    // The mutex is not recursive, so Insert, which already holds it, calls EvictOldestLocked
    // directly.
    std::lock_guard<std::mutex> hold(m_lock);
    return EvictOldestLocked();
}

bool ZoomerCache::EvictOldestLocked() {
    int oldest = -1;
    for (int i = 0; i < kSlots; ++i)
        if (m_nStamps[i] > 0 && !m_pSlots[i]->IsInUse() && (oldest < 0 || m_nStamps[i] < m_nStamps[oldest])) oldest = i;
    if (oldest < 0) return false;
    DeleteSlot(oldest);
    return true;
}

void ZoomerCache::RemoveImage(const ZImageInfo* image) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (int i = 0; i < kSlots; ++i)
        if (m_pSlots[i] && !m_pSlots[i]->IsInUse() && ZImageInfo::SameImage(m_pSlots[i]->m_pImage, image))
            DeleteSlot(i);
}

void ZoomerCache::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    for (int i = 0; i < kSlots; ++i)
        if (m_pSlots[i] && !m_pSlots[i]->IsInUse()) DeleteSlot(i);
}

ZSubImage* ZoomerCache::PeekSlot(int slot) {
    std::lock_guard<std::mutex> hold(m_lock);
    return slot >= 0 && slot < kSlots ? m_pSlots[slot] : nullptr;
}

int ZoomerCache::CountTiles() {
    std::lock_guard<std::mutex> hold(m_lock);
    return int(std::count_if(std::begin(m_pSlots), std::end(m_pSlots), [](const ZSubImage* t) { return t; }));
}

ZoomerCache::Limits ZoomerCache::ReadLimits() {
    Limits limits;
    QBXOptsDb registry;
    if (registry.LoadReg("Software\\Ostrel\\Tessaline\\Current_Version", "Zoomer") != 0) return limits;
    // A missing value is read as 0, which lies outside the range and so gives the default as well.
    auto inRange = [](long value, long fallback) { return value >= 4 && value <= 84 ? value : fallback; };
    limits.physical = inRange(registry.GetLong("CachePhysLimit", 0L), kDefaultPhysLimit);
    limits.page = inRange(registry.GetLong("CachePageLimit", 0L), kDefaultPageLimit);
    return limits;
}
