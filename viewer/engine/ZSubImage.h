#pragma once

#include <atomic>

#include "viewer/engine/ZSubImageInfo.h"

class CBitmap;
class CPalette;

// A rendered tile: its picture (a DIB section) and, for pictures of at most 256 colours, its
// palette; both owned.
//
// A tile is held while someone uses it: the cache adds a hold for each Find and Insert, and the
// holder drops it with Release (the render when it has announced the tile, the window when it
// lets the tile go). The cache never deletes a held tile.
class ZSubImage : public ZSubImageInfo {
  public:
    explicit ZSubImage(const ZSubImageInfo& key);
    ZSubImage(const ZSubImage&) = delete;
    ZSubImage& operator=(const ZSubImage&) = delete;
    ~ZSubImage() override;

    // The sample of a channel at a point in tile pixels; what stands for no value is the
    // source's.
    virtual int GetSample(int channel, const POINT& point) const = 0;

    CBitmap* GetBitmap() const { return m_pBitmap; }
    // Takes ownership; a bitmap held before is deleted.
    void SetBitmap(CBitmap* bitmap);
    CPalette* GetPalette() const { return m_pPalette; }
    void SetPalette(CPalette* palette);

    bool IsInUse() const { return m_nHolds.load() > 0; }
    int GetHoldCount() const { return m_nHolds.load(); }
    // Drops one hold; the tile may go with the next eviction once none is left.
    void Release();

  private:
    friend class ZoomerCache;
    // Only the cache adds holds, under its lock, so that a tile it finds unheld stays so.
    void Hold() { ++m_nHolds; }

    CBitmap* m_pBitmap = nullptr;
    CPalette* m_pPalette = nullptr;
    std::atomic<int> m_nHolds{0};
};
