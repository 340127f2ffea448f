/*
 * Turns a drop, or a ready list of paths, into a flat list of files. Paths are classified by stat,
 * folders are worked off from a stack instead of by recursion, and the pattern filters files by
 * the end of their names. The expansion rewrites the caller's list in place, so names that were in
 * it before a drop are expanded and filtered too.
 */
#include "app/road/DropFiles.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/mfc/DragDrop.h"

namespace {

enum class Kind { kMissing, kFile, kFolder };

// Anything that is not a directory counts as a file, and stat follows links; a path that stat
// cannot read for whatever reason counts as missing.
Kind KindOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Kind::kMissing;
    return S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kFile;
}

// "*.*" takes every file; another pattern only names ending in its extension.
bool Matches(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*") return true;
    // "*.pdf" leaves the tail ".pdf", which "A.PDF" matches. The min keeps substr in range for an
    // empty pattern, whose empty tail matches every name.
    const std::string tail = pattern.substr(std::min<size_t>(1, pattern.size()));
    return name.size() >= tail.size() && strcasecmp(name.c_str() + name.size() - tail.size(), tail.c_str()) == 0;
}

// "/a/b/" gives "b"; the size test stops the trimming at a lone "/", which gives an empty name.
std::string LastComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    const size_t slash = trimmed.find_last_of("/\\");
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsResourceCompanion(const std::string& path) {
    const std::string name = LastComponent(path);
    for (const char* companion : {".HSancillary", ".AppleDouble", ".rsrc"})
        if (strcasecmp(name.c_str(), companion) == 0) return true;
    return false;
}

std::string Join(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool CollectDroppedFiles(HDROP drop, std::vector<std::string>& files, const char* pattern) {
    // The index 0xFFFFFFFF asks for the number of names instead of a name.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // With a null buffer the call returns the length without the terminator; the second call
        // gets one more, so its NUL lands on the string's own.
        std::string name(DragQueryFile(drop, i, nullptr, 0), '\0');
        DragQueryFile(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        // An ordinary file with a companion's name is kept; a folder or a missing path is left
        // out.
        if (KindOf(name) != Kind::kFile && IsResourceCompanion(name)) continue;
        files.push_back(name);
    }
    return ExpandPathsToFiles(files, pattern);
}

bool ExpandPathsToFiles(std::vector<std::string>& files, const char* pattern) {
    const std::string filter = pattern ? pattern : "*.*";
    std::vector<std::string> folders, kept;
    for (const std::string& path : files) {
        switch (KindOf(path)) {
        case Kind::kMissing: kept.push_back(path); break;
        case Kind::kFolder: folders.push_back(path); break;
        case Kind::kFile:
            if (Matches(LastComponent(path), filter)) kept.push_back(path);
            break;
        }
    }
    while (!folders.empty()) {
        // Copied, because pop_back destroys the element and the pushes below may move the rest.
        const std::string folder = folders.back();
        folders.pop_back();
        std::vector<std::string> names;
        // A folder that cannot be opened adds no names and raises no error.
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = Join(folder, name);
            const Kind kind = KindOf(path);
            // Unlike a missing name of the original list, an entry that stat cannot read is left
            // out here.
            if (kind == Kind::kFolder) folders.push_back(path);
            else if (kind == Kind::kFile && Matches(name, filter)) kept.push_back(path);
        }
    }
    files = std::move(kept);
    return true;
}
