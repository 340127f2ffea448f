/*
 * Splits a path into parts and joins them again. The setters add the separator, dot or colon a
 * part needs and Parse keeps those in the text, so GetPath and GetFolder simply concatenate. Both
 * rebuild their member on each call; a reference got earlier shows later changes only after the
 * next call.
 */
#include "core/base/FilePath.h"

#include "core/base/PathSeparator.h"

FilePath::FilePath(const std::string& path, bool asFolder) { Parse(path, asFolder); }

void FilePath::Parse(const std::string& path, bool asFolder) {
    m_drive.clear();
    if (asFolder) {
        // Name and extension keep their earlier values here.
        SetDir(path);
        return;
    }
    const std::size_t separator = FindLastPathSeparator(path);
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    m_dir = path.substr(0, nameStart);
    const std::size_t dot = path.rfind('.');
    // A dot at or before the name's start begins no extension: "a.b/c" has its dot at 1 and its
    // name at 4, and ".profile" stays a name whole.
    if (dot == std::string::npos || dot <= nameStart) {
        m_name = path.substr(nameStart);
        m_ext.clear();
    } else {
        m_name = path.substr(nameStart, dot - nameStart);
        m_ext = path.substr(dot);
    }
}

bool FilePath::SetDrive(const std::string& text) {
    m_drive = text;
    if (!m_drive.empty() && m_drive.back() != ':') m_drive += ':';
    return true;
}

bool FilePath::SetDir(const std::string& text) {
    m_dir = text;
    if (!m_dir.empty() && !EndsInPathSeparator(m_dir)) m_dir += kPathSeparator;
    return true;
}

bool FilePath::SetName(const std::string& text) {
    if (FindLastPathSeparator(text) != std::string::npos) return false;
    m_name = text;
    return true;
}

bool FilePath::SetExt(const std::string& text) {
    m_ext = text;
    if (!m_ext.empty() && m_ext.front() != '.') m_ext.insert(m_ext.begin(), '.');
    return true;
}

bool FilePath::SetFileName(const std::string& text) {
    // "a.tar.gz" gives "a" and ".tar.gz" here, where Parse gives "a.tar" and ".gz".
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos) {
        m_name = text;
        m_ext.clear();
    } else {
        m_name = text.substr(0, dot);
        m_ext = text.substr(dot);
    }
    return true;
}

const std::string& FilePath::GetPath() {
    m_path = m_drive + m_dir + m_name + m_ext;
    return m_path;
}

const std::string& FilePath::GetFolder() {
    m_folder = m_drive + m_dir;
    return m_folder;
}
