/*
 * Init sorts the channels once into leading process channels and the spots after them, and
 * Convert, which changes nothing in the object, uses that result for each pixel. Convert tries
 * shortcuts for white, grey and plain CMYK before the general mix with spots. Init has to run
 * first, since Convert takes the number of samples per pixel from the channel list copied there.
 */
#include "viewer/engine/QPMInkConverter.h"

#include <algorithm>

namespace {

int ProcessComponent(char letter) {
    switch (letter) {
    case 'C': return 0;
    case 'M': return 1;
    case 'Y': return 2;
    case 'K': return 3;
    default: return -1;
    }
}

}  // namespace

void QPMInkConverter::Init(const std::vector<ZChannel>& channels, std::uint32_t mask) {
    m_vChannels = channels;
    const size_t n = channels.size();
    // Shifting a 64-bit value by 64 is undefined, so from 64 channels on the full mask is written
    // out; three channels give binary 111.
    const std::uint64_t all = n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    m_nVisibleMask = std::uint64_t(mask) & all;
    m_nProcessFlags = 0;
    m_nProcessCount = 0;
    std::fill(std::begin(m_nProcessIndex), std::end(m_nProcessIndex), -1);
    // The process channels lead; the first other channel (or a process letter seen twice)
    // ends them.
    for (const ZChannel& channel : channels) {
        const int component = channel.m_sShortName.empty() ? -1 : ProcessComponent(channel.m_sShortName[0]);
        // Channels C, M, C give two process channels; the second C then counts as a spot and shows
        // through its simulation.
        if (component < 0 || m_nProcessIndex[component] >= 0) break;
        m_nProcessIndex[component] = static_cast<int>(m_nProcessCount++);
        m_nProcessFlags |= 1u << component;
    }
    m_nSpotCount = 0;
    for (size_t i = m_nProcessCount; i < n; ++i)
        if (IsVisible(i)) ++m_nSpotCount;
    m_bAllProcessVisible = true;
    for (size_t i = 0; i < m_nProcessCount; ++i) m_bAllProcessVisible = m_bAllProcessVisible && IsVisible(i);
}

void QPMInkConverter::Convert(const std::uint8_t* s, std::uint8_t* bgr) const {
    const size_t n = m_vChannels.size();
    if (std::all_of(s, s + n, [](std::uint8_t v) { return v == 0; })) {
        bgr[0] = bgr[1] = bgr[2] = 255;
        return;
    }
    // The fast paths show every process channel, so they serve only when all are visible and
    // no spot is.
    if (m_nSpotCount == 0 && m_bAllProcessVisible) {
        // Cyan as the only process channel is shown as grey: coverage 55 gives 200 in all three
        // bytes.
        if (m_nProcessFlags == Process_C) {
            bgr[0] = bgr[1] = bgr[2] = static_cast<std::uint8_t>(255 - s[m_nProcessIndex[0]]);
            return;
        }
        if (m_nProcessFlags == (Process_C | Process_M | Process_Y | Process_K)) {
            const int k = 255 - s[m_nProcessIndex[3]];
            // Black scales down what the other ink leaves: yellow 0 with black 51 gives 255 * 204
            // / 255 = 204.
            bgr[0] = static_cast<std::uint8_t>((255 - s[m_nProcessIndex[2]]) * k / 255);
            bgr[1] = static_cast<std::uint8_t>((255 - s[m_nProcessIndex[1]]) * k / 255);
            bgr[2] = static_cast<std::uint8_t>((255 - s[m_nProcessIndex[0]]) * k / 255);
            return;
        }
    }
    int cmyk[4] = {0, 0, 0, 0};
    for (int component = 0; component < 4; ++component) {
        const int channel = m_nProcessIndex[component];
        if (channel >= 0 && IsVisible(size_t(channel))) cmyk[component] = s[channel];
    }
    // Full black makes k zero below, so no spot could change the result.
    if (cmyk[3] == 255) {
        bgr[0] = bgr[1] = bgr[2] = 0;
        return;
    }
    for (size_t i = m_nProcessCount; i < n; ++i) {
        if (!IsVisible(i) || s[i] == 0) continue;
        // The largest value wins instead of a sum, so the order of the spots has no effect:
        // coverage 255 at simulation 32768 gives 127.
        for (int component = 0; component < 4; ++component)
            cmyk[component] = std::max(cmyk[component], s[i] * int(m_vChannels[i].m_nCMYKSim[component]) / 65535);
    }
    const int k = 255 - cmyk[3];
    bgr[0] = static_cast<std::uint8_t>((255 - cmyk[2]) * k / 255);
    bgr[1] = static_cast<std::uint8_t>((255 - cmyk[1]) * k / 255);
    bgr[2] = static_cast<std::uint8_t>((255 - cmyk[0]) * k / 255);
}
