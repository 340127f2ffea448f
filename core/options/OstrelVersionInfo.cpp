/*
 * Answers version strings from an option database that fills on first request and is emptied
 * whenever a file is opened.
 */
#include "core/options/OstrelVersionInfo.h"

#include <string>

#include "core/base/SystemStrings.h"

OstrelVersionInfo::OstrelVersionInfo() { m_cache.Create(); }

int OstrelVersionInfo::Open(const char* path) {
    // Create releases the old values and starts empty, even if the open then fails.
    m_cache.Create();
    return VersionInfo::Open(path);
}

int OstrelVersionInfo::OpenModule() {
    std::string program;
    GetModuleFileNameString(nullptr, program);
    return Open(program.c_str());
}

const char* OstrelVersionInfo::GetValue(const char* name) {
    if (!name) return "";
    if (!m_cache.Exists(name)) m_cache.SetString(name, VersionInfo::GetValue(name));
    return m_cache.GetString(name, "");
}
