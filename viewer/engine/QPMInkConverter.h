#pragma once

#include <cstdint>
#include <vector>

#include "viewer/engine/ZChannel.h"

// Turns one pixel's ink coverages (0 to 255 per channel) into a screen colour: the leading
// process channels (short names beginning C, M, Y, K) mix as process colours, every other
// visible channel adds its CMYK simulation.
class QPMInkConverter {
  public:
    enum ProcessFlag { Process_C = 1, Process_M = 2, Process_Y = 4, Process_K = 8 };

    // The channels of the image and the channel mask of the request.
    void Init(const std::vector<ZChannel>& channels, std::uint32_t mask);
    // samples: one byte per channel; out: blue, green, red.
    void Convert(const std::uint8_t* samples, std::uint8_t* bgr) const;

    unsigned GetProcessFlags() const { return m_nProcessFlags; }
    // The visible channels that are not process channels.
    int GetSpotCount() const { return m_nSpotCount; }
    bool IsVisible(size_t channel) const { return channel < 64 && ((m_nVisibleMask >> channel) & 1u); }

  private:
    std::vector<ZChannel> m_vChannels;
    std::uint64_t m_nVisibleMask = 0;  // wide enough for images of 32 channels and more
    unsigned m_nProcessFlags = 0;
    size_t m_nProcessCount = 0;                 // the leading channels that are process channels
    int m_nProcessIndex[4] = {-1, -1, -1, -1};  // channel of C, M, Y, K, or -1
    int m_nSpotCount = 0;
    bool m_bAllProcessVisible = false;
};
