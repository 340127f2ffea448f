/*
 * Cuts a path at its last separator and last dot into fixed buffers, and joins the buffers back
 * into strings. Splitting asks the file system whether the path is an existing folder, so the same
 * text can split differently as folders come and go. Lengths are checked at both ends: a part that
 * does not fit is not stored, and a join that is too long comes back empty. Splitting empties the
 * drive and leaves it so.
 */
#include "core/base/PathParts.h"

#include "core/base/PathSeparator.h"
#include "platform/win32/win32_files.h"

#include <cstring>
#include <string_view>

namespace {

struct SplitPath {
    // dir owns its text because a separator may be added; the other two are views into the
    // caller's path and last only as long as it does.
    std::string dir;
    std::string_view fname;
    std::string_view ext;
};

bool IsExistingFolder(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

SplitPath SplitAt(const char* path, bool asFolder) {
    const std::string_view text(path);
    const std::size_t separator = FindLastPathSeparator(text);
    const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view file = text.substr(nameStart);
    // A folder named without its trailing separator (".cache" as much as "photos") is all folder.
    if (asFolder || (!file.empty() && IsExistingFolder(path))) {
        SplitPath split{std::string(text), {}, {}};
        if (!split.dir.empty() && !EndsInPathSeparator(split.dir)) split.dir += kPathSeparator;
        return split;
    }
    // The last dot decides: "a.tar.gz" gives "a.tar" and ".gz", and ".profile" gives an empty name
    // and the extension ".profile".
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return {std::string(text.substr(0, nameStart)), file, {}};
    return {std::string(text.substr(0, nameStart)), file.substr(0, dot), file.substr(dot)};
}

bool CopyPart(char* part, std::string_view text) {
    if (text.size() > PathParts::kPartCapacity) return false;
    if (!text.empty()) std::memcpy(part, text.data(), text.size());
    part[text.size()] = '\0';
    return true;
}

std::string JoinFolder(const char* drive, const char* dir) {
    std::string joined(drive);
    if (!joined.empty() && joined.back() != ':') joined += ':';
    joined += dir;
    // An empty dir adds no separator, so drive "c" alone joins to "c:" and not "c:/".
    if (dir[0] && !EndsInPathSeparator(joined)) joined += kPathSeparator;
    return joined;
}

std::string JoinFileName(const char* fname, const char* ext) {
    std::string joined(fname);
    if (ext[0] && ext[0] != '.') joined += '.';
    joined += ext;
    return joined;
}

std::string Refused(std::string joined) { return joined.size() > PathParts::kJoinCapacity ? std::string() : joined; }

}  // namespace

PathParts::PathParts(const char* path, bool asFolder) { Split(path, asFolder); }

void PathParts::Clear() { m_drive[0] = m_dir[0] = m_name[0] = m_ext[0] = '\0'; }

void PathParts::Split(const char* path, bool asFolder) {
    Clear();
    if (!path) return;
    const SplitPath split = SplitAt(path, asFolder);
    if (!CopyPart(m_dir, split.dir) || !CopyPart(m_name, split.fname) || !CopyPart(m_ext, split.ext)) Clear();
}

bool PathParts::SetFName(const char* text) { return CopyPart(m_name, text ? text : ""); }

bool PathParts::SetExt(const char* text) { return CopyPart(m_ext, text ? text : ""); }

int PathParts::SetFileName(const char* text) {
    const SplitPath split = SplitAt(text ? text : "", false);
    // Both lengths are tested before either copy, so a refusal leaves the old name and extension
    // in place.
    if (split.fname.size() > kPartCapacity || split.ext.size() > kPartCapacity) return 0;
    CopyPart(m_name, split.fname);
    CopyPart(m_ext, split.ext);
    return 1;
}

std::string PathParts::GetFolder() const { return Refused(JoinFolder(m_drive, m_dir)); }

std::string PathParts::GetFileName() const { return Refused(JoinFileName(m_name, m_ext)); }

std::string PathParts::GetPath() const { return Refused(JoinFolder(m_drive, m_dir) + JoinFileName(m_name, m_ext)); }
