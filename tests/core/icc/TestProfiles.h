#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ICC profiles made by Little CMS 2 for the tests: a header of the given class and colour space,
// a description and the given tags (tone curves for TRC tags, an empty transform for A2B and B2A
// tags).
struct TestProfile {
    std::uint32_t deviceClass;
    std::uint32_t colorSpace;
    std::string description;
    std::vector<std::uint32_t> tags;
};

std::vector<unsigned char> MakeProfileBytes(const TestProfile& profile);
// Writes the profile to path.
void WriteProfile(const std::string& path, const TestProfile& profile);

constexpr std::uint32_t kTagA2B0 = 0x41324230, kTagA2B1 = 0x41324231, kTagA2B2 = 0x41324232;
constexpr std::uint32_t kTagRedTRC = 0x72545243, kTagGreenTRC = 0x67545243, kTagBlueTRC = 0x62545243;
constexpr std::uint32_t kTagGrayTRC = 0x6B545243;
constexpr std::uint32_t kLab = 0x4C616220;  // 'Lab '
