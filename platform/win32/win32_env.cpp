// Environment variables.
#include "platform/win32/win32_env.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/win32_copy_out.h"
#include "platform/win32/win32_errors.h"

using namespace tess_win32;

extern "C" {

// Answers the Win32 environment and debugger calls with POSIX and /proc ones; the two environment
// functions check their arguments first and leave the reason for a failure in SetLastError.
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
    if (!lpName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* value = std::getenv(lpName);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // A variable set to an empty text also returns 0 when the buffer has room, so a caller tells
    // it from an unset one by the last error.
    return CopyOut(value, lpBuffer, nSize);
}

BOOL WINAPI SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
    if (!lpName || !*lpName || std::strchr(lpName, '=')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The 1 makes setenv replace an existing value. Removing a variable that is not set succeeds.
    int result = lpValue ? ::setenv(lpName, lpValue, 1) : ::unsetenv(lpName);
    if (result == 0) return TRUE;
    Win32SetLastErrorFromErrno(errno, nullptr);
    return FALSE;
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString) std::fputs(lpOutputString, stderr);
}

BOOL WINAPI IsDebuggerPresent(void) {
    // A debugger on Linux is the process's tracer.
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return FALSE;
    char line[256];
    // Stays 0 when no TracerPid line turns up, which reads as no debugger.
    long tracer = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "TracerPid:", 10) == 0) tracer = std::strtol(line + 10, nullptr, 10);
    std::fclose(status);
    return tracer != 0;
}

void WINAPI DebugBreak(void) { std::raise(SIGTRAP); }

}  // extern "C"
