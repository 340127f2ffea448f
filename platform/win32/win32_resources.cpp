// The program's string table, looked up by id.
#include "platform/win32/win32_resources.h"

#include <cstring>
#include <unordered_map>

#include "platform/win32/win32_errors.h"

namespace {

const std::unordered_map<UINT, const char*>& Strings() {
    static const auto* strings = [] {
        auto* map = new std::unordered_map<UINT, const char*>;
        for (size_t i = 0; i < tess_string_table_size; ++i)
            map->emplace(tess_string_table[i].id, tess_string_table[i].text);
        return map;
    }();
    return *strings;
}

}  // namespace

extern "C" int WINAPI LoadStringA(HINSTANCE, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto it = Strings().find(uID);
    if (it == Strings().end()) {
        if (cchBufferMax > 0) *lpBuffer = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const size_t length = std::strlen(it->second);
    if (cchBufferMax == 0) {
        *reinterpret_cast<const char**>(lpBuffer) = it->second;
        return static_cast<int>(length);
    }
    size_t copied = length < size_t(cchBufferMax) ? length : size_t(cchBufferMax) - 1;
    // Never end the copy inside a UTF-8 sequence.
    if (copied < length)
        while (copied > 0 && (static_cast<unsigned char>(it->second[copied]) & 0xC0) == 0x80) --copied;
    std::memcpy(lpBuffer, it->second, copied);
    lpBuffer[copied] = '\0';
    return static_cast<int>(copied);
}
