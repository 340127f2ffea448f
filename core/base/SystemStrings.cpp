#include "core/base/SystemStrings.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "platform/win32/win32.h"

namespace {

// Asks with a buffer of firstSize characters and again with a larger one while the answer does
// not fit: the size the system reports plus one, or twice the buffer for calls that only report
// the cut length (GetModuleFileNameA). Returns false when the call fails.
template <typename Call>
bool TakeSystemString(std::size_t firstSize, std::string& out, Call call) {
    constexpr std::size_t kLongest = 1 << 16;
    std::vector<char> buffer(firstSize + 1);
    DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    while (length >= buffer.size() && buffer.size() < kLongest) {
        buffer.assign(std::max<std::size_t>(length + 1, 2 * buffer.size()), '\0');
        length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (length >= buffer.size()) length = 0;
    out.assign(buffer.data(), length);
    return length != 0;
}

}  // namespace

std::size_t GetEnvironmentString(const char* name, std::string& value) {
    TakeSystemString(MAX_PATH, value,
                     [name](char* buffer, DWORD size) { return GetEnvironmentVariableA(name, buffer, size); });
    return value.size();
}

std::size_t GetModuleFileNameString(HMODULE module, std::string& path) {
    TakeSystemString(3 * MAX_PATH, path,
                     [module](char* buffer, DWORD size) { return GetModuleFileNameA(module, buffer, size); });
    return path.size();
}

std::string GetLongPathString(const std::string& path) {
    std::string longPath;
    const bool found = TakeSystemString(
        MAX_PATH, longPath, [&path](char* buffer, DWORD size) { return GetLongPathNameA(path.c_str(), buffer, size); });
    return found && strcasecmp(longPath.c_str(), path.c_str()) != 0 ? longPath : path;
}
