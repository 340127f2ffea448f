// What the layer reports of a file from its stat record (attributes, times).
#pragma once

#include <sys/stat.h>

#include <ctime>

#include "platform/win32/win32_files.h"

namespace tess_win32 {

inline DWORD AttributesFromStat(const struct stat& st) {
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// 100-nanosecond ticks between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

inline FILETIME FileTimeFromTimespec(const struct timespec& ts) {
    uint64_t ticks = kFileTimeUnixEpoch + uint64_t(ts.tv_sec) * 10000000ull + uint64_t(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace tess_win32
