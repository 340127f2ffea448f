/*
 * Edits one path in a fixed buffer, with m_state telling the methods which parts the text holds. A
 * change builds its full result first and hands it to Store, the one place that writes buffer and
 * state, so a result that is too long alters neither. Null arguments count as empty text. A path
 * set without a separator has state kNothing, and the next SetFileName or SetFolder replaces it
 * whole.
 */
#include "core/base/KPathFile.h"

#include "core/base/PathSeparator.h"
#include "core/base/TempFolderOverride.h"
#include "platform/win32/win32_files.h"

#include <cstring>

namespace {

std::string_view Text(const char* text) { return text ? std::string_view(text) : std::string_view(); }

std::string_view AfterLastSeparator(std::string_view text) {
    const std::size_t separator = FindLastPathSeparator(text);
    return separator == std::string_view::npos ? text : text.substr(separator + 1);
}

// Position of the last dot when no separator follows it (the extension's start), or npos.
std::size_t ExtensionStart(std::string_view text) {
    // A dot in a folder name does not count: "a.b/c" has no extension. A leading dot does: ".cfg"
    // is all extension.
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos || FindPathSeparator(text, dot) != std::string_view::npos)
        return std::string_view::npos;
    return dot;
}

// folder + one separator (unless it ends in one) + name
std::string JoinFolderName(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!EndsInPathSeparator(joined)) joined += kPathSeparator;
    joined += name;
    return joined;
}

}  // namespace

bool KPathFile::Store(std::string_view path, State state) {
    // The buffer is one byte larger than kCapacity, so 263 characters still leave room for the
    // terminator.
    if (path.size() > kCapacity) return false;
    // path may point into m_path itself.
    if (!path.empty()) std::memmove(m_path, path.data(), path.size());
    m_path[path.size()] = '\0';
    m_state = state;
    return true;
}

std::string_view KPathFile::FileNamePart() const { return AfterLastSeparator(Path()); }

bool KPathFile::Set(const char* path) {
    const std::string_view text = Text(path);
    return Store(text, FindLastPathSeparator(text) != std::string_view::npos ? kFolderAndName : kNothing);
}

bool KPathFile::SetFileName(const char* name, bool whole) {
    const std::string_view fileName = AfterLastSeparator(Text(name));
    if (whole || m_state == kNothing) return Store(fileName, fileName.empty() ? kNothing : kNameOnly);
    switch (m_state) {
    case kFolderOnly: return Store(JoinFolderName(Path(), fileName), kFolderAndName);
    case kNameOnly: return Store(fileName, kNameOnly);
    default: {
        const std::size_t separator = FindLastPathSeparator(Path());
        if (separator == std::string_view::npos) return Store(fileName, kNameOnly);
        // The old separator is kept: "a/b.txt" with "c.txt" becomes "a/c.txt".
        std::string path(Path().substr(0, separator + 1));
        path += fileName;
        return Store(path, kFolderAndName);
    }
    }
}

bool KPathFile::SetFolder(const char* folder, bool whole) {
    const std::string_view text = Text(folder);
    if (whole || m_state == kNothing) return Store(text, text.empty() ? kNothing : kFolderOnly);
    if (text.empty()) {
        switch (m_state) {
        case kFolderOnly: return Store({}, kNothing);
        case kNameOnly: return true;
        // This view points into m_path, which the memmove in Store allows.
        default: return Store(FileNamePart(), kNameOnly);
        }
    }
    if (m_state == kFolderOnly) return Store(text, kFolderOnly);
    const std::string_view name = m_state == kNameOnly ? Path() : FileNamePart();
    return Store(JoinFolderName(text, name), kFolderAndName);
}

bool KPathFile::Append(const char* subPath) {
    // A path in state kNothing stays as it is, and that still counts as success.
    if (m_state == kNothing) return true;
    // Appending to a path that holds a file name is a caller's mistake; the path stays.
    if (m_state != kFolderOnly) return false;
    std::string_view sub = Text(subPath);
    std::string path(Path());
    // "a/" with "/b" drops one separator, "a" with "b" gains one, and "a" with "/b" already has
    // the one it needs. An empty sub-path turns "a" into "a/".
    if (!path.empty()) {
        if (EndsInPathSeparator(path)) {
            if (!sub.empty() && IsPathSeparator(sub.front())) sub.remove_prefix(1);
        } else if (sub.empty() || !IsPathSeparator(sub.front())) {
            path += kPathSeparator;
        }
    }
    path += sub;
    return Store(path, kFolderOnly);
}

bool KPathFile::SetExtFrom(const char* otherName) {
    const std::string_view other = Text(otherName);
    const std::size_t otherDot = ExtensionStart(other);
    const std::string_view ext = otherDot == std::string_view::npos ? std::string_view() : other.substr(otherDot);

    std::string result(Path());
    const std::size_t dot = ExtensionStart(result);
    if (dot != std::string_view::npos) result.resize(dot);
    result += ext;
    // The state stays, since only text after the last separator has changed.
    return Store(result, static_cast<State>(m_state));
}

unsigned KPathFile::SetTempFolder(bool whole) {
    const std::string override = TempFolderOverride::Get();
    // An override is used without asking the system; 0 means SetFolder refused it.
    if (!override.empty()) return SetFolder(override.c_str(), whole) ? static_cast<unsigned>(override.size()) : 0;

    constexpr DWORD kTempPathSize = 261;
    char folder[kTempPathSize];
    const DWORD length = GetTempPathA(kTempPathSize, folder);
    // On success the length leaves out the terminator, so 261 or more is the size the buffer would
    // have needed, and folder then holds no usable path.
    if (length == 0 || length >= kTempPathSize) return length;
    return SetFolder(folder, whole) ? length : 0;
}
