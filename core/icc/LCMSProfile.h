#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/lcms1/lcms1.h"

namespace LCMSLib {

// One open ICC profile, owned and closed with the object, and the questions the profile library
// asks of it. Every Little CMS call runs with its error reports silenced.
class Profile {
  public:
    Profile() = default;
    Profile(const char* path, const char* mode) { Open(path, mode); }
    Profile(const void* data, std::size_t size) { OpenMem(data, size); }
    virtual ~Profile() { Close(); }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    bool Open(const char* path, const char* mode);
    bool OpenMem(const void* data, std::size_t size);
    // Takes the handle over; false (the object staying empty) for a null handle.
    bool Attach(lcms1::cmsHPROFILE handle);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }
    lcms1::cmsHPROFILE GetHandle() const { return m_handle; }

    // ICC signatures; -1 (all bits set) without a profile.
    std::uint32_t GetColorSpace() const;
    std::uint32_t GetDeviceClass() const;
    // Whether A2B0, A2B1 or A2B2 (B2A0 ... for HasB2A) is present; index the first one's number,
    // -1 when none is.
    bool HasA2B(int& index) const;
    bool HasB2A(int& index) const;
    bool HasGrayTRC() const;
    bool HasRGBTRCs() const;
    // The description; true when it is not empty. Without a profile out is left as it was.
    bool GetDescription(std::string& out) const;
    // The serialised profile's size, and the profile serialised (empty when it cannot be).
    unsigned GetSize() const;
    std::shared_ptr<unsigned char[]> SaveToMemory() const;

  private:
    bool HasTag(std::uint32_t tag) const;
    bool FirstOfThree(std::uint32_t first, int& index) const;

    lcms1::cmsHPROFILE m_handle = nullptr;
};

}  // namespace LCMSLib
