#include "core/base/EnvPath.h"

#include <strings.h>

#include <array>
#include <cctype>
#include <string_view>

#include "core/base/PathSeparator.h"
#include "core/base/ResourceFolderPath.h"
#include "core/base/SystemStrings.h"
#include "platform/win32/win32.h"

namespace Ostrel {

namespace {

// Where this platform keeps what Windows keeps in its Windows folder (system colour profiles
// live under color/icc there).
constexpr const char* kWindowsFolder = "/usr/share";

constexpr const char* kWinDirToken = "%WinDir%";
constexpr const char* kResDirToken = "%__LumetraResDir__%";
// How many leading characters make a path look as if it might lie in a folder once lengthened.
constexpr std::size_t kLookalikeLength = 5;

std::string WithoutTrailingSeparators(std::string folder) {
    while (EndsInPathSeparator(folder)) folder.pop_back();
    return folder;
}

// Paths compare by their exact text: names that differ only in letter case are different
// files here.
bool LiesIn(std::string_view path, std::string_view folder) {
    return !folder.empty() && path.substr(0, folder.size()) == folder &&
           (path.size() == folder.size() || IsPathSeparator(path[folder.size()]));
}

bool IsAbsolute(std::string_view path) {
    return IsPathSeparator(path[0]) || (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':');
}

}  // namespace

struct EnvPath::Impl {
    struct Row {
        const char* token;
        std::string folder;
    };
    // Tried in this order: a resource folder inside the Windows folder still takes the
    // Windows token.
    std::array<Row, 2> rows;

    // The row whose folder holds path, or null.
    const Row* Holding(std::string_view path) const {
        for (const Row& row : rows)
            if (LiesIn(path, row.folder)) return &row;
        return nullptr;
    }
    bool LooksAlike(std::string_view path) const {
        for (const Row& row : rows)
            if (!row.folder.empty() && row.folder.substr(0, kLookalikeLength) == path.substr(0, kLookalikeLength))
                return true;
        return false;
    }
};

std::shared_ptr<EnvPath> EnvPath::Instance() {
    static const std::shared_ptr<EnvPath> instance = std::make_shared<EnvPath>();
    return instance;
}

EnvPath::EnvPath() : EnvPath(ResourceFolderPath(), kWindowsFolder) {}

EnvPath::EnvPath(const std::string& resourceFolder, const std::string& windowsFolder)
    : m_impl(std::make_shared<const Impl>(Impl{{{
          {kWinDirToken, WithoutTrailingSeparators(windowsFolder)},
          {kResDirToken, WithoutTrailingSeparators(resourceFolder)},
      }}})) {}

bool EnvPath::Collapse(std::string& path) const {
    if (path.size() < 3 || !IsAbsolute(path)) return true;
    const Impl::Row* row = m_impl->Holding(path);
    if (!row && m_impl->LooksAlike(path)) {
        // A short form of a path inside a folder matches only once it is written out long.
        path = GetLongPathString(path);
        row = m_impl->Holding(path);
    }
    if (row) path.replace(0, row->folder.size(), row->token);
    return true;
}

bool EnvPath::Expand(std::string& path) const {
    if (path.size() <= 2 || path[0] != '%') return true;
    const std::size_t end = path.find('%', 1);
    // A token stands alone or before a separator; "%NAME%rest" is a name, not a token.
    if (end == std::string::npos || (end + 1 < path.size() && !IsPathSeparator(path[end + 1]))) return true;
    const std::string token = path.substr(0, end + 1);
    std::string value;
    bool known = false;
    for (const Impl::Row& row : m_impl->rows) {
        if (strcasecmp(token.c_str(), row.token) == 0) {
            value = row.folder;
            known = true;
        }
    }
    if (!known) GetEnvironmentString(token.substr(1, token.size() - 2).c_str(), value);
    if (value.empty() || GetFileAttributesA(value.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    path.replace(0, token.size(), value);
    return true;
}

}  // namespace Ostrel
