#pragma once
// Version information with a cache of the values already looked up, and a shortcut for the
// program's own executable.
#include "core/options/QBXOptsDb.h"
#include "core/options/VersionInfo.h"

class OstrelVersionInfo : public VersionInfo {
  public:
    OstrelVersionInfo();
    ~OstrelVersionInfo() override = default;

    // Forgets the values of the previous file, then opens path.
    int Open(const char* path);
    // Open of the program's own executable.
    int OpenModule();
    // The cached value, or the file's (cached too, also when it is not available).
    const char* GetValue(const char* name);

  private:
    QBXOptsDb m_cache;
};
