/*
 * Wraps one Little CMS profile handle, which a successful open or Attach replaces, and answers
 * questions about its signatures, tags, description and serialised form. Opening for reading goes
 * through memory: Open reads the file's bytes, OpenMem turns them into a handle, and Attach stores
 * it. The end of any CMSErrorHandler turns reports back on, so a method finishes calls that create
 * their own handler before it creates one.
 */
#include "core/icc/LCMSProfile.h"

#include <string>

#include "core/base/RegularFile.h"
#include "core/icc/CMSErrorHandler.h"

namespace LCMSLib {

namespace {

constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
// Far beyond any real profile (their lookup tables stay below a few megabytes).
constexpr std::size_t kMaxProfileBytes = 64u << 20;
constexpr std::uint32_t kA2B0 = 0x41324230;      // 'A2B0'; A2B1 and A2B2 follow
constexpr std::uint32_t kB2A0 = 0x42324130;      // 'B2A0'
constexpr std::uint32_t kGrayTRC = 0x6B545243;   // 'kTRC'
constexpr std::uint32_t kRedTRC = 0x72545243;    // 'rTRC'
constexpr std::uint32_t kGreenTRC = 0x67545243;  // 'gTRC'
constexpr std::uint32_t kBlueTRC = 0x62545243;   // 'bTRC'

}  // namespace

bool Profile::Open(const char* path, const char* mode) {
    Close();
    // Only the first letter of the mode counts, so "r" and "rb" both take this way; other modes go
    // to the library with the path.
    if (path && mode && mode[0] == 'r') {
        // A profile to read is named by a user: only a regular file's bytes are taken.
        std::string bytes;
        return ReadRegularFile(path, kMaxProfileBytes, bytes) && OpenMem(bytes.data(), bytes.size());
    }
    CMSErrorHandler silence;
    return Attach(lcms1::cmsOpenProfileFromFile(path, mode));
}

bool Profile::OpenMem(const void* data, std::size_t size) {
    // Runs before silence exists, since the handler inside Close would switch reports on again
    // when it ends. The old profile is gone even if the new one fails to open.
    Close();
    CMSErrorHandler silence;
    return Attach(lcms1::cmsOpenProfileFromMem(data, size));
}

bool Profile::Attach(lcms1::cmsHPROFILE handle) {
    // Tested before Close, so a null handle leaves a profile already held in place.
    if (!handle) return false;
    Close();
    m_handle = handle;
    return true;
}

void Profile::Close() {
    if (!m_handle) return;
    CMSErrorHandler silence;
    lcms1::cmsCloseProfile(m_handle);
    m_handle = nullptr;
}

std::uint32_t Profile::GetColorSpace() const {
    if (!m_handle) return kUnknown;
    CMSErrorHandler silence;
    return lcms1::cmsGetColorSpace(m_handle);
}

std::uint32_t Profile::GetDeviceClass() const {
    if (!m_handle) return kUnknown;
    CMSErrorHandler silence;
    return lcms1::cmsGetDeviceClass(m_handle);
}

bool Profile::HasTag(std::uint32_t tag) const {
    if (!m_handle) return false;
    CMSErrorHandler silence;
    return lcms1::cmsIsTag(m_handle, tag) != 0;
}

// The tags of one kind differ only in their last character, '0' to '2'.
bool Profile::FirstOfThree(std::uint32_t first, int& index) const {
    index = -1;
    for (int i = 0; i < 3; ++i) {
        // Adding i to the signature steps its last character: 0x41324230 + 1 is 0x41324231,
        // 'A2B1'.
        if (HasTag(first + static_cast<std::uint32_t>(i))) {
            index = i;
            return true;
        }
    }
    return false;
}

bool Profile::HasA2B(int& index) const { return FirstOfThree(kA2B0, index); }

bool Profile::HasB2A(int& index) const { return FirstOfThree(kB2A0, index); }

bool Profile::HasGrayTRC() const { return HasTag(kGrayTRC); }

bool Profile::HasRGBTRCs() const { return HasTag(kRedTRC) && HasTag(kBlueTRC) && HasTag(kGreenTRC); }

bool Profile::GetDescription(std::string& out) const {
    if (!m_handle) return false;
    CMSErrorHandler silence;
    const char* text = lcms1::cmsTakeProductDesc(m_handle);
    out = text ? text : "";
    return !out.empty();
}

unsigned Profile::GetSize() const {
    if (!m_handle) return 0;
    CMSErrorHandler silence;
    std::size_t size = 0;
    // The null buffer asks for the size alone; a failure becomes 0, which SaveToMemory takes as
    // nothing to save.
    return lcms1::_cmsSaveProfileToMem(m_handle, nullptr, &size) ? static_cast<unsigned>(size) : 0;
}

// The returned array carries no length; a caller gets that from GetSize.
std::shared_ptr<unsigned char[]> Profile::SaveToMemory() const {
    const unsigned size = GetSize();
    if (size == 0) return {};
    std::shared_ptr<unsigned char[]> bytes(new unsigned char[size]);
    CMSErrorHandler silence;
    std::size_t written = size;
    if (!lcms1::_cmsSaveProfileToMem(m_handle, bytes.get(), &written)) return {};
    return bytes;
}

}  // namespace LCMSLib
