#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/mfc_messages.h"
#include "viewer/engine/ZSubImageInfo.h"

class ZImageInfo;
class ZSubImage;
class ZoomerSource;
class ZoomerStatus;

// The job of one render thread, owned by the thread that runs it.
struct ZoomerRequest {
    ZoomerSource* m_pSource = nullptr;
    ZoomerStatus* m_pRequestor = nullptr;
    ZImageInfo* m_pImage = nullptr;
    RECT m_rRect = {0, 0, 0, 0};  // image pixels, inclusive corners
    double m_dZoom = 0.0;
    std::uint32_t m_nChannelMask = 0;
    bool m_bQuick = false;
    // A cached tile of the same image and zoom that covers the rectangle with at least the
    // channels, held for the render; null when none.
    ZSubImage* m_pBaseTile = nullptr;

    // What the render leaves for its thread: the tile it stored and still holds, whether that
    // tile was announced, and why the render failed.
    ZSubImage* m_pTile = nullptr;
    bool m_bDelivered = false;
    std::string m_sError;

    ZSubImageInfo Key() const { return ZSubImageInfo(m_pImage, m_rRect, m_dZoom, m_nChannelMask, m_bQuick); }
};
