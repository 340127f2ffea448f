#pragma once
#include <string>

// A path split into drive, folder, name and extension in growable strings. The folder ends
// in a separator and the extension begins with its dot whenever they are not empty. There
// are no drive letters here: parsing leaves the drive empty.
class FilePath {
  public:
    explicit FilePath(const std::string& path = std::string(), bool asFolder = false);

    // Replaces drive and folder from path and, unless asFolder, name and extension: the
    // folder ends at the last '/' or '\', the extension starts at the last dot of the name
    // (a leading dot belongs to the name). With asFolder the whole path is the folder.
    void Parse(const std::string& path, bool asFolder);

    bool SetDrive(const std::string& text);
    bool SetDir(const std::string& text);
    // Refuses (false, nothing changed) a name that holds '/' or '\'.
    bool SetName(const std::string& text);
    bool SetExt(const std::string& text);
    // Name before the first dot, extension from it (unlike Parse, which takes the last).
    bool SetFileName(const std::string& text);

    // drive + dir + name + ext, kept in the path member.
    const std::string& GetPath();
    // drive + dir, kept in the folder member.
    const std::string& GetFolder();
    std::string GetName() const { return m_name; }
    std::string GetNameExt() const { return m_name + m_ext; }
    const std::string& GetDrive() const { return m_drive; }
    const std::string& GetDir() const { return m_dir; }
    const std::string& GetExt() const { return m_ext; }

  private:
    std::string m_drive;
    std::string m_dir;
    std::string m_name;
    std::string m_ext;
    std::string m_path;
    std::string m_folder;
};
