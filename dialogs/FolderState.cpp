/*
 * Sorts a path into one of four states with stat and then access, the first test that fails
 * deciding the answer.
 */
#include "dialogs/FolderState.h"

#include <sys/stat.h>
#include <unistd.h>

FolderState GetFolderState(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return FolderState::kMissing;
    if (!S_ISDIR(info.st_mode)) return FolderState::kNotAFolder;
    // For root, access can grant writing whatever the mode bits say, so the bits are tested as
    // well.
    if ((info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return FolderState::kReadOnly;
    return FolderState::kUsable;
}
