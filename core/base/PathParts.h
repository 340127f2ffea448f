#pragma once
#include <cstddef>
#include <string>

// A path split into drive, folder, file name and extension in fixed buffers, and joined
// again. The folder keeps its trailing separator, the extension its leading dot. An
// existing folder is split as a folder. There are no drive letters here: the drive stays
// empty unless the code that builds a path sets one.
class PathParts {
  public:
    static constexpr std::size_t kDriveCapacity = 2;
    static constexpr std::size_t kPartCapacity = 255;
    static constexpr std::size_t kJoinCapacity = 259;

    // Splits path (null leaves every part empty); asFolder takes the whole path as folder.
    explicit PathParts(const char* path = nullptr, bool asFolder = false);

    // Empties the four parts.
    void Clear();
    // Splits path again into this object. A path whose folder, name or extension would
    // not fit its buffer is refused: every part is left empty.
    void Split(const char* path, bool asFolder);

    const char* GetDrive() const { return m_drive; }
    const char* GetDir() const { return m_dir; }
    const char* GetFName() const { return m_name; }
    const char* GetExt() const { return m_ext; }

    // false, changing nothing, for a text longer than kPartCapacity. The extension is
    // stored as given; joining adds the dot.
    bool SetFName(const char* text);
    bool SetExt(const char* text);
    // Takes name and extension of text split as a file path; 0 when either is too long.
    int SetFileName(const char* text);

    // Joins as the run-time library's makepath does: ':' after a drive, '/' after a folder
    // that ends in no separator, '.' before an extension that lacks it. A join longer than
    // kJoinCapacity is refused with an empty result.
    std::string GetPath() const;
    std::string GetFolder() const;
    std::string GetFileName() const;

  private:
    char m_drive[kDriveCapacity + 1];
    char m_dir[kPartCapacity + 1];
    char m_name[kPartCapacity + 1];
    char m_ext[kPartCapacity + 1];
};
