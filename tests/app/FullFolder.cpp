// The C library's rename() for this test binary: a file moved into a folder named "full-disk"
// fails as it would on a full disk; every other rename is the library's own.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" int rename(const char* from, const char* to) noexcept {
    using RenameFn = int (*)(const char*, const char*);
    static const RenameFn next = reinterpret_cast<RenameFn>(::dlsym(RTLD_NEXT, "rename"));
    if (to && std::strstr(to, "/full-disk/")) {
        errno = ENOSPC;
        return -1;
    }
    return next(from, to);
}
