#pragma once
// The string values of a binary's version block ("FileVersion", "ProductName", ...), looked up
// for the language of the running system with U.S. English as the fallback.
#include <memory>
#include <string>

#include "platform/win32/win32_types.h"

class VersionInfo {
  public:
    VersionInfo() = default;
    VersionInfo(const VersionInfo&) = delete;
    VersionInfo& operator=(const VersionInfo&) = delete;
    virtual ~VersionInfo() = default;

    // Forgets the file, its block and the last value; the error text too when asked (the error
    // code stays).
    void Reset(bool clearError);
    void SetError(const char* text, DWORD code);

    // 0, or -1 with the error text and the Win32 code kept.
    int Open(const char* path);
    // The value, or "" when it is not available ("Value is not available." becomes the error
    // text). The text stays valid until the next look-up.
    const char* GetValue(const char* name);

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetErrorText() const { return m_errorText; }
    DWORD GetErrorCode() const { return m_errorCode; }

  private:
    std::unique_ptr<unsigned char[]> m_data;
    std::string m_fileName;
    std::string m_errorText;
    DWORD m_errorCode = 0;
    std::string m_lastValue;
};
