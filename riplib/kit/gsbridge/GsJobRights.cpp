/*
 * Carries a job's folder and limits as bytes and applies them to the calling process.
 * EncodeJobRights joins the folder and the two limits with NUL bytes, DecodeJobRights splits and
 * checks them, and EnterJobRights puts them into force. A limit of 0 travels as the digit 0 and
 * turns into "no limit" only when it is set.
 */
#include "riplib/kit/gsbridge/GsJobRights.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "riplib/kit/api/kit_sanitizer.h"

namespace gsbridge {

namespace {

#ifdef TESS_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

void SetLimit(int resource, rlim_t limit) {
    // Soft and hard limit are set alike, so an unprivileged process cannot raise its own again.
    struct rlimit both = {limit, limit};
    ::setrlimit(resource, &both);
}

rlim_t LimitOf(uint64_t bytes) { return bytes > 0 ? rlim_t(bytes) : RLIM_INFINITY; }

bool ReadNumber(std::string_view text, uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t next = value * 10 + uint64_t(c - '0');
        // A sum that wrapped no longer divides back: 18446744073709551616 ends as 0, and 0 / 10 is
        // not the value before it.
        if (next / 10 != value) return false;
        value = next;
    }
    return true;
}

}  // namespace

std::string EncodeJobRights(const GsJobRights& rights) {
    return rights.folder + '\0' + std::to_string(rights.memoryLimit) + '\0' + std::to_string(rights.fileLimit);
}

bool DecodeJobRights(std::string_view payload, GsJobRights& rights) {
    const size_t first = payload.find('\0');
    if (first == std::string_view::npos || first == 0) return false;
    const size_t second = payload.find('\0', first + 1);
    if (second == std::string_view::npos) return false;
    rights.folder = std::string(payload.substr(0, first));
    // The numbers are read straight into rights, so after a false its fields may be partly
    // overwritten.
    return rights.folder.front() == '/' &&
           ReadNumber(payload.substr(first + 1, second - first - 1), rights.memoryLimit) &&
           ReadNumber(payload.substr(second + 1), rights.fileLimit);
}

bool EnterJobRights(const GsJobRights& rights) {
    if (::chdir(rights.folder.c_str()) != 0) return false;
    // A sanitizer's shadow memory takes terabytes of address space; Ghostscript's
    // own limit (-K) still holds there.
    if (!kAddressSanitizer) SetLimit(RLIMIT_AS, LimitOf(rights.memoryLimit));
    SetLimit(RLIMIT_CORE, 0);
    // A write past it ends the process with SIGXFSZ.
    SetLimit(RLIMIT_FSIZE, LimitOf(rights.fileLimit));
    return true;
}

}  // namespace gsbridge
