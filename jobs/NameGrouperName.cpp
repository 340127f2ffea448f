/*
 * Splits the file name off a path, which gives a new name its starting base part.
 */
#include "jobs/NameGrouperName.h"

#include "core/base/PathSeparator.h"

NameGrouperName::NameGrouperName(std::string path) : m_path(std::move(path)) { m_base = FileNamePart(m_path); }

std::string FileNamePart(const std::string& path) {
    const size_t at = FindLastPathSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}
