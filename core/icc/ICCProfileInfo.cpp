/*
 * Reads an ICC profile's signatures, description and tags into a plain record, stores imported
 * profile bytes as a new file, and judges which profiles suit a role. Load copies the answers of
 * an LCMSLib::Profile that closes when Load returns, so the record holds no library handle. Import
 * parses the bytes in memory for their description, writes them under a name built from it, then
 * runs Load on the new file. The suitability filters look only at the record's fields.
 */
#include "core/icc/ICCProfileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/base/Utf8Text.h"
#include "core/icc/LCMSProfile.h"
#include "core/options/QBXOptsDb.h"

namespace Ostrel {

namespace {

constexpr std::size_t kNameMax = 255;  // bytes of one file name
constexpr const char* kExtension = ".icc";
// Numbered names tried after the plain one before an import gives up.
constexpr int kNumberedNames = 1000;

// A write may take fewer bytes than asked, so the loop advances by what was taken. An interrupted
// call is repeated; a result of zero counts as failure, which keeps the loop from spinning.
bool WriteAll(int file, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(file, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a new file of the bytes under the first free name; the name is taken only by
// creating it, so a file that appears meanwhile, or a link, is never written through.
std::string WriteNewFile(const std::string& folder, const std::string& description, const void* data,
                         std::size_t size) {
    // The value -1 stands for the plain name; after it come " - 0" to " - 999".
    for (int number = -1; number < kNumberedNames; ++number) {
        const std::string suffix = number < 0 ? std::string() : " - " + std::to_string(number);
        // Suffix and extension are taken off first, so cutting a long description never loses
        // them: " - 12" (5 bytes) and ".icc" (4) leave 246 bytes.
        const std::size_t room = kNameMax - suffix.size() - std::char_traits<char>::length(kExtension);
        const std::string path = folder + ProfileFileName(description, room) + suffix + kExtension;
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file < 0) {
            // Only a taken name leads to the next number; other errors end the import at once.
            if (errno == EEXIST) continue;
            return {};
        }
        const bool written = WriteAll(file, static_cast<const unsigned char*>(data), size);
        // The close stands first so that the descriptor is released even after a failed write.
        // Either failure removes the partial file.
        if (::close(file) != 0 || !written) {
            ::unlink(path.c_str());
            return {};
        }
        return path;
    }
    return {};
}

}  // namespace

std::string ProfileFileName(const std::string& description, std::size_t room) {
    std::string name;
    for (char c : description) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, which keeps UTF-8 characters whole; as a signed char they would
        // compare below 0x20.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) continue;
        name += c;
    }
    name.resize(Utf8CutLength(name.c_str(), std::min(room, name.size())));
    if (name.find_first_not_of('.') == std::string::npos) name = "Profile";  // "", "." and ".."
    return name;
}

void ICCProfileInfo::Clear() {
    m_colorSpace = kUnknown;
    m_deviceClass = kUnknown;
    m_valid = false;
}

bool ICCProfileInfo::Load(const std::string& path) {
    Clear();
    if (path.empty()) return false;
    LCMSLib::Profile profile;
    m_valid = profile.Open(path.c_str(), "r");
    if (!m_valid) return false;
    m_deviceClass = profile.GetDeviceClass();
    m_colorSpace = profile.GetColorSpace();
    m_description.clear();
    profile.GetDescription(m_description);
    m_displayName = m_description;
    m_hasA2B = profile.HasA2B(m_a2bIndex);
    m_hasB2A = profile.HasB2A(m_b2aIndex);
    m_hasGrayTRC = profile.HasGrayTRC();
    m_hasRGBTRCs = profile.HasRGBTRCs();
    m_path = path;
    return true;
}

bool ICCProfileInfo::Import(const void* data, std::size_t size) {
    Clear();
    if (!data || size == 0) return false;
    std::string description;
    {
        LCMSLib::Profile profile;
        if (!profile.OpenMem(data, size)) return false;
        profile.GetDescription(description);
    }
    const std::string folder = QBXOptsDb::GetResDir() + "ICC";
    struct stat info;
    // The result goes unchecked because a folder that could not be made shows up as a failed open
    // in WriteNewFile.
    if (::stat(folder.c_str(), &info) != 0) ::mkdir(folder.c_str(), 0777);
    const std::string path = WriteNewFile(folder + "/", description, data, size);
    return !path.empty() && Load(path);
}

bool ICCProfileInfo::MarkDuplicate() {
    // "Gray" at "/p/a.icc" becomes "Gray   (/p/a.icc)"; a second call finds the path there and
    // changes nothing. An empty path is found in every name, so it is never added.
    if (m_displayName.find(m_path) != std::string::npos) return false;
    m_displayName += "   (" + m_path + ")";
    return true;
}

bool ICCProfileInfo::IsSuitable(const ICCProfileInfo& info) {
    switch (info.m_deviceClass) {
    case kMonitor: return info.m_colorSpace == kRGB;
    case kPrinter:
        switch (info.m_colorSpace) {
        // The index is that of the lowest A2B tag present, so 0 means that A2B0 itself exists; a
        // profile with only A2B1 is refused.
        case kCMYK: return info.m_hasA2B && info.m_a2bIndex == 0;
        case kGray: return info.m_hasGrayTRC;
        case kRGB: return info.m_hasRGBTRCs || info.m_hasA2B;
        default: return true;
        }
    case kScanner: return true;
    default: return false;
    }
}

bool IsSuitableGray(const ICCProfileInfo& info) {
    return info.GetColorSpace() == ICCProfileInfo::kGray && ICCProfileInfo::IsSuitable(info);
}

bool IsSuitableRGB(const ICCProfileInfo& info) {
    return info.GetColorSpace() == ICCProfileInfo::kRGB && ICCProfileInfo::IsSuitable(info);
}

bool IsSuitableCMYK(const ICCProfileInfo& info) {
    return info.GetColorSpace() == ICCProfileInfo::kCMYK && ICCProfileInfo::IsSuitable(info);
}

bool IsPrinterProfile(const ICCProfileInfo& info) { return info.GetDeviceClass() == ICCProfileInfo::kPrinter; }

}  // namespace Ostrel
