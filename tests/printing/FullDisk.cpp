// The program's write() for this test binary: it stands in front of the C library's for every
// library the binary links (libtiff among them) and fails as a full disk would, when asked.
#include "tests/printing/FullDisk.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<bool> g_fail{false};

bool IsRasterFile(int fd) {
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n < 5) return false;
    path[n] = '\0';
    // A ripped file is written without a name (the system shows it as "#inode (deleted)") or
    // under a temporary one beside its own until it is whole.
    const char kUnnamed[] = " (deleted)";
    const bool unnamed = size_t(n) > sizeof kUnnamed && std::strstr(path, "/#") != nullptr &&
                         std::strcmp(path + n - (sizeof kUnnamed - 1), kUnnamed) == 0;
    return std::strcmp(path + n - 4, ".qpm") == 0 || unnamed || std::strstr(path, ".qpm.partial-") != nullptr;
}

}  // namespace

namespace print_test {

void SetRasterDirectoryWritesFail(bool fail) { g_fail = fail; }

}  // namespace print_test

extern "C" ssize_t write(int fd, const void* data, size_t count) {
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    static const WriteFn next = reinterpret_cast<WriteFn>(::dlsym(RTLD_NEXT, "write"));
    // libtiff writes the header's directory offset (bytes 4 to 7) once the directory is placed.
    if (g_fail && ::lseek(fd, 0, SEEK_CUR) == 4 && IsRasterFile(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, count);
}
