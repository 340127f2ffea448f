/*
 * Wraps a file descriptor that is closed with its owner, and opens or copies files through it.
 * OpenPlain and Unnamed return an object whose ok() is false on failure, with the reason in errno.
 * CopyFileBytes reads by position and passes each block to WriteAll, which copes with short
 * writes.
 */
#include "riplib/kit/gsbridge/GsHeldFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace gsbridge {

GsHeldFile::~GsHeldFile() {
    if (m_fd >= 0) ::close(m_fd);
}

GsHeldFile& GsHeldFile::operator=(GsHeldFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int GsHeldFile::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

GsHeldFile GsHeldFile::OpenPlain(const std::string& path) {
    GsHeldFile file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (file.ok() && (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))) {
        file = GsHeldFile();
        // Set after the assignment above, whose close could change errno.
        errno = EINVAL;
    }
    return file;
}

GsHeldFile GsHeldFile::Unnamed(const std::string& folder) {
    GsHeldFile file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    // Kernels that don't know O_TMPFILE report EISDIR, since they see a directory opened for
    // writing. Other errors go back to the caller.
    if (file.ok() || (errno != EOPNOTSUPP && errno != EISDIR)) return file;
    // A file system without unnamed files: the name, in the folder above, out
    // of the job's reach, goes before anything is written.
    const std::string inside = folder.substr(0, folder.find_last_not_of('/') + 1);
    const size_t slash = inside.find_last_of('/');
    // "/tmp/job/" gives "/tmp/.held-XXXXXX"; a bare "job" gives "./.held-XXXXXX".
    std::string name = (slash == std::string::npos ? "." : inside.substr(0, slash)) + "/.held-XXXXXX";
    file = GsHeldFile(::mkostemp(name.data(), O_CLOEXEC));
    if (file.ok()) ::unlink(name.c_str());
    return file;
}

bool GsHeldFile::NamedBy(const std::string& path) const {
    if (m_fd < 0) return false;
    const std::string link = "/proc/self/fd/" + std::to_string(m_fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    // A result that fills the buffer may be cut short, so it counts as no match. For a removed
    // file Linux appends " (deleted)" to the target, which makes the comparison fail too.
    return length > 0 && size_t(length) < sizeof target && path == std::string(target, size_t(length));
}

size_t GsHeldFile::DiskBytes() const {
    struct stat info;
    // st_blocks counts units of 512 bytes whatever the file system's block size; holes in a sparse
    // file add nothing.
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 ? size_t(info.st_blocks) * 512 : 0;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

bool CopyFileBytes(int fd, int copy_fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return false;
    const size_t size = size_t(info.st_size);
    // An empty file gives an empty buffer, and the loop is skipped.
    std::vector<char> buffer(std::min<size_t>(size, 1 << 20));
    for (size_t done = 0; done < size;) {
        const ssize_t got = ::pread(fd, buffer.data(), std::min(buffer.size(), size - done), off_t(done));
        // Reading nothing before size is reached means the file has shrunk, which counts as
        // failure; copy_fd then keeps what was already written.
        if (got <= 0 || !WriteAll(copy_fd, {buffer.data(), size_t(got)})) return false;
        done += size_t(got);
    }
    return true;
}

}  // namespace gsbridge
