/* The machine's memory status. On Linux from /proc/meminfo: the page file is the memory and the
 * swap together, and what is available of it the available memory and the free swap. */
#ifndef TESS_WIN32_MEMORY_H
#define TESS_WIN32_MEMORY_H

#include "platform/win32/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef ULONGLONG DWORDLONG;

typedef struct _MEMORYSTATUSEX {
    DWORD dwLength;     /* sizeof(MEMORYSTATUSEX), set by the caller */
    DWORD dwMemoryLoad; /* percent of the physical memory in use */
    DWORDLONG ullTotalPhys;
    DWORDLONG ullAvailPhys;
    DWORDLONG ullTotalPageFile;
    DWORDLONG ullAvailPageFile;
    DWORDLONG ullTotalVirtual;
    DWORDLONG ullAvailVirtual;
    DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

/* FALSE with ERROR_INVALID_PARAMETER when dwLength is not the record's size, with
 * ERROR_GEN_FAILURE when the system's figures cannot be read. */
BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

/* The same figures from a text in the form of /proc/meminfo (values in kB); FALSE when it lacks
 * MemTotal. */
BOOL Win32MemoryStatusFromMeminfo(const char* text, LPMEMORYSTATUSEX lpBuffer);

#ifdef __cplusplus
}
#endif

#endif
