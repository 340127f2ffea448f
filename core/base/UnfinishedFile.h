#pragma once
#include <string>

// A file written in its own folder but seen under its name only once it is whole: made without a
// name (O_TMPFILE), so that a writer killed half-way leaves nothing behind, or, where the file
// system cannot do that, under a hidden temporary name beside it (".name.partial-XXXXXX"). Finish
// gives it its name, never replacing a file of that name; a file not finished goes with the object.
class UnfinishedFile {
  public:
    UnfinishedFile() = default;
    ~UnfinishedFile() { Abandon(); }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    // Starts the file in the folder of `name`: false (errno says why) when it takes no file.
    bool Create(const std::string& name);
    // A path that opens the unfinished file itself (for writing, without O_EXCL).
    const std::string& WritePath() const { return m_writePath; }
    // Gives the file that name: false (errno says why; EEXIST when the name is taken).
    bool Finish(const std::string& name);
    // Drops the file.
    void Abandon();
    bool IsOpen() const { return m_fd >= 0; }

  private:
    int m_fd = -1;
    std::string m_writePath;
    std::string m_tempName;  // the fallback's name; empty for an unnamed file
};
