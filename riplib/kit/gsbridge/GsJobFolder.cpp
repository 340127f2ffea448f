#include "riplib/kit/gsbridge/GsJobFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gsbridge {

std::unique_ptr<GsJobFolder> GsJobFolder::Create(const std::string& configured, std::string& error) {
    std::string base = configured;
    if (base.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        base = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string name = base + "/kelv3nt-XXXXXX";
    // mkdtemp makes the folder with a name nobody had, readable by its owner only.
    if (::mkdtemp(name.data()) == nullptr) {
        error = "cannot make a private folder in " + base + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<GsJobFolder>(new GsJobFolder(name));
}

GsJobFolder::~GsJobFolder() {
    // Links inside are removed, never followed.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace gsbridge
