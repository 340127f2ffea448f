// How most A functions hand a text back.
#pragma once

#include <cstring>
#include <string>

#include "platform/win32/win32_types.h"

namespace tess_win32 {

// Copies the text with its terminating zero when it fits and returns its length; otherwise
// writes nothing and returns the size needed, terminating zero included.
inline DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

}  // namespace tess_win32
