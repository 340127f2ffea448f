#pragma once
#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace gsbridge {

// The private folder of one load: created 0700 with a fresh name under the
// configured temporary folder (else $TMPDIR, else /tmp), and removed with
// everything in it when the object goes. The interpreter's pages and scratch
// files live here, so loads that share a temporary folder never meet. While the
// object lives it holds a shared lock (flock) on the folder: a clean-up of what
// killed hosts left removes only "kelv3nt-" folders it can lock alone.
class GsJobFolder {
  public:
    // NULL with the reason in error when the folder cannot be made.
    static std::unique_ptr<GsJobFolder> Create(const std::string& configured, std::string& error);
    // A folder made for the load ahead (GsJobSetup), removed as Create's is.
    static std::unique_ptr<GsJobFolder> Adopt(const std::string& path);
    // The folder the private folders are made in: the configured one, else
    // $TMPDIR, else /tmp, as an absolute path without a trailing '/'.
    static std::string Base(const std::string& configured);
    // A fresh name for a private folder in that base, as Create's are named, to
    // be made (0700, failing where the name is taken) by whoever sets it up ahead.
    static std::string NewName(const std::string& base);
    ~GsJobFolder();
    GsJobFolder(const GsJobFolder&) = delete;
    GsJobFolder& operator=(const GsJobFolder&) = delete;

    const std::string& path() const { return m_path; }

  private:
    explicit GsJobFolder(std::string path);
    std::string m_path;
    int m_lock = -1;
};

// The disk space the files of the folder take (the interpreter makes no folders
// in it, so its own entries are all there is).
size_t FolderBytes(const std::string& folder);

// Removes every entry of the folder but the named files (full paths).
void ClearFolder(const std::string& folder, const std::set<std::string>& keep);

// Puts the file at `to`, replacing what was there: renamed where both lie on one
// file system, else copied and the original removed. False with the reason.
bool MoveFile(const std::string& from, const std::string& to, std::string& error);

}  // namespace gsbridge
