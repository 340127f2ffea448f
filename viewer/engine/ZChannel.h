#pragma once

#include <cstdint>
#include <string>

// One ink or colour channel of an image: its names, its sample range and the process-colour
// equivalent of the ink (C, M, Y, K as fractions of 65535).
class ZChannel {
  public:
    ZChannel() = default;
    ZChannel(std::string name, std::string shortName, std::int32_t minimum, std::int32_t maximum)
        : m_sName(std::move(name)), m_sShortName(std::move(shortName)), m_nMin(minimum), m_nMax(maximum) {}
    ZChannel(const ZChannel&) = default;
    ZChannel& operator=(const ZChannel&) = default;
    virtual ~ZChannel() = default;

    std::string m_sName;       // "Cyan", "Red", a spot colour's name
    std::string m_sShortName;  // "C", or a generated name such as "s1"
    std::int32_t m_nMin = -1;
    std::int32_t m_nMax = -1;
    std::uint16_t m_nCMYKSim[4] = {0, 0, 0, 0};
};
