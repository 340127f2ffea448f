/*
 * Locks a folder on construction and undoes the same kind of lock in Unlock, which the destructor
 * also calls. Root gets the immutable flag because permission bits do not stop it; other users
 * lose the write bits.
 */
#include "tests/support/LockedFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess_test {

namespace {

// Sets or clears the folder's immutable flag: false when the system refuses.
bool SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags just read are kept, so the folder's other attributes survive the change.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

}  // namespace

LockedFolder::LockedFolder(std::string path) : m_path(std::move(path)) {
    struct stat info;
    if (::stat(m_path.c_str(), &info) != 0) return;
    m_mode = info.st_mode & 07777;
    if (::geteuid() == 0) {
        m_immutable = m_locked = SetImmutable(m_path, true);
    } else {
        // Clears write for owner, group and others: 0755 becomes 0555, while m_mode keeps 0755 for
        // Unlock.
        m_locked = ::chmod(m_path.c_str(), m_mode & ~0222u) == 0;
    }
}

void LockedFolder::Unlock() {
    if (!m_locked) return;
    if (m_immutable) SetImmutable(m_path, false);
    else ::chmod(m_path.c_str(), m_mode);
    m_locked = false;
}

}  // namespace tess_test
