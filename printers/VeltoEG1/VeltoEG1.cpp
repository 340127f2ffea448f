// The printer's USB interface library on Linux: each open function opens one pipe of one USB
// port over the port's USB printer device file (/dev/usb/lp0 to lp3; the printf pattern in
// VELTOEG1_DEVICE replaces it, for tests). The handles are the program's own file handles: the
// library calls the CreateFileA of the process that loads it.
//
// PIPE00 reads the printer's answers and PIPE03 writes to it, both on the device file; the
// device has one stream towards the printer, so there is no separate query pipe (PIPE01) and
// queries follow the job data. PIPE02 reads the free buffer space as decimal text from the device's ".status" file; a
// device without one reports none (an empty text, read as 0).
#include "platform/win32/win32_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string DevicePath(int port) {
    const char* pattern = std::getenv("VELTOEG1_DEVICE");
    if (!pattern || !*pattern) pattern = "/dev/usb/lp%d";
    char path[4096];
    std::snprintf(path, sizeof path, "%s", pattern);
    if (const char* number = std::strstr(pattern, "%d"))
        std::snprintf(path, sizeof path, "%.*s%d%s", static_cast<int>(number - pattern), pattern, port, number + 2);
    return path;
}

HANDLE OpenPipe(int port, const char* pipe) {
    const std::string device = DevicePath(port);
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (std::strcmp(pipe, "PIPE00") == 0)
        return CreateFileA(device.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (std::strcmp(pipe, "PIPE03") == 0)
        return CreateFileA(device.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (std::strcmp(pipe, "PIPE02") == 0) {
        const std::string status = device + ".status";
        HANDLE handle = CreateFileA(status.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        return CreateFileA("/dev/null", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) HANDLE open_file(const char* pipe, int) { return OpenPipe(0, pipe); }
__attribute__((visibility("default"))) HANDLE open_file2(const char* pipe, int) { return OpenPipe(1, pipe); }
__attribute__((visibility("default"))) HANDLE open_file3(const char* pipe, int) { return OpenPipe(2, pipe); }
__attribute__((visibility("default"))) HANDLE open_file4(const char* pipe, int) { return OpenPipe(3, pipe); }
}
