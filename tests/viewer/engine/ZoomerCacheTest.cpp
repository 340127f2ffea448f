// The tile cache: lookups by cover, zoom, mask and quality, its 50 slots, holds, and eviction
// by the memory limits of the registry.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/mfc/GdiObjects.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_registry.h"
#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/TestSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerCache.h"

namespace {

using viewer_test::TestTile;

constexpr RECT kTile = {0, 0, 99, 99};
constexpr RECT kInside = {10, 10, 50, 50};

class ZoomerCacheTest : public ::testing::Test {
  protected:
    // The limits come from a registry of the test's own.
    tess_test::TempDir m_dir;
    tess_test::ScopedRegistry m_registry{m_dir.file("registry.sqlite")};
    ZImageInfo m_image;
    ZoomerCache m_cache;

    ZSubImage* Put(const RECT& rect, double zoom, uint32_t mask, bool quick) {
        auto* tile = new TestTile(ZSubImageInfo(&m_image, rect, zoom, mask, quick));
        EXPECT_TRUE(m_cache.Insert(tile));
        tile->Release();  // as a render does once it has announced the tile
        return tile;
    }
};

TEST_F(ZoomerCacheTest, LookupsByCoverZoomMaskAndQuality) {
    ZSubImage* full = Put(kTile, 1.0, 0x7, false);
    struct Case {
        const char* what;
        RECT rect;
        double zoom;
        uint32_t mask;
        bool quick, exact;
        bool hit;
    };
    const Case cases[] = {
        {"inside, same zoom and mask", kInside, 1.0, 0x7, false, true, true},
        {"the whole tile", kTile, 1.0, 0x7, false, true, true},
        {"reaching out of it", {10, 10, 100, 50}, 1.0, 0x7, false, true, false},
        {"a zoom off by 1e-7", kInside, 1.0000001, 0x7, false, true, false},
        {"fewer channels, exact", kInside, 1.0, 0x3, false, true, false},
        {"fewer channels, as a base", kInside, 1.0, 0x3, false, false, true},
        {"more channels, as a base", kInside, 1.0, 0xF, false, false, false},
        {"a quick request takes a full tile", kInside, 1.0, 0x7, true, true, true},
    };
    for (const Case& c : cases) {
        ZSubImage* found = m_cache.Find(&m_image, c.rect, c.zoom, c.mask, c.quick, c.exact);
        EXPECT_EQ(found == full, c.hit) << c.what;
        if (found) found->Release();
    }
    ZImageInfo other;
    EXPECT_EQ(m_cache.Find(&other, kInside, 1.0, 0x7, false, true), nullptr);
    EXPECT_EQ(full->GetHoldCount(), 0);

    // A full request is never answered by a quick tile.
    m_cache.Clear();
    Put(kTile, 0.5, 1, true);
    EXPECT_EQ(m_cache.Find(&m_image, kInside, 0.5, 1, false, true), nullptr);
    ZSubImage* quick = m_cache.Find(&m_image, kInside, 0.5, 1, true, true);
    ASSERT_NE(quick, nullptr);
    EXPECT_TRUE(quick->m_bQuick);
    EXPECT_EQ(quick->GetHoldCount(), 1);
    quick->Release();
}

TEST_F(ZoomerCacheTest, AFullTileRetiresAnEarlierQuickOne) {
    Put(kTile, 1.0, 1, true);                     // slot 0
    ZSubImage* full = Put(kTile, 1.0, 1, false);  // slot 1
    ZSubImage* later = Put(kTile, 1.0, 1, true);  // slot 2
    // A quick tile in use survives the lookup.
    ZSubImage* held = m_cache.Find(&m_image, kInside, 1.0, 1, true, true);
    ASSERT_EQ(held, full);
    held->Release();
    EXPECT_EQ(m_cache.PeekSlot(0), nullptr);  // the earlier quick tile went
    EXPECT_EQ(m_cache.PeekSlot(2), later);    // the later one stays

    m_cache.Clear();
    ZSubImage* shown = Put(kTile, 1.0, 1, true);
    ASSERT_EQ(m_cache.Find(&m_image, kTile, 1.0, 1, true, true), shown);  // the window holds it
    Put(kTile, 1.0, 1, false);
    ZSubImage* found = m_cache.Find(&m_image, kInside, 1.0, 1, true, true);
    EXPECT_FALSE(found->m_bQuick);
    found->Release();
    EXPECT_EQ(m_cache.PeekSlot(0), shown);  // in use: kept
    shown->Release();
}

TEST_F(ZoomerCacheTest, FiftySlotsOldestUnheldFirst) {
    std::vector<ZSubImage*> tiles;
    for (int i = 0; i < ZoomerCache::kSlots; ++i) tiles.push_back(Put({i, 0, i, 0}, 1.0, 1, false));
    EXPECT_EQ(m_cache.CountTiles(), 50);
    // Tile 0 is used again, so tile 1 is now the least recently stamped.
    m_cache.Find(&m_image, {0, 0, 0, 0}, 1.0, 1, false, true)->Release();
    ZSubImage* fiftyFirst = Put({60, 0, 60, 0}, 1.0, 1, false);
    EXPECT_EQ(m_cache.PeekSlot(1), fiftyFirst);
    EXPECT_EQ(m_cache.PeekSlot(0), tiles[0]);

    // Every tile held: the new one is dropped.
    std::vector<ZSubImage*> held;
    for (int i = 0; i < ZoomerCache::kSlots; ++i) {
        held.push_back(m_cache.PeekSlot(i));
        ASSERT_EQ(m_cache.Find(&m_image, held.back()->m_rRect, 1.0, 1, false, true), held.back());
    }
    EXPECT_FALSE(m_cache.Insert(new TestTile(ZSubImageInfo(&m_image, {70, 0, 70, 0}, 1.0, 1, false))));
    EXPECT_FALSE(m_cache.EvictOldest());
    m_cache.RemoveImage(&m_image);
    m_cache.Clear();
    EXPECT_EQ(m_cache.CountTiles(), 50);  // nothing held was deleted
    for (ZSubImage* tile : held) tile->Release();
    m_cache.RemoveImage(&m_image);
    EXPECT_EQ(m_cache.CountTiles(), 0);
}

TEST_F(ZoomerCacheTest, HoldsAreCounted) {
    ZSubImage* tile = Put(kTile, 1.0, 1, false);
    ZSubImage* a = m_cache.Find(&m_image, kTile, 1.0, 1, false, true);
    ZSubImage* b = m_cache.Find(&m_image, kInside, 1.0, 1, false, true);
    ASSERT_TRUE(a == tile && b == tile);
    EXPECT_EQ(tile->GetHoldCount(), 2);
    a->Release();
    EXPECT_FALSE(m_cache.EvictOldest());  // one holder is left
    b->Release();
    b->Release();  // one too many changes nothing
    EXPECT_EQ(tile->GetHoldCount(), 0);
    EXPECT_TRUE(m_cache.EvictOldest());
}

TEST_F(ZoomerCacheTest, TilesOfFewColoursGetAPalette) {
    auto* few = new TestTile(ZSubImageInfo(&m_image, kTile, 1.0, 1, false), 4, 4, 8);
    ASSERT_TRUE(m_cache.Insert(few));
    ASSERT_NE(few->GetPalette(), nullptr);
    PALETTEENTRY entries[16]{};
    EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(*few->GetPalette()), 0, 16, entries), 16u);
    EXPECT_EQ(entries[15].peRed, 255);
    EXPECT_EQ(entries[1].peGreen, 17);
    few->Release();
    auto* many = new TestTile(ZSubImageInfo(&m_image, kInside, 1.0, 1, false));
    ASSERT_TRUE(m_cache.Insert(many));
    EXPECT_EQ(many->GetPalette(), nullptr);  // true colour needs none
    many->Release();
    // A tile without a picture cannot be shown: the cache refuses it.
    struct Blank : ZSubImage {
        using ZSubImage::ZSubImage;
        int GetSample(int, const POINT&) const override { return 0; }
    };
    EXPECT_FALSE(m_cache.Insert(new Blank(ZSubImageInfo(&m_image, kTile, 2.0, 1, false))));
    EXPECT_EQ(m_cache.CountTiles(), 2);
}

void SetLimit(const char* name, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Ostrel\\Tessaline\\Current_Version\\Zoomer", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(ZoomerCacheTest, MemoryLimitsFromTheRegistry) {
    ZoomerCache::Limits limits = ZoomerCache::ReadLimits();  // no key: the defaults
    EXPECT_EQ(limits.physical, 15);
    EXPECT_EQ(limits.page, 50);
    const struct {
        const char *phys, *page;
        long physical, pageLimit;
    } cases[] = {{"3", "84", 15, 84}, {"85", "4", 15, 4}, {"20", "abc", 20, 50}, {"84", "0", 84, 50}};
    for (const auto& c : cases) {
        SetLimit("CachePhysLimit", c.phys);
        SetLimit("CachePageLimit", c.page);
        limits = ZoomerCache::ReadLimits();
        EXPECT_EQ(limits.physical, c.physical) << c.phys;
        EXPECT_EQ(limits.page, c.pageLimit) << c.page;
    }
}

TEST_F(ZoomerCacheTest, EvictsWhileMemoryIsShort) {
    SetLimit("CachePhysLimit", "20");
    SetLimit("CachePageLimit", "30");
    for (int i = 0; i < 10; ++i) Put({i, 0, i, 0}, 1.0, 1, false);
    ZSubImage* held = m_cache.Find(&m_image, {0, 0, 0, 0}, 1.0, 1, false, true);

    // Free memory at 19 percent for the next three queries: three of the oldest go (the held
    // one and the new one stay).
    int shortQueries = 3;
    m_cache.SetMemoryStatus([&](MEMORYSTATUSEX& status) {
        status.ullTotalPhys = status.ullTotalPageFile = 1000;
        status.ullAvailPhys = shortQueries-- > 0 ? 190 : 500;
        status.ullAvailPageFile = 500;
        return true;
    });
    Put({20, 0, 20, 0}, 1.0, 1, false);
    EXPECT_EQ(m_cache.CountTiles(), 11 - 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(m_cache.PeekSlot(i), nullptr) << i;
    EXPECT_EQ(m_cache.PeekSlot(0), held);

    // The page file short for good: everything unheld goes but the tile just stored.
    m_cache.SetMemoryStatus([](MEMORYSTATUSEX& status) {
        status.ullTotalPhys = status.ullTotalPageFile = 1000;
        status.ullAvailPhys = 900;
        status.ullAvailPageFile = 299;
        return true;
    });
    ZSubImage* last = new TestTile(ZSubImageInfo(&m_image, {30, 0, 30, 0}, 1.0, 1, false));
    ASSERT_TRUE(m_cache.Insert(last));
    EXPECT_EQ(m_cache.CountTiles(), 2);  // the held tile and the new one, still held by its render
    last->Release();
    held->Release();

    // No figures from the system: nothing is evicted for them.
    m_cache.SetMemoryStatus([](MEMORYSTATUSEX& status) {
        status = MEMORYSTATUSEX{};
        return true;
    });
    Put({40, 0, 40, 0}, 1.0, 1, false);
    EXPECT_EQ(m_cache.CountTiles(), 3);
}

}  // namespace
