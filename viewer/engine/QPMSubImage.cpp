/*
 * Looks up one channel's stored sample at a pixel, giving -1 where there is none.
 */
#include "viewer/engine/QPMSubImage.h"

QPMSubImage::QPMSubImage(const ZSubImageInfo& key, int width, int height, int channels)
    : ZSubImage(key), m_nWidth(width), m_nHeight(height), m_nChannels(channels) {}

int QPMSubImage::GetSample(int channel, const POINT& point) const {
    if (point.x < 0 || point.x >= m_nWidth || point.y < 0 || point.y >= m_nHeight) return -1;
    if (channel < 0 || channel >= m_nChannels || !m_pSamples) return -1;
    // With width 10 and 4 channels, channel 1 at point (3, 2) lies at (3 + 20) * 4 + 1 = 93.
    const std::size_t at =
        (std::size_t(point.x) + std::size_t(point.y) * std::size_t(m_nWidth)) * std::size_t(m_nChannels) +
        std::size_t(channel);
    return at < m_pSamples->size() ? (*m_pSamples)[at] : -1;
}
