#pragma once

#include <cstdint>

#include "platform/mfc/mfc_messages.h"

class ZImageInfo;

// The key of a tile: which image, which rectangle of it (image pixels, inclusive corners), at
// which zoom (output pixels per image pixel), with which channels and whether quick. Keys are
// equal when all of these are; the creation time is not compared.
class ZSubImageInfo {
  public:
    ZSubImageInfo();
    ZSubImageInfo(ZImageInfo* image, const RECT& rect, double zoom, std::uint32_t channelMask, bool quick);
    // A copy is a new key of the same tile: it takes its own creation time.
    ZSubImageInfo(const ZSubImageInfo& other);
    ZSubImageInfo& operator=(const ZSubImageInfo& other);

    // Bit i (taken modulo 32) of the channel mask.
    virtual bool IsChannelOn(int channel) const;
    virtual ~ZSubImageInfo() = default;

    bool operator==(const ZSubImageInfo& other) const;
    bool operator!=(const ZSubImageInfo& other) const { return !(*this == other); }
    // Only the key's fields of the other are taken.
    void SetKey(const ZSubImageInfo& other);

    ZImageInfo* m_pImage = nullptr;  // not owned
    RECT m_rRect = {0, 0, 0, 0};
    double m_dZoom = 0.0;
    std::uint32_t m_nChannelMask = 0;
    bool m_bQuick = false;
    std::uint32_t m_nCreated = 0;  // GetTickCount at construction
};
