#pragma once
#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

// The inputs of a hot folder whose post-processing failed (they could not be moved or deleted).
// Each is known by its file's identity and modification time, not by its name: the scan leaves
// it alone while it is the same file, unchanged, so that a file that cannot be moved away is
// not ripped and printed again at every scan. A file written anew, or another file put in its
// place, is taken again.
class UnprocessedInputs {
  public:
    // Remembers the file that the path names now; nothing when it is gone.
    void Remember(const std::string& path);
    // True when the path names a remembered file, unchanged; marks it seen by this scan. A
    // remembered file that changed is forgotten.
    bool Skips(const std::string& path);
    // After a whole scan: forgets the files the scan did not see (gone, or taken away).
    void ForgetUnseen();
    bool IsEmpty() const { return m_files.empty(); }

  private:
    struct File {
        dev_t device;
        ino_t inode;
        timespec modified;
        bool seen;
    };
    std::vector<File> m_files;
};
