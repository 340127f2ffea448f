#pragma once
#include <memory>
#include <string>

namespace gsbridge {

// The private folder of one load: created 0700 with a fresh name under the
// configured temporary folder (else $TMPDIR, else /tmp), and removed with
// everything in it when the object goes. The interpreter's pages and scratch
// files live here, so loads that share a temporary folder never meet.
class GsJobFolder {
  public:
    // NULL with the reason in error when the folder cannot be made.
    static std::unique_ptr<GsJobFolder> Create(const std::string& configured, std::string& error);
    ~GsJobFolder();
    GsJobFolder(const GsJobFolder&) = delete;
    GsJobFolder& operator=(const GsJobFolder&) = delete;

    const std::string& path() const { return m_path; }

  private:
    explicit GsJobFolder(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};

}  // namespace gsbridge
