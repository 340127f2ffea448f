/*
 * Builds, copies and compares tile keys. SetKey is the one place that copies the key's fields, so
 * a field added to the key belongs there and in operator== alike.
 */
#include "viewer/engine/ZSubImageInfo.h"

#include "platform/win32/win32_env.h"
#include "viewer/engine/ZImageInfo.h"

ZSubImageInfo::ZSubImageInfo() : m_nCreated(GetTickCount()) {}

ZSubImageInfo::ZSubImageInfo(ZImageInfo* image, const RECT& rect, double zoom, std::uint32_t channelMask, bool quick)
    : m_pImage(image),
      m_rRect(rect),
      m_dZoom(zoom),
      m_nChannelMask(channelMask),
      m_bQuick(quick),
      m_nCreated(GetTickCount()) {}

ZSubImageInfo::ZSubImageInfo(const ZSubImageInfo& other) : m_nCreated(GetTickCount()) { SetKey(other); }

// Unlike a copy construction, an assignment leaves the target's creation time as it was.
ZSubImageInfo& ZSubImageInfo::operator=(const ZSubImageInfo& other) {
    SetKey(other);
    return *this;
}

void ZSubImageInfo::SetKey(const ZSubImageInfo& other) {
    m_pImage = other.m_pImage;
    m_rRect = other.m_rRect;
    m_dZoom = other.m_dZoom;
    m_nChannelMask = other.m_nChannelMask;
    m_bQuick = other.m_bQuick;
}

// Channel 33 tests bit 1, the same as channel 1; the mask also keeps the shift below 32, beyond
// which it would be undefined.
bool ZSubImageInfo::IsChannelOn(int channel) const { return (m_nChannelMask >> (channel & 31)) & 1u; }

bool ZSubImageInfo::operator==(const ZSubImageInfo& other) const {
    // The zoom is compared exactly, so equal keys need the identical double.
    return m_rRect.left == other.m_rRect.left && m_rRect.top == other.m_rRect.top &&
           m_rRect.right == other.m_rRect.right && m_rRect.bottom == other.m_rRect.bottom && m_dZoom == other.m_dZoom &&
           m_nChannelMask == other.m_nChannelMask && m_bQuick == other.m_bQuick &&
           ZImageInfo::SameImage(m_pImage, other.m_pImage);
}
