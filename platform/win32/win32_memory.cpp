// The memory status from /proc/meminfo (or the file TESS_MEMINFO_FILE names).
#include "platform/win32/win32_memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/win32_errors.h"

namespace {

// The value of one "Name:   1234 kB" line in bytes, or -1 when the text has no such line.
int64_t MeminfoBytes(const char* text, const char* name) {
    const size_t length = std::strlen(name);
    for (const char* line = text; line && *line;) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            unsigned long long kb = 0;
            if (std::sscanf(line + length + 1, "%llu", &kb) == 1) return static_cast<int64_t>(kb) * 1024;
            return -1;
        }
        line = std::strchr(line, '\n');
        if (line) ++line;
    }
    return -1;
}

}  // namespace

extern "C" {

BOOL Win32MemoryStatusFromMeminfo(const char* text, LPMEMORYSTATUSEX lpBuffer) {
    if (!text || !lpBuffer) return FALSE;
    const int64_t total = MeminfoBytes(text, "MemTotal");
    if (total <= 0) return FALSE;
    int64_t available = MeminfoBytes(text, "MemAvailable");
    if (available < 0) {
        // Kernels before 3.14 do not estimate it; free memory and the caches come close.
        available = 0;
        for (const char* name : {"MemFree", "Buffers", "Cached"}) {
            const int64_t value = MeminfoBytes(text, name);
            if (value > 0) available += value;
        }
    }
    if (available > total) available = total;
    const int64_t swapTotal = MeminfoBytes(text, "SwapTotal");
    const int64_t swapFree = MeminfoBytes(text, "SwapFree");

    lpBuffer->ullTotalPhys = static_cast<DWORDLONG>(total);
    lpBuffer->ullAvailPhys = static_cast<DWORDLONG>(available);
    lpBuffer->ullTotalPageFile = lpBuffer->ullTotalPhys + static_cast<DWORDLONG>(swapTotal > 0 ? swapTotal : 0);
    lpBuffer->ullAvailPageFile = lpBuffer->ullAvailPhys + static_cast<DWORDLONG>(swapFree > 0 ? swapFree : 0);
    lpBuffer->dwMemoryLoad =
        static_cast<DWORD>(100 - static_cast<DWORDLONG>(available) * 100 / static_cast<DWORDLONG>(total));
    // The user part of the 47-bit address space of x86-64.
    lpBuffer->ullTotalVirtual = 0x7FFFFFFF0000ull;
    lpBuffer->ullAvailVirtual = lpBuffer->ullTotalVirtual;
    lpBuffer->ullAvailExtendedVirtual = 0;
    return TRUE;
}

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    if (!lpBuffer || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Tests give the figures of a machine of their choice in a file of that form.
    const char* source = std::getenv("TESS_MEMINFO_FILE");
    std::ifstream file(source && *source ? source : "/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!Win32MemoryStatusFromMeminfo(text.c_str(), lpBuffer)) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"
