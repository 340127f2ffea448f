#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/mfc/mfc_messages.h"
#include "platform/win32/win32_memory.h"

class ZImageInfo;
class ZSubImage;

// The rendered tiles of one source: 50 slots, oldest-used first out, and fewer while the
// machine runs short of memory (limits in the registry key "Zoomer" of the product).
class ZoomerCache {
  public:
    static constexpr int kSlots = 50;
    static constexpr long kDefaultPhysLimit = 15;  // percent of free physical memory
    static constexpr long kDefaultPageLimit = 50;  // percent of free page file
    // Where the memory status comes from (GlobalMemoryStatusEx unless a test says otherwise).
    using MemoryStatus = std::function<bool(MEMORYSTATUSEX& status)>;

    struct Limits {
        long physical = kDefaultPhysLimit;
        long page = kDefaultPageLimit;
    };

    ZoomerCache();
    ZoomerCache(const ZoomerCache&) = delete;
    ZoomerCache& operator=(const ZoomerCache&) = delete;
    // Deletes the tiles nobody holds.
    ~ZoomerCache();

    // A tile of the image and zoom that covers the rectangle, with the mask (exact) or a
    // superset of it (not exact); a quick request also takes a full tile, a full request never
    // a quick one. A full tile wins and a quick one found before it goes. The result is held
    // and restamped; null when none qualifies.
    ZSubImage* Find(const ZImageInfo* image, const RECT& rect, double zoom, std::uint32_t mask, bool quick, bool exact);
    // Stores the tile, held and stamped, in the first empty slot or in place of the oldest
    // unheld tile, then evicts while memory is short. False, with the tile deleted, when its
    // palette cannot be built or every slot holds a tile in use.
    bool Insert(ZSubImage* tile);
    // Deletes the unheld tile with the oldest stamp; false when there is none.
    bool EvictOldest();
    void RemoveImage(const ZImageInfo* image);
    // Deletes every tile nobody holds.
    void Clear();

    // A palette for a tile of at most 256 colours (none needed above): 0, or -1.
    static int BuildPalette(ZSubImage* tile);
    // The memory limits as they stand in the registry now; values outside 4 to 84 and a key
    // that cannot be read give the defaults.
    static Limits ReadLimits();

    void SetMemoryStatus(MemoryStatus status);
    // For tests and the viewer's diagnostics: the tile in a slot, without a hold.
    ZSubImage* PeekSlot(int slot);
    int CountTiles();

  private:
    bool EvictOldestLocked();
    void DeleteSlot(int slot);
    bool MemoryIsShort(const Limits& limits);

    std::mutex m_lock;
    ZSubImage* m_pSlots[kSlots];
    std::uint32_t m_nStamps[kSlots];  // 0 exactly when the slot is empty
    std::uint32_t m_nNextStamp = 1;
    MemoryStatus m_memoryStatus;
};
