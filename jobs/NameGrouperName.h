#pragma once
#include "core/base/NodeDoubleLink.h"

#include <string>

// One file name of a grouper, parsed into the parts that decide its group. Each grouper has
// its own class of names (NameGrouper::NewName).
class NameGrouperName : public NodeDoubleLink {
  public:
    explicit NameGrouperName(std::string path);

    virtual NameGrouperName* Clone() const = 0;
    virtual std::string GetNumber() const { return {}; }
    virtual std::string GetBaseName() const { return m_base; }
    virtual const char* GetGrouperName() const = 0;
    virtual std::string GetSeparation() const { return {}; }
    // No name of this system stands for a folder.
    virtual std::string GetFolder() const { return {}; }
    virtual bool IsFolder() const { return false; }

    const std::string& GetPath() const { return m_path; }
    void SetPath(std::string path) { m_path = std::move(path); }

    // The parsed parts; the parsing steps move text from the base name into the others.
    std::string m_base;
    std::string m_number;
    std::string m_separation;
    std::string m_inner;
    std::string m_extension;

  private:
    std::string m_path;
};

// The file-name part of a path (after its last separator); the whole path without one.
std::string FileNamePart(const std::string& path);
