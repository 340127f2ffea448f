/*
 * Keeps one process-wide hook and passes each plain-copy request to it.
 */
#include "riplib/kit/gsbridge/GsPlainCopy.h"

#include <atomic>

namespace gsbridge {

namespace {
std::atomic<GsPlainCopy> g_plainCopy{nullptr};
}  // namespace

void SetPlainCopy(GsPlainCopy copy) { g_plainCopy.store(copy); }

int PlainCopy(int fd, int copyFd, bool* encrypted, std::string* reason) {
    // Loaded once, so the null test and the call use the same pointer.
    const GsPlainCopy copy = g_plainCopy.load();
    if (copy != nullptr) return copy(fd, copyFd, encrypted, reason);
    *encrypted = false;
    return 0;
}

}  // namespace gsbridge
