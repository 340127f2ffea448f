#pragma once
#include <map>
#include <string>
#include <vector>

#include "jobs/ColorUsageFile.h"

// The colour analysis of the input files of a job, kept per path (compared case-sensitively).
class ColorUsageScanner {
  public:
    ColorUsageScanner();

    // 0 when the file was analysed; -1 when it was added before or the analysis failed
    // (the entry then stays with what was found).
    int AddFile(const std::string& path);
    // AddFile for each path in order, stopping at the first failure; the last result.
    int AddFiles(const std::vector<std::string>& paths);
    // The entry of the path, or with an empty path the first in path order.
    bool GetFileInfo(const std::string& path, ColorUsageFile& info) const;
    // Keeps the first page's boxes and the flags of the first entry in path order.
    int TakeFirstFileInfo();
    const PageBox* GetPageBox(size_t index) const;
    bool IsPreseparated() const { return m_preseparated; }
    bool IsLandscape() const { return m_landscape; }
    int GetTotalPageCount() const;
    // The paths analysed successfully, in the order added.
    const std::vector<std::string>& GetFiles() const { return m_files; }
    const std::string& GetError() const { return m_error; }
    void Clear();

  private:
    std::map<std::string, ColorUsageFile> m_entries;
    std::vector<std::string> m_files;
    PageBox m_boxes[kPageBoxCount];
    bool m_preseparated = false;
    bool m_landscape = false;
    std::string m_error;
};
