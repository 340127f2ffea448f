#pragma once
#include <string>

#include "tests/support/TempDir.h"

namespace jobs_test {

// A program folder for the RIP library binding: the library file (a link to a built library)
// and, unless left out, the start-up files' folder. The binding looks there while it lives.
class KelvFolder {
  public:
    // library: the file that "libkelv3nt.so" links to; libraryFolder: what "lib/kelv3" links to
    // (empty: a folder of its own with an init file, or none with initFile false).
    KelvFolder(const std::string& library, bool initFile = true, const std::string& libraryFolder = "");
    ~KelvFolder();
    const std::string& path() const { return m_folder.path(); }
    std::string LibraryPath() const { return m_folder.file("libkelv3nt.so"); }

  private:
    tess_test::TempDir m_folder;
};

}  // namespace jobs_test
