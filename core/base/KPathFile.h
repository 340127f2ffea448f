#pragma once
#include "core/base/NodeDoubleLink.h"

#include <string>
#include <string_view>

// A path in a fixed buffer that remembers whether it holds a folder, a file name or both,
// and a list node so that paths can be kept in intrusive lists. The file name is the text
// after the last '/' or '\'. A change whose result would not fit the buffer is refused:
// it returns false and leaves path and state as they were.
class KPathFile : public NodeDoubleLink {
  public:
    static constexpr std::size_t kCapacity = 263;

    enum State : int {
        kNothing = 0,  // empty, or a text set whole without a separator
        kFolderOnly = 1,
        kNameOnly = 2,
        kFolderAndName = 3,
    };

    KPathFile() = default;
    explicit KPathFile(const char* path) { Set(path); }
    ~KPathFile() override = default;

    // The whole path: state kFolderAndName when it holds a separator, else kNothing.
    bool Set(const char* path);
    // Sets the file name (only the text after its last separator counts); with whole, or
    // on an empty path, the name becomes the whole path.
    bool SetFileName(const char* name, bool whole = false);
    // Sets the folder in front of any file name; with whole, or on an empty path, the
    // folder becomes the whole path.
    bool SetFolder(const char* folder, bool whole = false);
    // Appends a sub-path to a folder with exactly one separator between them. Only a
    // folder-only path can be appended to; on one with a file name this is refused.
    bool Append(const char* subPath);
    // Gives the path the extension of otherName (from its last dot), replacing the path's
    // own; an otherName without one cuts the path's extension.
    bool SetExtFrom(const char* otherName);
    // Sets the folder to the temporary folder: TempFolderOverride when set, else the
    // system's. Returns the folder's length. When the system has none or one too long for
    // its 261-character answer, nothing changes and its answer (0, or the size it needs)
    // is returned; a folder refused for this path's capacity gives 0.
    unsigned SetTempFolder(bool whole = false);

    const char* GetPath() const { return m_path; }
    int GetState() const { return m_state; }

  private:
    bool Store(std::string_view path, State state);
    std::string_view Path() const { return m_path; }
    // The text after the last separator, or the whole path when there is none.
    std::string_view FileNamePart() const;

    char m_path[kCapacity + 1] = {};
    int m_state = kNothing;
};
