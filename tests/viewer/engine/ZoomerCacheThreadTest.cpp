// The tile cache under render threads: stores and look-ups from several threads while the
// user-interface thread lets tiles go, closes the image and evicts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/ScopedRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/viewer/engine/TestSource.h"
#include "viewer/engine/ZImageInfo.h"
#include "viewer/engine/ZoomerCache.h"

namespace {

using viewer_test::TestTile;

TEST(ZoomerCacheThreads, StoresAndLookupsWhileTilesComeAndGo) {
    tess_test::TempDir dir;
    tess_test::ScopedRegistry registry(dir.file("registry.sqlite"));
    ZImageInfo image, other;
    ZoomerCache cache;
    // Memory short on every other query, so that stores evict too.
    std::atomic<unsigned> queries{0};
    cache.SetMemoryStatus([&](MEMORYSTATUSEX& status) {
        status.ullTotalPhys = status.ullTotalPageFile = 1000;
        status.ullAvailPhys = queries++ % 2 ? 900 : 100;
        status.ullAvailPageFile = 900;
        return true;
    });
    constexpr int kRenders = 4, kRounds = 200;
    std::atomic<bool> go{false};
    std::atomic<int> stored{0};
    std::vector<std::thread> renders;
    for (int t = 0; t < kRenders; ++t) {
        renders.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                const RECT rect = {i % 60, t, i % 60 + 10, t + 10};
                ZImageInfo* of = i % 3 ? &image : &other;
                // A render stores its tile and drops its hold once announced; the window
                // finds it and holds it while shown.
                auto* tile = new TestTile(ZSubImageInfo(of, rect, 1.0, 0x3, i % 2 == 0));
                if (cache.Insert(tile)) {
                    ++stored;
                    tile->Release();
                }
                if (ZSubImage* shown = cache.Find(of, rect, 1.0, 0x1, true, false)) {
                    EXPECT_TRUE(shown->IsInUse());
                    shown->Release();
                }
            }
        });
    }
    go = true;
    for (int i = 0; i < kRounds; ++i) {
        if (i % 10 == 0) cache.RemoveImage(&other);
        cache.EvictOldest();
        EXPECT_LE(cache.CountTiles(), ZoomerCache::kSlots);
    }
    for (std::thread& render : renders) render.join();
    EXPECT_GT(stored, 0);
    // Every hold was dropped: the cache can empty itself.
    for (int i = 0; i < ZoomerCache::kSlots; ++i) {
        if (ZSubImage* tile = cache.PeekSlot(i)) {
            EXPECT_EQ(tile->GetHoldCount(), 0) << "slot " << i;
        }
    }
    cache.Clear();
    EXPECT_EQ(cache.CountTiles(), 0);
}

}  // namespace
