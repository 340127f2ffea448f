/*
 * Opens and reads files only after making sure that they are regular ones. OpenRegularFile does
 * the checking, and the stream and whole-file readers are built on it, so they share its refusals.
 * Its failures run through Refuse and RefuseKind, which fill the optional reason and set errno
 * together; ReadRegularFile words its own failures after the open. A descriptor that fails a later
 * step is closed before the function returns.
 */
#include "core/base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

int Refuse(const std::string& path, int error, std::string* why) {
    if (why) *why = path + ": " + std::strerror(error);
    // Set last, because building the text may itself change errno.
    errno = error;
    return -1;
}

// Not a regular file: errno is EINVAL.
int RefuseKind(const std::string& path, std::string* why) {
    if (why) *why = NotRegularFileText(path);
    errno = EINVAL;
    return -1;
}

}  // namespace

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string NotRegularFileText(const std::string& path) { return "\"" + path + "\" is not a regular file"; }

int OpenRegularFile(const std::string& path, int flags, std::string* why) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return Refuse(path, errno, why);
    // A device is never opened at all: even a non-blocking open may act on it.
    if (!S_ISREG(info.st_mode)) return RefuseKind(path, why);
    // The name may have become a pipe since the look; O_NONBLOCK keeps the open from waiting for
    // its other end.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Refuse(path, errno, why);
    const bool looked = ::fstat(fd, &info) == 0;
    // Kept now, since close may overwrite errno.
    const int error = errno;
    if (!looked || !S_ISREG(info.st_mode)) {  // the name may have been changed since the look
        ::close(fd);
        return looked ? RefuseKind(path, why) : Refuse(path, error, why);
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        const int failed = errno;
        ::close(fd);
        return Refuse(path, failed, why);
    }
    return fd;
}

std::FILE* OpenRegularFileStream(const std::string& path, const char* mode, std::string* why) {
    const int fd = OpenRegularFile(path, O_RDONLY, why);
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, mode && *mode ? mode : "r");
    // A failed fdopen leaves the descriptor with this function; a successful one hands it to the
    // stream, and fclose closes it.
    if (!stream) {
        const int error = errno;
        ::close(fd);
        Refuse(path, error, why);
    }
    return stream;
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes, std::string* why) {
    bytes.clear();
    const int fd = OpenRegularFile(path, O_RDONLY, why);
    if (fd < 0) return false;
    const std::string tooLarge = "\"" + path + "\" is larger than " + std::to_string(limit) + " bytes";
    struct stat info;
    std::string failure;
    if (::fstat(fd, &info) != 0) failure = path + ": " + std::strerror(errno);
    else if (static_cast<std::uint64_t>(info.st_size) > limit) failure = tooLarge;
    char buffer[64 * 1024];
    while (failure.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // An interrupted read sets no failure, so the loop simply tries again.
            if (errno != EINTR) failure = path + ": " + std::strerror(errno);
            continue;
        }
        // A file that grows past the limit while it is read counts as larger.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) failure = tooLarge;
        else bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (failure.empty()) return true;
    if (why) *why = failure;
    // Drops what was read before the failure, so a caller never sees a partial file.
    bytes.clear();
    return false;
}
