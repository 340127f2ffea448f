#pragma once
#include <string>

// The folder that KPathFile::SetTempFolder uses in place of the system's temporary folder
// while it is not empty. The main frame sets it from the "temp" preference; job threads
// read it, so access is serialised.
class TempFolderOverride {
  public:
    static void Set(const std::string& folder);
    static std::string Get();
};
