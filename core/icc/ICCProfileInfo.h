#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Ostrel {

// What the profile library knows of one ICC profile file: its signatures, description, display
// name and which transform and tone-curve tags it holds.
class ICCProfileInfo {
  public:
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
    static constexpr std::uint32_t kGray = 0x47524159;     // 'GRAY'
    static constexpr std::uint32_t kRGB = 0x52474220;      // 'RGB '
    static constexpr std::uint32_t kCMYK = 0x434D594B;     // 'CMYK'
    static constexpr std::uint32_t kMonitor = 0x6D6E7472;  // 'mntr'
    static constexpr std::uint32_t kPrinter = 0x70727472;  // 'prtr'
    static constexpr std::uint32_t kScanner = 0x73636E72;  // 'scnr'

    // Reads the profile file at path; valid is the result.
    bool Load(const std::string& path);
    // Stores the profile bytes as a new file in the resource folder's "ICC" folder, named after
    // the profile's description, and loads it.
    bool Import(const void* data, std::size_t size);
    // Signatures unknown and not valid; the other fields stay.
    void Clear();
    // Shows the path in the display name, once; true when the name changed.
    bool MarkDuplicate();

    const std::string& GetPath() const { return m_path; }
    std::uint32_t GetColorSpace() const { return m_colorSpace; }
    std::uint32_t GetDeviceClass() const { return m_deviceClass; }
    const std::string& GetDescription() const { return m_description; }
    const std::string& GetDisplayName() const { return m_displayName; }
    bool HasA2B(int* index = nullptr) const {
        if (index) *index = m_a2bIndex;
        return m_hasA2B;
    }
    bool HasB2A(int* index = nullptr) const {
        if (index) *index = m_b2aIndex;
        return m_hasB2A;
    }
    bool HasGrayTRC() const { return m_hasGrayTRC; }
    bool HasRGBTRCs() const { return m_hasRGBTRCs; }
    bool IsValid() const { return m_valid; }

    // Whether the profile fits its device class's role (see IsSuitableGray and the others).
    static bool IsSuitable(const ICCProfileInfo& info);

  private:
    std::string m_path;
    std::uint32_t m_colorSpace = kUnknown;
    std::uint32_t m_deviceClass = kUnknown;
    std::string m_description;
    std::string m_displayName;
    bool m_hasA2B = false;
    int m_a2bIndex = -1;
    bool m_hasB2A = false;
    int m_b2aIndex = -1;
    bool m_hasGrayTRC = false;
    bool m_hasRGBTRCs = false;
    bool m_valid = false;
};

// Filters of profile pickers.
bool IsSuitableGray(const ICCProfileInfo& info);
bool IsSuitableRGB(const ICCProfileInfo& info);
bool IsSuitableCMYK(const ICCProfileInfo& info);
bool IsPrinterProfile(const ICCProfileInfo& info);

// The file name (without folder or extension) an imported profile of this description gets:
// no separators or control characters, never "." or "..", at most room bytes cut on a
// character boundary.
std::string ProfileFileName(const std::string& description, std::size_t room);

}  // namespace Ostrel
