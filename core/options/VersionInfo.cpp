#include "core/options/VersionInfo.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/win32/win32.h"
#include "platform/win32/win32_version.h"

namespace {

struct LanguagePair {
    WORD language;
    WORD codePage;
};

constexpr LanguagePair kUSEnglish = {0x0409, 0x04E4};

// Tried in this order by every look-up: the thread's language with the run-time library's
// code page, then U.S. English with code page 1252. Shared by every object, as the system's are.
LanguagePair g_pairs[2] = {kUSEnglish, kUSEnglish};

// The number after the '.' of the run-time library's character-type locale name
// ("English_United States.1252"); the previous code page when the name has none ("C.UTF-8").
void ReadLanguagePairs() {
    g_pairs[0].language = static_cast<WORD>(GetThreadLocale() & 0xFFFF);
    const char* locale = std::setlocale(LC_CTYPE, nullptr);
    const char* dot = locale ? std::strchr(locale, '.') : nullptr;
    if (dot && dot[1] >= '0' && dot[1] <= '9') g_pairs[0].codePage = static_cast<WORD>(std::atoi(dot + 1));
}

}  // namespace

void VersionInfo::Reset(bool clearError) {
    m_fileName.clear();
    m_lastValue.clear();
    m_data.reset();
    if (clearError) m_errorText.clear();
}

void VersionInfo::SetError(const char* text, DWORD code) {
    m_errorText = text ? text : "";
    m_errorCode = code;
}

int VersionInfo::Open(const char* path) {
    Reset(true);
    m_fileName = path ? path : "";
    const char* failure = nullptr;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(m_fileName.c_str(), &handle);
    if (size == 0) {
        failure = "Error obtaining VersionInfo size.";
    } else {
        SetLastError(0);
        m_data.reset(new (std::nothrow) unsigned char[size]);
        if (!m_data) failure = "Out of memory.";
        else if (!GetFileVersionInfoA(m_fileName.c_str(), handle, size, m_data.get()))
            failure = "Error getting VersionInfo.";
    }
    if (!failure) return 0;
    SetError(failure, GetLastError());
    Reset(false);
    return -1;
}

const char* VersionInfo::GetValue(const char* name) {
    m_lastValue.clear();
    ReadLanguagePairs();
    if (m_data && name) {
        for (const LanguagePair& pair : g_pairs) {
            char table[16];
            std::snprintf(table, sizeof table, "%04X%04X", pair.language, pair.codePage);
            const std::string path = std::string("\\StringFileInfo\\") + table + "\\" + name;
            LPVOID value = nullptr;
            UINT length = 0;
            if (VerQueryValueA(m_data.get(), path.c_str(), &value, &length)) {
                if (value && length) m_lastValue = static_cast<const char*>(value);
                return m_lastValue.c_str();
            }
        }
    }
    SetError("Value is not available.", 0);
    return m_lastValue.c_str();
}
