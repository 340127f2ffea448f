/*
 * Makes, locks and removes the temporary folder a load works in, and measures, empties and moves
 * files. Create and Adopt both go through the private constructor, so a folder made here and one
 * made elsewhere get the same lock attempt and the same removal by the destructor. Base yields the
 * parent path that Create builds on.
 */
#include "riplib/kit/gsbridge/GsJobFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gsbridge {

namespace {

const char kNamePrefix[] = "/kelv3nt-";

}  // namespace

std::string GsJobFolder::Base(const std::string& configured) {
    std::string base = configured;
    if (base.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    }
    // Whoever makes the folder ahead works in another folder than the host.
    if (base.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) != nullptr) base = std::string(cwd) + "/" + base;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

std::string GsJobFolder::NewName(const std::string& base) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[12];
    // A short or failed read yields an empty name, which a caller must take as no name.
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return {};
    std::string name = base + kNamePrefix;
    // The array's ending NUL is left out, so 62 letters remain: byte 200 gives 200 % 62 = 14, an
    // 'O'.
    for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    return name;
}

GsJobFolder::GsJobFolder(std::string path) : m_path(std::move(path)) {
    // A link or a plain file in the folder's place fails to open, and m_lock stays below zero.
    // O_CLOEXEC keeps a program started with exec from inheriting the descriptor and holding the
    // lock on.
    m_lock = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_lock >= 0) ::flock(m_lock, LOCK_SH);
}

std::unique_ptr<GsJobFolder> GsJobFolder::Adopt(const std::string& path) {
    return std::unique_ptr<GsJobFolder>(new GsJobFolder(path));
}

std::unique_ptr<GsJobFolder> GsJobFolder::Create(const std::string& configured, std::string& error) {
    const std::string base = Base(configured);
    std::string name = base + kNamePrefix + "XXXXXX";
    // mkdtemp makes the folder with a name nobody had, readable by its owner only.
    if (::mkdtemp(name.data()) == nullptr) {
        error = "cannot make a private folder in " + base + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<GsJobFolder>(new GsJobFolder(name));
}

GsJobFolder::~GsJobFolder() {
    // Links inside are removed, never followed.
    std::error_code ignored;
    // Removed before the descriptor is closed, so a held lock covers the folder until its contents
    // are gone.
    std::filesystem::remove_all(m_path, ignored);
    if (m_lock >= 0) ::close(m_lock);
}

// A folder that cannot be opened counts as 0. st_blocks is in units of 512 bytes: 8 blocks add
// 4096.
size_t FolderBytes(const std::string& folder) {
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return 0;
    size_t bytes = 0;
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info;
        // Blocks, not sizes: a file with holes takes only what was written.
        if (::fstatat(::dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            bytes += size_t(info.st_blocks) * 512;
    }
    ::closedir(entries);
    return bytes;
}

void ClearFolder(const std::string& folder, const std::set<std::string>& keep) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Compared as text: in folder "/tmp/a" an entry reads "/tmp/a/x", so keep must spell the
        // folder the same way.
        if (keep.count(it->path().string()) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
}

bool MoveFile(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    // Only a move between file systems goes on to a copy; the source is unlinked after the copy
    // succeeded, so a failure leaves it in place.
    if (errno != EXDEV) {
        error = std::strerror(errno);
        return false;
    }
    std::error_code failed;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failed);
    if (failed) {
        error = failed.message();
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

}  // namespace gsbridge
