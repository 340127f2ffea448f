// QBXOptsDb: option files, registry keys and command strings.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/CreateFolderTree.h"
#include "core/base/ErrStack.h"
#include "core/base/RegularFile.h"
#include "core/options/QBXOptsDb.h"

namespace {

constexpr int kFileNotFound = 1168;  // ERROR_NOT_FOUND, as callers test it

// The mode a new file gets from open(): 0666 less the process's umask, read without changing
// it (changing it, even for a moment, would race with other threads creating files).
mode_t NewFileMode() {
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// Writes the database into a new file beside path and renames it over path, so that a save
// that fails half-way (a full disk, a read-only folder) leaves the old file as it was.
int WriteReplacing(QBXopt_db* db, const char* path) {
    // Through a link, the file the link names is the one replaced.
    std::string target = path;
    struct stat info;
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(path, resolved)) return -1;
        target = resolved;
    }
    const bool exists = stat(target.c_str(), &info) == 0;
    const mode_t mode = exists ? (info.st_mode & 07777) : NewFileMode();

    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return -1;
    FILE* out = fdopen(fd, "w");
    if (!out) {
        close(fd);
        unlink(temporary.c_str());
        return -1;
    }
    int result = qbxopt_write(db, out, 0);
    if (std::fflush(out) != 0 || std::ferror(out) || fsync(fd) != 0) result = result ? result : 1;
    fchmod(fd, mode);
    if (std::fclose(out) != 0) result = result ? result : 1;
    if (result == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) result = -1;
    if (result != 0) unlink(temporary.c_str());
    return result;
}

}  // namespace

bool FileExists(const char* path) {
    struct stat info;
    return path && *path && stat(path, &info) == 0;
}

int QBXOptsDb::Save(const char* path) {
    if (!m_db || !m_valid || !path || !*path) return -1;
    SetInt("SettingsVersion", static_cast<int>(kSettingsVersion));
    return WriteReplacing(m_db, path);
}

int QBXOptsDb::ReadFile(const char* path) {
    if (!FileExists(path)) return kFileNotFound;
    // Only a regular file holds settings: a folder holds none, and a pipe or a device would
    // hold the reader until a writer comes.
    FILE* in = OpenRegularFileStream(path, "r");
    if (!in) return -1;
    const int result = qbxopt_readfp(m_db, in);
    std::fclose(in);
    return result;
}

int QBXOptsDb::Load(const char* path) {
    if (CreateIfNone() != 0) return -1;
    const int result = ReadFile(path);
    if (result == kFileNotFound || result == -1) return result;
    if (GetLong("SettingsVersion", 0L) < 3 && Exists("prefsUnits")) {
        // Settings older than version 3 had one unit for lengths and resolutions.
        const std::string units = GetString("prefsUnits", "");
        SetString("prefsLenUnits", units);
        SetString("prefsResUnits", units);
        Remove("prefsUnits");
        // The update comes before the save: the saved file carries version 4, and a file of
        // version 4 is never updated again.
        UpdateSettings();
        Save(path);
    }
    UpdateSettings();
    return result;
}

int QBXOptsDb::LoadFile(const char* path) {
    if (!m_db || !m_valid) return -1;
    const int result = ReadFile(path);
    if (result == kFileNotFound || result == -1) return result;
    UpdateSettings();
    return result;
}

int QBXOptsDb::LoadRes(const char* name) { return Load((GetResDir() + (name ? name : "")).c_str()); }

int QBXOptsDb::SaveRes(const char* name) {
    const std::string folder = GetResDir();
    if (!FileExists(folder.c_str())) {
        // The caller only learns of the failure; the messages are not shown.
        ErrStack errors;
        if (CreateFolderTree(&errors, folder.c_str(), "[QBXOptsDb::SaveRes]") != 0) return -1;
    }
    return Save((folder + (name ? name : "")).c_str());
}

int QBXOptsDb::LoadCmd(const char* command) {
    if (CreateIfNone() != 0) return -1;
    if (!command || !*command) return kFileNotFound;
    const int position = qbxopt_rdcmd(m_db, command, 0);
    if (position == 0) UpdateSettings();
    return position;
}

namespace {

std::string RegistryPath(const char* key, const char* name) {
    std::string path = key ? key : "";
    if (name && *name) path += std::string("\\") + name;
    return path;
}

}  // namespace

int QBXOptsDb::LoadReg(const char* key, const char* name) {
    if (CreateIfNone() != 0) return -1;
    const long result = qbxopt_resload(m_db, RegistryPath(key, name).c_str());
    UpdateSettings();
    return static_cast<int>(result);
}

int QBXOptsDb::SaveReg(const char* key, const char* name) {
    if (!m_db || !m_valid) return -1;
    return static_cast<int>(qbxopt_ressave(m_db, RegistryPath(key, name).c_str(), 0, 1));
}
