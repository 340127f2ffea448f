/*
 * Builds a temporary program folder from links and start-up files and points KelvDLL at it; that
 * setting is static, so the folder made last is the one in force.
 */
#include "tests/jobs/rip/KelvFolder.h"

#include <filesystem>
#include <fstream>

#include "jobs/rip/KelvDLL.h"

namespace jobs_test {

KelvFolder::KelvFolder(const std::string& library, bool initFile, const std::string& libraryFolder) {
    namespace fs = std::filesystem;
    fs::create_symlink(library, m_folder.file("libkelv3nt.so"));
    fs::create_directories(m_folder.file("lib"));
    if (!libraryFolder.empty()) {
        fs::create_directory_symlink(libraryFolder, m_folder.file("lib/kelv3"));
    } else if (initFile) {
        fs::create_directories(m_folder.file("lib/kelv3/lib"));
        std::ofstream(m_folder.file("lib/kelv3/lib/init.ps")) << "% start-up\n";
    }
    KelvDLL::SetProgramFolder(m_folder.path());
}

// The setting is cleared first, as m_folder is destroyed after this body.
KelvFolder::~KelvFolder() { KelvDLL::SetProgramFolder(""); }

}  // namespace jobs_test
