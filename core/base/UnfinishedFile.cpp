#include "core/base/UnfinishedFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string FolderOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

std::string FileOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Gives the temporary file its name unless the name is taken: a rename that refuses to replace,
// or, where the file system has none, a link and the temporary name's removal.
bool NameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

bool UnfinishedFile::Create(const std::string& name) {
    Abandon();
    const std::string folder = FolderOf(name);
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (m_fd >= 0) {
        m_writePath = "/proc/self/fd/" + std::to_string(m_fd);
        return true;
    }
    // Unnamed files are not for every file system (nor every kernel).
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return false;
    std::string temp = folder + "/." + FileOf(name) + ".partial-XXXXXX";
    m_fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (m_fd < 0) return false;
    ::fchmod(m_fd, 0644);  // as a file made with its name would be
    m_tempName = m_writePath = temp;
    return true;
}

bool UnfinishedFile::Finish(const std::string& name) {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    const bool named = m_tempName.empty()
                           ? ::linkat(AT_FDCWD, m_writePath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                           : NameWithoutReplacing(m_tempName, name);
    if (!named) return false;
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    m_tempName.clear();
    m_writePath.clear();
    errno = error;
    return true;
}

void UnfinishedFile::Abandon() {
    if (m_fd < 0) return;
    if (!m_tempName.empty()) ::unlink(m_tempName.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_tempName.clear();
    m_writePath.clear();
}
