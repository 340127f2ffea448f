#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "viewer/engine/ZSubImage.h"

// A tile of a ripped raster file: beside its picture, the coverage samples it was converted
// from (pixel-interleaved, one byte per channel), shared with the tiles that differ from it
// only in the channels shown.
class QPMSubImage : public ZSubImage {
  public:
    using Samples = std::shared_ptr<std::vector<std::uint8_t>>;

    QPMSubImage(const ZSubImageInfo& key, int width, int height, int channels);

    // The coverage 0 to 255, or -1 for a point outside the tile or a channel it does not have.
    int GetSample(int channel, const POINT& point) const override;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetChannelCount() const { return m_nChannels; }
    const Samples& GetSamples() const { return m_pSamples; }
    void SetSamples(Samples samples) { m_pSamples = std::move(samples); }

  private:
    Samples m_pSamples;
    int m_nWidth, m_nHeight, m_nChannels;
};
