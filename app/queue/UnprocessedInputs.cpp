/*
 * Keeps failed inputs by device and inode, so a renamed file is still recognised. Within a scan
 * Skips marks the entries it meets; ForgetUnseen must follow a whole scan, as it drops the
 * unmarked ones and clears the marks for the next.
 */
#include "app/queue/UnprocessedInputs.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

void UnprocessedInputs::Remember(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    for (File& f : m_files)
        if (f.device == info.st_dev && f.inode == info.st_ino) {
            f.modified = info.st_mtim;
            // Marked at once, so that the entry outlives the next ForgetUnseen.
            f.seen = true;
            return;
        }
    m_files.push_back({info.st_dev, info.st_ino, info.st_mtim, true});
}

bool UnprocessedInputs::Skips(const std::string& path) {
    if (m_files.empty()) return false;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return false;
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->device != info.st_dev || it->inode != info.st_ino) continue;
        if (!SameTime(it->modified, info.st_mtim)) {
            // Erasing invalidates the iterator, so the loop is left at once.
            m_files.erase(it);
            return false;
        }
        it->seen = true;
        return true;
    }
    return false;
}

void UnprocessedInputs::ForgetUnseen() {
    m_files.erase(std::remove_if(m_files.begin(), m_files.end(), [](const File& f) { return !f.seen; }), m_files.end());
    for (File& f : m_files) f.seen = false;
}
